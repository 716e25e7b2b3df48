#include "data/loginsettings.h"

#include "lib/interaction/prompts.h"

#include <QSettings>

LoginSettings::LoginSettings(std::unique_ptr<SecretStore> store) : m_store(std::move(store)) {}

LoginSettings::~LoginSettings() = default;

void LoginSettings::setSecretStore(std::unique_ptr<SecretStore> store)
{
    m_store = std::move(store);
    m_storeRead = false;
}

SecretStore& LoginSettings::store()
{
    if (!m_store)
        m_store = systemKeyring();
    return *m_store;
}

QString LoginSettings::userName()
{
    if (qEnvironmentVariableIsSet("ISC_USER"))
        return qEnvironmentVariable("ISC_USER");
    return QSettings().value(QStringLiteral("database/user"), QStringLiteral("SYSDBA")).toString();
}

void LoginSettings::preload()
{
    if (qEnvironmentVariableIsSet("ISC_PASSWORD") || m_storeRead || m_password)
        return;
    m_storeRead = true;
    m_password = store().read(userName());
    m_fromStore = m_password.has_value();
}

fb::Login LoginSettings::resolve()
{
    const QString user = userName();
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return {user, qEnvironmentVariable("ISC_PASSWORD")};
    if (!m_password && !m_storeRefused && !m_storeRead)
        preload();
    if (!m_password && m_ask) {
        if (auto answer = m_ask(user)) {
            m_password = answer->password;
            QString error;
            if (answer->remember && !store().write(user, answer->password, error))
                prompts::message(
                    nullptr,
                    QStringLiteral("The password could not be kept in the keyring (%1). It will be "
                                   "asked again at the next start.")
                        .arg(error),
                    prompts::Icon::Warning);
        }
    }
    return {user, m_password.value_or(QString())};
}

void LoginSettings::forgetPassword()
{
    m_storeRefused = m_storeRefused || m_fromStore;
    m_fromStore = false;
    m_password.reset();
}
