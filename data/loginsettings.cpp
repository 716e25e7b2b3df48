/*
 * Chooses the login for the next connection: resolve() tries a password from the environment, then
 * one read once from the secret store, then the answer of the ask callback. After a refusal,
 * forgetPassword() marks the source that failed so the next resolve() skips it; accepted() clears
 * the problem and saves the user name. The throttle counts refusals and acceptances, and its wait
 * goes into each question. A password in ISC_PASSWORD is moved out at start into one static value
 * shared by every LoginSettings.
 */
#include "data/loginsettings.h"

#include "lib/dataset/error.h"
#include "lib/interaction/prompts.h"

#include <QSettings>

#include <cstring>
#include <vector>

// The process's environment array, walked below to find the bytes of the ISC_PASSWORD entry.
extern char** environ;

namespace {

const QString kUserKey = QStringLiteral("database/user");
const QString kWrongLogin = QStringLiteral("Wrong user name or password.");

std::optional<QString>& passwordTakenFromEnvironment()
{
    // One password per process, set by takePasswordFromEnvironment() and read by every instance.
    static std::optional<QString> password;
    return password;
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
    // Pointers are collected before qunsetenv, which takes the entry out of environ; each points
    // past "ISC_PASSWORD=", so only the value is zeroed.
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
    // A new store has not been read yet, so preload() may read it again.
    m_storeRead = false;
}

SecretStore& LoginSettings::store()
{
    // Created on first use, so a store given to the constructor or setSecretStore() is used
    // instead of the system keyring.
    if (!m_store)
        m_store = systemKeyring();
    return *m_store;
}

// A password given by the environment: still in it (tests, tools), or taken out of it at start.
std::optional<QString> LoginSettings::environmentPassword() const
{
    if (m_ignoreEnvironment)
        return std::nullopt;
    if (qEnvironmentVariableIsSet("ISC_PASSWORD"))
        return qEnvironmentVariable("ISC_PASSWORD");
    return passwordTakenFromEnvironment();
}

QString LoginSettings::userName() const
{
    // Order: the login given or answered this run, then ISC_USER unless it is ignored, then the
    // saved setting, then SYSDBA.
    if (m_user)
        return *m_user;
    if (!m_ignoreEnvironment && qEnvironmentVariableIsSet("ISC_USER"))
        return qEnvironmentVariable("ISC_USER");
    return QSettings().value(kUserKey, QStringLiteral("SYSDBA")).toString();
}

bool LoginSettings::hasPassword() const
{
    const std::optional<QString> given = environmentPassword();
    // An environment password counts only while it differs from the refused one: if "x" was
    // refused and ISC_PASSWORD is still "x", only a password in memory counts.
    return (given && given != m_refusedEnvironmentPassword) || m_password.has_value();
}

void LoginSettings::preload()
{
    if (environmentPassword() || m_storeRead || m_password)
        return;
    m_storeRead = true;
    m_password = store().read(userName());
    // Records the source, so that a refusal makes forgetPassword() stop using the store.
    m_fromStore = m_password.has_value();
}

fb::Login LoginSettings::resolve()
{
    // A password from the environment is used until the server refuses it; then the user is asked.
    const std::optional<QString> given = environmentPassword();
    // A password already in memory (given or answered) wins over the environment.
    m_fromEnvironment = !m_password && given && given != m_refusedEnvironmentPassword;
    if (m_fromEnvironment)
        return {userName(), *given, {}};
    if (!m_password && !m_storeRefused && !m_storeRead)
        preload();
    if (!m_password) {
        const Question question{userName(), m_problem, m_throttle.secondsToWait()};
        const std::optional<Answer> answer = m_ask ? m_ask(question) : std::nullopt;
        if (!answer)
            throw ds::Abort(); // declined: the program stays unconnected until asked again
        // Whoever logged in stays the user of this run, whatever the environment says later.
        m_user = answer->user.trimmed().isEmpty() ? question.user : answer->user.trimmed().toUpper();
        m_password = answer->password;
        m_keptInStore = false;
        QString error;
        if (answer->remember) {
            // A failed write does not stop the login: the password is still used for this run.
            if (store().write(userName(), answer->password, error))
                m_keptInStore = true;
            else
                prompts::message(nullptr,
                                 QStringLiteral("The password could not be kept in the keyring (%1). It will "
                                                "be asked again at the next start.")
                                     .arg(error),
                                 prompts::Icon::Warning);
        }
    }
    return {userName(), m_password.value_or(QString()), {}};
}

void LoginSettings::forgetPassword()
{
    if (m_fromEnvironment)
        m_refusedEnvironmentPassword = environmentPassword();
    // Sticky for the run: once refused, the stored password is not used again.
    m_storeRefused = m_storeRefused || m_fromStore;
    m_fromStore = false;
    m_password.reset();
    m_problem = kWrongLogin;
    m_throttle.refused();
}

void LoginSettings::accepted()
{
    m_problem.clear();
    m_throttle.accepted();
    // A user name given by the environment is not saved to the settings.
    if (!m_fromEnvironment)
        QSettings().setValue(kUserKey, userName());
}

void LoginSettings::useLogin(const QString& user, const QString& password)
{
    m_user = user;
    m_password = password;
    m_ignoreEnvironment = true;
    m_fromStore = false;
    m_keptInStore = false;
}

void LoginSettings::passwordChanged(const QString& password)
{
    m_password = password;
    QString error;
    // The keyring is written only where the password was read from it or kept in it.
    if ((m_keptInStore || m_fromStore) && !store().write(userName(), password, error))
        prompts::message(nullptr,
                         QStringLiteral("The new password could not be kept in the keyring (%1).").arg(error),
                         prompts::Icon::Warning);
}

void LoginSettings::logOut()
{
    m_password.reset();
    // m_user stays, so the next question still suggests the last user name.
    m_ignoreEnvironment = true;
    m_storeRefused = true; // the next person types their own password
    m_fromStore = false;
    m_keptInStore = false;
    m_problem.clear();
}
