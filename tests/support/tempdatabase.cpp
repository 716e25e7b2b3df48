#include "tests/support/tempdatabase.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <stdexcept>

namespace {

QString folder()
{
    const QString dir = qEnvironmentVariable("LUDORA_TEST_DB_DIR", QStringLiteral("/tmp/ludora-test-db"));
    QDir().mkpath(dir);
    return dir;
}

} // namespace

fb::Login TempDatabase::login()
{
    if (!qEnvironmentVariableIsSet("ISC_PASSWORD"))
        throw std::runtime_error("ISC_PASSWORD is not set: run the tests through scripts/test");
    return {qEnvironmentVariable("ISC_USER", QStringLiteral("SYSDBA")), qEnvironmentVariable("ISC_PASSWORD")};
}

QString TempDatabase::schemaScript()
{
    QFile file(QStringLiteral(LUDORA_SCHEMA_SQL));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " LUDORA_SCHEMA_SQL);
    return QString::fromUtf8(file.readAll());
}

TempDatabase::TempDatabase(bool withSchema)
    : m_file(folder() + QStringLiteral("/test-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + ".fdb")
{
    fb::Connection::createDatabase(connectString(), login());
    if (withSchema) {
        fb::Connection c;
        c.attach(connectString(), login());
        c.executeScript(schemaScript());
    }
}

TempDatabase::~TempDatabase()
{
    try {
        fb::Connection::dropDatabase(connectString(), login());
    } catch (const std::exception&) {
        QFile::remove(m_file); // the server refuses while another attachment is open: leave nothing behind
    }
}
