#pragma once

#include "data/secretstore.h"
#include "lib/firebird/connection.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Where the database login comes from: Firebird's own ISC_USER / ISC_PASSWORD when set, else the user
// name from the program's settings (default SYSDBA) and the password from the secret store (the system
// keyring). Where neither has a password, `askPassword` is called once per run (the window layer shows a
// dialog); its answer may be kept in the store, and a store that refuses it is reported to the user.
// The password is never written to a file, a log or an error text.
class LoginSettings
{
public:
    struct Answer
    {
        QString password;
        bool remember = false;
    };
    using AskPassword = std::function<std::optional<Answer>(const QString& user)>;

    explicit LoginSettings(std::unique_ptr<SecretStore> store = nullptr);
    ~LoginSettings();

    // The login for the next connect. Throws ds::Abort when the user declines to give a password: no
    // empty password is tried.
    fb::Login resolve();
    // Moves a password given in ISC_PASSWORD out of the process's environment into the program's
    // memory, so that no program started from here (a browser, a mail client, gbak) inherits it, and
    // overwrites it in the environment the process started with, so that it cannot be read there either.
    // The start-up calls it first thing, before anything else reads or changes the environment.
    static void takePasswordFromEnvironment();
    void setAskPassword(AskPassword ask) { m_ask = std::move(ask); }
    // Reads the store now, before any window is open, so that connecting later need not wait for it.
    void preload();
    // Whether resolve() would give the login without asking the user.
    bool hasPassword() const;
    // Forgets a password that the server refused, so the next connect asks again.
    void forgetPassword();
    void setSecretStore(std::unique_ptr<SecretStore> store);

    static QString userName();

private:
    SecretStore& store();

    std::unique_ptr<SecretStore> m_store;
    AskPassword m_ask;
    std::optional<QString> m_password; // asked or read once this run
    bool m_storeRead = false;
    bool m_fromStore = false;
    bool m_storeRefused = false; // the server refused the stored password: ask instead
    bool m_fromEnvironment = false;
    std::optional<QString> m_refusedEnvironmentPassword; // asked for instead while it stays the same
};
