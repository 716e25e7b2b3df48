#include "bench/support/benchdatabase.h"

#include "accounts/accessschema.h"
#include "accounts/accountstore.h"
#include "accounts/roles.h"

#include "lib/firebird/connection.h"
#include "tests/support/tempdatabase.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void refuse(const QString& folder, const QString& why)
{
    throw std::runtime_error(
        QStringLiteral("The benchmark databases' folder %1 %2: refused.").arg(folder, why).toStdString());
}

// A folder of this user's own, as it is and not through a link: anything another user planted there
// (a link, a folder, a file) would otherwise be followed, and written to with this user's rights.
void requireOwnFolder(const QString& folder)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        refuse(folder,
               QStringLiteral("cannot be looked at (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    if (S_ISLNK(info.st_mode))
        refuse(folder, QStringLiteral("is a symbolic link"));
    if (!S_ISDIR(info.st_mode))
        refuse(folder, QStringLiteral("is not a folder"));
    if (info.st_uid != ::geteuid())
        refuse(folder, QStringLiteral("belongs to another user"));
    if (info.st_mode & S_IWOTH)
        refuse(folder, QStringLiteral("may be written by every user"));
}

// $LUDORA_BENCH_DB_DIR, else a folder of this user's own in /tmp that only its owner may write.
QString rootFolder()
{
    const QString given = qEnvironmentVariable("LUDORA_BENCH_DB_DIR");
    const QString root = given.isEmpty() ? QStringLiteral("/tmp/ludora-bench-db-%1").arg(::geteuid()) : given;
    if (given.isEmpty())
        ::mkdir(QFile::encodeName(root).constData(), 0711); // one already there is looked at below
    requireOwnFolder(root);
    return QDir(root).absolutePath();
}

// The server's user creates and writes the database there: through the group firebird where this user
// may give the folder to it, else through every user's rights (in a root no one else may write).
void openToServer(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const group* firebird = ::getgrnam("firebird");
    if (firebird && ::chown(path.constData(), uid_t(-1), firebird->gr_gid) == 0)
        ::chmod(path.constData(), 0770);
    else
        ::chmod(path.constData(), 0777);
}

// The marker of a finished database: a file of this user's own, never a link.
bool isReady(const QString& marker)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(marker).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_uid == ::geteuid();
}

} // namespace

BenchDatabase::BenchDatabase(const QString& name, const DemoOptions& options)
{
    m_folder = QDir(rootFolder()).absoluteFilePath(name);
    const QString ready = m_folder + QStringLiteral("/ready");
    struct stat there = {};
    if (::lstat(QFile::encodeName(m_folder).constData(), &there) == 0) {
        requireOwnFolder(m_folder);
        if (isReady(ready))
            return;
    }
    QTextStream(stderr) << "Making the benchmark database " << name << " (once)\n";
    if (QFile::exists(file()))
        fb::Connection::dropDatabase(connectString(), TempDatabase::login());
    if (::mkdir(QFile::encodeName(m_folder).constData(), 0700) != 0 && errno != EEXIST)
        refuse(m_folder,
               QStringLiteral("cannot be made (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    requireOwnFolder(m_folder);
    openToServer(m_folder);
    fb::Connection::createDatabase(connectString(), TempDatabase::login(), 8192,
                                   fb::Connection::Writes::Buffered);
    fb::Connection c;
    c.attach(connectString(), TempDatabase::login());
    c.executeScript(TempDatabase::schemaScript());
    fillDemoData(c, options);
    c.detach();
    const int marker =
        ::open(QFile::encodeName(ready).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
    if (marker < 0)
        throw std::runtime_error("cannot write the benchmark database's marker");
    ::close(marker);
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

fb::Login BenchDatabase::therapist() const
{
    static const QString password = QUuid::createUuid().toString(QUuid::Id128).left(20);
    const QString user = QStringLiteral("LBENCH_THERAPIST_%1").arg(::getuid());
    fb::Connection c;
    c.attach(connectString(), TempDatabase::login());
    accounts::ensureAccess(c);
    accounts::executeUserStatement(
        c, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'").arg(user, password));
    c.execute(QStringLiteral("GRANT %1 TO USER %2").arg(accounts::roleName(accounts::Role::Therapist), user));
    return {user, password, {}};
}
