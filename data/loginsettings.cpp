#include "data/loginsettings.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QSettings>

namespace {

const QString kKeyringService = QStringLiteral("Ludora database");

std::optional<QString> readKeyring(const QString& user)
{
    QKeychain::ReadPasswordJob job(kKeyringService);
    job.setAutoDelete(false);
    job.setKey(user);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

void writeKeyring(const QString& user, const QString& password)
{
    QKeychain::WritePasswordJob job(kKeyringService);
    job.setAutoDelete(false);
    job.setKey(user);
    job.setTextData(password);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
}

} // namespace

QString LoginSettings::userName()
{
    if (qEnvironmentVariableIsSet("ISC_USER"))
        return qEnvironmentVariable("ISC_USER");
    return QSettings().value(QStringLiteral("database/user"), QStringLiteral("SYSDBA")).toString();
}

fb::Login LoginSettings::resolve()
{
    const QString user = userName();
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return {user, qEnvironmentVariable("ISC_PASSWORD")};
    if (!m_password && !m_keyringRefused) {
        m_password = readKeyring(user);
        m_fromKeyring = m_password.has_value();
    }
    if (!m_password && m_ask) {
        if (auto answer = m_ask(user)) {
            m_password = answer->password;
            if (answer->remember)
                writeKeyring(user, answer->password);
        }
    }
    return {user, m_password.value_or(QString())};
}

void LoginSettings::forgetPassword()
{
    m_keyringRefused = m_keyringRefused || m_fromKeyring;
    m_fromKeyring = false;
    m_password.reset();
}
