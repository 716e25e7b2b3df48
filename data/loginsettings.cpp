#include "data/loginsettings.h"

#include "lib/dataset/error.h"
#include "lib/interaction/prompts.h"

#include <QSettings>

#include <cstring>
#include <vector>

extern char** environ;

namespace {

std::optional<QString>& passwordTakenFromEnvironment()
{
    static std::optional<QString> password;
    return password;
}

// A password given by the environment: still in it (tests, tools), or taken out of it at start.
std::optional<QString> environmentPassword()
{
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return qEnvironmentVariable("ISC_PASSWORD");
    return passwordTakenFromEnvironment();
}

} // namespace

void LoginSettings::takePasswordFromEnvironment()
{
    if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return;
    passwordTakenFromEnvironment() = qEnvironmentVariable("ISC_PASSWORD");
    // Taking the variable out of the list leaves its bytes where the process found them, in the block
    // that /proc/<pid>/environ shows to anyone who may look at the process: they are overwritten there.
    static constexpr char kEntry[] = "ISC_PASSWORD=";
    std::vector<char*> values;
    for (char** e = environ; e && *e; ++e)
        if (std::strncmp(*e, kEntry, sizeof kEntry - 1) == 0)
            values.push_back(*e + sizeof kEntry - 1);
    qunsetenv("ISC_PASSWORD");
    for (char* value : values)
        std::memset(value, 0, std::strlen(value));
}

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

bool LoginSettings::hasPassword() const
{
    const std::optional<QString> given = environmentPassword();
    return (given && given != m_refusedEnvironmentPassword) || m_password.has_value();
}

void LoginSettings::preload()
{
    if (environmentPassword() || m_storeRead || m_password)
        return;
    m_storeRead = true;
    m_password = store().read(userName());
    m_fromStore = m_password.has_value();
}

fb::Login LoginSettings::resolve()
{
    const QString user = userName();
    // A password from the environment is used until the server refuses it; then the user is asked.
    const std::optional<QString> given = environmentPassword();
    m_fromEnvironment = given && given != m_refusedEnvironmentPassword;
    if (m_fromEnvironment)
        return {user, *given};
    if (!m_password && !m_storeRefused && !m_storeRead)
        preload();
    if (!m_password) {
        const std::optional<Answer> answer = m_ask ? m_ask(user) : std::nullopt;
        if (!answer)
            throw ds::Abort(); // declined: the program stays unconnected until asked again
        m_password = answer->password;
        QString error;
        if (answer->remember && !store().write(user, answer->password, error))
            prompts::message(nullptr,
                             QStringLiteral("The password could not be kept in the keyring (%1). It will be "
                                            "asked again at the next start.")
                                 .arg(error),
                             prompts::Icon::Warning);
    }
    return {user, m_password.value_or(QString())};
}

void LoginSettings::forgetPassword()
{
    if (m_fromEnvironment)
        m_refusedEnvironmentPassword = environmentPassword();
    m_storeRefused = m_storeRefused || m_fromStore;
    m_fromStore = false;
    m_password.reset();
}
