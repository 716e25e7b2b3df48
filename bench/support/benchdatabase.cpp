#include "bench/support/benchdatabase.h"

#include "lib/firebird/connection.h"
#include "tests/support/tempdatabase.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

BenchDatabase::BenchDatabase(const QString& name, const DemoOptions& options)
{
    const QString root = qEnvironmentVariable("LUDORA_BENCH_DB_DIR", QStringLiteral("/tmp/ludora-bench-db"));
    m_folder = QDir(root).absoluteFilePath(name);
    const QString ready = m_folder + QStringLiteral("/ready");
    if (QFile::exists(ready))
        return;
    QTextStream(stderr) << "Making the benchmark database " << name << " (once)\n";
    if (QFile::exists(file()))
        fb::Connection::dropDatabase(connectString(), TempDatabase::login());
    QDir().mkpath(m_folder);
    // The server's user creates and writes the file.
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                        QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteOther | QFileDevice::ExeOther);
    fb::Connection::createDatabase(connectString(), TempDatabase::login(), 8192,
                                   fb::Connection::Writes::Buffered);
    fb::Connection c;
    c.attach(connectString(), TempDatabase::login());
    c.executeScript(TempDatabase::schemaScript());
    fillDemoData(c, options);
    c.detach();
    QFile marker(ready);
    if (!marker.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the benchmark database's marker");
}

QString BenchDatabase::file() const
{
    return m_folder + QStringLiteral("/ludora.fdb");
}

BenchDatabase BenchDatabase::withPatients(int patients)
{
    DemoOptions options;
    options.patients = patients;
    options.sessionsOf = [](int patient) { return patient % 5; }; // 0 to 4 sessions, 2 on average
    options.today = QDate(2026, 1, 15);
    return BenchDatabase(QStringLiteral("patients-%1-sessions-0-4").arg(patients), options);
}
