#pragma once

#include "accounts/loginthrottle.h"
#include "data/secretstore.h"
#include "lib/firebird/connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Where the database login comes from. Each person logs in as themselves: the user name is remembered
// for the computer's user (setting "database/user"), the password comes from the secret store (the
// system keyring) when it was kept there, else from `askLogin`, which the window layer answers with its
// login dialog; its answer may be kept in the store, and a store that refuses it is reported to the
// user. Firebird's own ISC_USER / ISC_PASSWORD, when set, come first (the first start of a new
// practice, scripts, the report command under a timer). A refused login asks again, saying so; five in a
// row make the next try wait. The password is never written to a file, a log or an error text.
class LoginSettings
{
public:
    struct Question
    {
        QString user;    // the user name to suggest
        QString problem; // why it is asked again ("Wrong user name or password."), or empty
        int secondsToWait = 0;
    };
    struct Answer
    {
        QString password;
        bool remember = false;
        QString user; // empty: the one suggested
    };
    using AskLogin = std::function<std::optional<Answer>(const Question& question)>;

    explicit LoginSettings(std::unique_ptr<SecretStore> store = nullptr);
    ~LoginSettings();

    // The login for the next connect (without a role: the data module chooses it). Throws ds::Abort when
    // the user declines to log in: no empty password is tried.
    fb::Login resolve();
    // Moves a password given in ISC_PASSWORD out of the process's environment into the program's
    // memory, so that no program started from here (a browser, a mail client, gbak) inherits it, and
    // overwrites it in the environment the process started with, so that it cannot be read there either.
    // The start-up calls it first thing, before anything else reads or changes the environment.
    static void takePasswordFromEnvironment();
    void setAskPassword(AskLogin ask) { m_ask = std::move(ask); }
    // Reads the store now, before any window is open, so that connecting later need not wait for it.
    void preload();
    // Whether resolve() would give the login without asking the user.
    bool hasPassword() const;
    // The server refused the login: the next connect asks again, saying so.
    void forgetPassword();
    // The server took the login: the user name is remembered for this computer's user.
    void accepted();
    // A login the program was given (the first administrator just made; tests): used from now on,
    // before the environment and the keyring.
    void useLogin(const QString& user, const QString& password);
    // The password changed: the one in memory, and in the keyring where it was kept, follow.
    void passwordChanged(const QString& password);
    // Forgets who logged in: the next connect asks for the user and the password, whatever the
    // environment or the keyring hold.
    void logOut();
    void setSecretStore(std::unique_ptr<SecretStore> store);
    accounts::LoginThrottle& throttle() { return m_throttle; }

    // The user name the next login starts from.
    QString userName() const;

private:
    SecretStore& store();
    std::optional<QString> environmentPassword() const;

    std::unique_ptr<SecretStore> m_store;
    AskLogin m_ask;
    accounts::LoginThrottle m_throttle;
    std::optional<QString> m_user;     // given or answered this run
    std::optional<QString> m_password; // asked, given or read once this run
    QString m_problem;
    bool m_storeRead = false;
    bool m_fromStore = false;
    bool m_storeRefused = false; // the server refused the stored password: ask instead
    bool m_fromEnvironment = false;
    bool m_ignoreEnvironment = false; // logged out, or given another login
    bool m_keptInStore = false;
    std::optional<QString> m_refusedEnvironmentPassword; // asked for instead while it stays the same
};
