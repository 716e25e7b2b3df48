#pragma once

#include "lib/firebird/connection.h"

#include <QString>

#include <functional>
#include <optional>

// Where the database login comes from: Firebird's own ISC_USER / ISC_PASSWORD when set, else the user
// name from the program's settings (default SYSDBA) and the password from the system keyring. Where
// neither has a password, `askPassword` is called once per run (the window layer shows a dialog); its
// answer may be kept in the keyring. The password is never written to a file, a log or an error text.
class LoginSettings
{
public:
    struct Answer
    {
        QString password;
        bool remember = false;
    };
    using AskPassword = std::function<std::optional<Answer>(const QString& user)>;

    fb::Login resolve();
    void setAskPassword(AskPassword ask) { m_ask = std::move(ask); }
    // Forgets a password that the server refused, so the next connect asks again.
    void forgetPassword();

    static QString userName();

private:
    AskPassword m_ask;
    std::optional<QString> m_password; // asked or read once this run
    bool m_fromKeyring = false;
    bool m_keyringRefused = false; // the server refused the keyring's password: ask instead
};
