#pragma once

#include "lib/firebird/connection.h"

#include <QString>

// A new database made from data/schema.sql on the local server, dropped again when the fixture goes.
// Its file lies in $LUDORA_TEST_DB_DIR (default /tmp/ludora-test-db), a folder the server's user can
// write. The login comes from ISC_USER / ISC_PASSWORD.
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
    static fb::Login login();
    static QString schemaScript();

private:
    QString m_file;
};
