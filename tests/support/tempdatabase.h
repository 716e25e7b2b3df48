#pragma once

#include "lib/firebird/connection.h"

#include <QString>

// A new database made from data/schema.sql on the local server, dropped again when the fixture goes.
// Its file lies in $LUDORA_TEST_DB_DIR (default /tmp/ludora-test-db), a folder the server's user can
// write. The login comes from ISC_USER / ISC_PASSWORD.
class TempDatabase
{
public:
    explicit TempDatabase(bool withSchema = true);
    ~TempDatabase();
    TempDatabase(const TempDatabase&) = delete;
    TempDatabase& operator=(const TempDatabase&) = delete;

    QString filePath() const { return m_file; }
    QString connectString() const { return QStringLiteral("localhost:") + m_file; }
    static fb::Login login();
    static QString schemaScript();

private:
    QString m_file;
};
