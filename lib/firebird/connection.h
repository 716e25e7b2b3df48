#pragma once

#include "lib/firebird/params.h"
#include "lib/firebird/resultset.h"

#include <QString>

#include <functional>

#include <memory>

namespace fb {

struct Login
{
    QString user;
    QString password;
};

// One attachment to a Firebird server. Every statement runs in a transaction of its own (read committed,
// record version, no wait) that is committed as soon as the statement has run; a select's transaction
// is read-only and ends once all its rows and blobs are read. Prepared statements are kept by their text
// for the attachment's life. Text is exchanged as Windows-1252. Failures throw fb::Error with the
// server's text.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // `database` as the server's client library takes it, e.g. "localhost:/srv/ludora/ludora.fdb".
    void attach(const QString& database, const Login& login);
    void detach() noexcept;
    bool isAttached() const;
    QString database() const;

    ResultSet select(const QString& sql, const Params& params = {});
    // Returns the number of rows the statement changed.
    qint64 execute(const QString& sql, const Params& params = {});
    // Runs one statement `count` times in a single transaction, committed at the end: for bulk loads
    // (demo data, benchmarks), never for the program's own writes.
    void executeMany(const QString& sql, int count, const std::function<Params(int)>& paramsFor);
    // The generator's next value, drawn and committed on its own.
    qint64 nextValue(const QString& generator, int increment = 1);
    // Runs each statement of a script separated by ';'. COMMIT and SET statements are skipped: every
    // statement commits on its own.
    void executeScript(const QString& script);

    int preparedStatementCount() const;

    // A new database, dialect 3, default character set Windows-1252. Without forced writes the server
    // leaves flushing to the system: only for scratch databases (tests, benchmarks).
    enum class Writes
    {
        Forced,
        Buffered
    };
    static void createDatabase(const QString& database, const Login& login, int pageSize = 8192,
                               Writes writes = Writes::Forced);
    static void dropDatabase(const QString& database, const Login& login);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace fb
