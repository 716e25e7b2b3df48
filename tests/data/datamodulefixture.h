#pragma once

#include "data/dmodule.h"
#include "tests/support/tempdatabase.h"

#include <QDateTime>
#include <QStringList>

#include <optional>

#include <memory>

// Records what the data module asks of the main window's deferred notes load.
class NotesRecorder : public NotesRefresh
{
public:
    void requestNotesRefresh() override { calls << QStringLiteral("request"); }
    void cancelNotesRefresh() override { calls << QStringLiteral("cancel"); }
    QStringList calls;
};

// A keyring of the test's own: what it holds, whether it takes new secrets, what it was given.
class MemoryStore : public SecretStore
{
public:
    std::optional<QString> held;
    bool refuses = false;
    int reads = 0;
    QStringList written;
    std::optional<QString> read(const QString&) override
    {
        ++reads;
        return held;
    }
    bool write(const QString&, const QString& secret, QString& error) override
    {
        if (refuses) {
            error = QStringLiteral("no keyring running");
            return false;
        }
        written << secret;
        return true;
    }
};

// Takes the password out of the environment for one test, so the login comes from the store.
class PasswordOutOfEnvironment
{
public:
    PasswordOutOfEnvironment() : m_password(qgetenv("ISC_PASSWORD")) { qunsetenv("ISC_PASSWORD"); }
    ~PasswordOutOfEnvironment() { qputenv("ISC_PASSWORD", m_password); }
    QString password() const { return QString::fromUtf8(m_password); }

private:
    QByteArray m_password;
};

// The data module's connection, for tests that look underneath it.
class TdmAccess
{
public:
    static ds::Database& connection(Tdm& dm) { return dm.ZConnection1; }
};

// One database for a test class, emptied before each test; a data module on it with a fixed clock.
class DataModuleFixture
{
public:
    static const QDateTime kNow;

    void setUpDatabase();
    void newDataModule();
    void dropDataModule();

    // Rows written around the data module.
    void addPatient(int id, const QString& name, const QDate& registered = QDate(2020, 1, 1));
    qint64 scalar(const QString& sql);

    std::unique_ptr<TempDatabase> db;
    fb::Connection direct;
    std::unique_ptr<Tdm> dm;
    NotesRecorder notes;
    // The questions asked through the prompt handler, and the answer each gets.
    QStringList answersAsked;
    bool answerYes = false;
    QStringList errorsShown;
    int patientChanges = 0;
};
