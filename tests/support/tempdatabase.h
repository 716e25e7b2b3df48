#pragma once

#include "lib/firebird/connection.h"

#include <QString>

// A new database made from data/schema.sql on the local server, with the program's roles, dropped again
// when the fixture goes. Its file lies in $LUDORA_TEST_DB_DIR (default a new folder), a folder the
// server's user can write.
//
// The tests work as the practice works: the first database a test makes also makes this test's own
// accounts on the server (a therapist, a receptionist, administrators and one without a role, dropped
// again with the last database), and from then on ISC_USER / ISC_PASSWORD name the therapist, so every
// data module and every child program logs in as a therapist. login() is the server's administrator,
// for setting rows up and looking underneath.
class TempDatabase
{
public:
    enum class Schema
    {
        Full,
        Empty
    };
    // `fileName` given: the file gets that name in a folder of its own (a program folder for the data
    // module), else a unique name.
    explicit TempDatabase(Schema schema = Schema::Full, const QString& fileName = QString());
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    QString filePath() const { return m_file; }
    QString folder() const;
    QString connectString() const { return QStringLiteral("localhost:") + m_file; }
    // The server's administrator (the login the tests were started with).
    static fb::Login login();
    // This test's accounts, each holding its roles in every database the test makes.
    enum class Account
    {
        Therapist,
        Reception,
        Administrator,          // the administrator's role alone
        TherapistAdministrator, // a therapist who is also the practice's administrator
        NoRole
    };
    static fb::Login account(Account which);
    static QString schemaScript();

private:
    QString m_file;
};
