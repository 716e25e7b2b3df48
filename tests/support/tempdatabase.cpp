#include "tests/support/tempdatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

#include <stdlib.h>

namespace {

// scripts/test names a folder of its own; run alone, a test makes a new one (never a fixed name in the
// shared /tmp, which another user could have planted).
QString testFolder()
{
    static const QString dir = [] {
        if (qEnvironmentVariableIsSet("LUDORA_TEST_DB_DIR"))
            return qEnvironmentVariable("LUDORA_TEST_DB_DIR");
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/ludora-test-db.XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder for the test databases");
        // The server runs as another user and creates the files.
        QFile::setPermissions(QString::fromLocal8Bit(pattern),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                  QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        return QString::fromLocal8Bit(pattern);
    }();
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

TempDatabase::TempDatabase(Schema schema, const QString& fileName)
{
    const QString unique = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (fileName.isEmpty()) {
        m_file = testFolder() + QStringLiteral("/test-") + unique + QStringLiteral(".fdb");
    } else {
        const QString dir = testFolder() + QStringLiteral("/") + unique;
        QDir().mkpath(dir);
        // The server's user creates the file.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                       QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                       QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                       QFileDevice::WriteOther | QFileDevice::ExeOther);
        m_file = dir + QStringLiteral("/") + fileName;
    }
    fb::Connection::createDatabase(connectString(), login(), 8192, fb::Connection::Writes::Buffered);
    if (schema == Schema::Full) {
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
    if (folder() != QDir(testFolder()).absolutePath())
        QDir().rmdir(folder());
}

QString TempDatabase::folder() const
{
    return QFileInfo(m_file).absolutePath();
}
