#pragma once

#include "lib/firebird/blobref.h"
#include "lib/firebird/params.h"
#include "lib/firebird/resultset.h"
#include "lib/firebird/slowcall.h"

#include <QString>

#include <functional>

#include <memory>

namespace fb {

struct Login
{
    QString user;
    QString password;
    // The role taken for the attachment; a role the user was not granted leaves the attachment without
    // one (the server's rule). Empty: none asked for.
    QString role;
};

// How a select treats blob columns: read whole with their rows, or left on the server as BlobRef
// values (where the select also names the table's whole primary key, so that a later read can find the
// row again; other blob columns are read whole).
enum class Blobs
{
    Read,
    Deferred
};

// Takes a select's rows one by one as they arrive, without a result set in between.
// One statement with its parameters, for a change made of several statements.
struct Statement
{
    QString sql;
    Params params;
};

class RowSink
{
public:
    // Where the values of each column go in the rows handed to row(): -1 for a value not wanted.
    struct Layout
    {
        QVector<int> places;
        int width = 0;
    };
    virtual ~RowSink() = default;
    // Called once, before the first row.
    virtual Layout begin(const QVector<Column>& columns) = 0;
    virtual void row(Row&& values) = 0;
};

// One attachment to a Firebird server, always over an encrypted wire: a server that cannot encrypt the
// link is refused before anything crosses it. Every statement runs in a transaction of its own (read committed,
// record version, no wait) that is committed as soon as the statement has run; a select's transaction
// is read-only and ends once all its rows and blobs are read. While a SharedReads lives, selects and
// blob reads share one such read-only transaction instead. Prepared statements are kept by their text,
// the least recently used let go beyond a bound. Text is exchanged as Windows-1252. Failures throw
// fb::Error with the server's text.
// Once a slow-call handler is set, the calls made on the thread that set it run on a thread of the
// connection's own while that thread waits, so that a server that stops answering can be waited for
// without freezing the program, and given up on.
class Connection
{
public:
    static constexpr int kDefaultStatementLimit = 100;

    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // `database` as the server's client library takes it, e.g. "localhost:/srv/ludora/ludora.fdb".
    void attach(const QString& database, const Login& login);
    // Starts attaching on the connection's own thread and returns at once: finishAttach() (or the next
    // attach) takes the outcome. An attachment in place is let go first.
    void attachAhead(const QString& database, const Login& login);
    // Waits for what attachAhead started, as any call waits, and throws its failure.
    void finishAttach();
    // An attachAhead whose outcome finishAttach has not taken yet; isAttaching: still under way.
    bool hasAttachAhead() const;
    bool isAttaching() const;
    void detach() noexcept;
    bool isAttached() const;
    QString database() const;
    // What the server says identifies the database: the file as the server names it and the moment the
    // database was created, the same whichever host name or address reached it.
    QString databaseIdentity();
    // From now on, calls made on this thread run on the connection's own thread while this one waits:
    // up to `patience` doing nothing else, as a call made here would, then through `handler`. A call
    // given up on fails as over a lost connection (or with the server's cancel, when it answered).
    // Calls made on other threads run where they are made. nullptr: every call runs on its caller's
    // thread again.
    void setSlowCallHandler(SlowCallHandler handler, std::chrono::milliseconds patience = kDefaultPatience);
    // Called when a statement or blob read fails because the link to the server is broken (the error
    // then goes on to the caller). The attachment is dead from then on: only detach() and attach() help.
    void setLostHandler(std::function<void()> handler);

    ResultSet select(const QString& sql, const Params& params = {}, Blobs blobs = Blobs::Read);
    void select(const QString& sql, const Params& params, RowSink& sink, Blobs blobs = Blobs::Read);
    // The text (QString) or bytes (QByteArray) of a deferred blob as its row holds them now: read through
    // the row's key, since a blob id alone can outlive its blob once the row is changed elsewhere. Null
    // when the row holds no blob any more or is gone. `unchanged`, when given, tells whether the row
    // still holds the very blob it held when read.
    QVariant readBlob(const BlobRef& blob, bool* unchanged = nullptr);
    // Returns the number of rows the statement changed.
    qint64 execute(const QString& sql, const Params& params = {});
    // Runs one statement `count` times in a single transaction, committed at the end: for bulk loads
    // (demo data, benchmarks), never for the program's own writes. `paramsFor` runs on the connection's
    // own thread once a slow-call handler is set.
    void executeMany(const QString& sql, int count, const std::function<Params(int)>& paramsFor);
    // Runs the statements in order in one transaction, committed once every one has run; a failure rolls
    // them all back. For a change that must be whole or not at all (a record brought back with its
    // parts); the program's ordinary saves keep one statement to a transaction.
    void executeTogether(const QList<Statement>& statements);
    // The generator's next value, drawn and committed on its own.
    qint64 nextValue(const QString& generator, int increment = 1);
    // Runs each statement of a script separated by ';'. COMMIT and SET statements are skipped: every
    // statement commits on its own.
    void executeScript(const QString& script);

    // Selects, blob reads and other statements run so far: what a benchmark counts as requests.
    qint64 statementsRun() const;
    int preparedStatementCount() const;
    // At least 2; statements beyond it are released, least recently used first, and prepared again
    // when next run.
    void setStatementLimit(int limit);
    int statementLimit() const;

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
    friend class SharedReads;
    struct Impl;
    std::unique_ptr<Impl> d;
};

// While one lives, the connection's selects and blob reads run in one read-only, read-committed
// transaction: started by the first of them, committed when the outermost SharedReads ends. Each select
// still sees every row committed before it runs. Writes keep their own transactions.
class SharedReads
{
public:
    explicit SharedReads(Connection& connection);
    ~SharedReads();
    SharedReads(const SharedReads&) = delete;
    SharedReads& operator=(const SharedReads&) = delete;

private:
    Connection& m_connection;
};

} // namespace fb
