/*
 * Talks to a Firebird server through its object-oriented client interface. Connection owns an Impl
 * holding the attachment, an LRU cache of prepared statements keyed by SQL text, a cache of table
 * primary keys and an optional shared read transaction. Each query goes requireAttached,
 * onAttachment, watched, guarded, then inTransaction or reading, prepare, bind and execute or
 * fetchRows with readValue. With a slow-call handler set, calls from the owner thread run on the
 * Worker thread while the owner runs events, and rows wait in HeldRows. A select may leave blob
 * columns on the server as BlobRef values that readBlob fetches later by key.
 */
#include "lib/firebird/connection.h"

#include "lib/firebird/dates.h"
#include "lib/firebird/error.h"
#include "lib/firebird/namedparams.h"
#include "lib/firebird/win1252.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

using namespace Firebird;

namespace fb {
namespace {

// Passed both to prepare and in the login block, so statements and attachment agree on the
// dialect.
constexpr unsigned kDialect = 3;
// Size of each segment written by writeBlob and of the stack buffer readBlob reads into.
constexpr unsigned kBlobChunk = 32768;
// Passed as isc_dpb_connect_timeout in every login block, in seconds.
constexpr int kConnectTimeoutSeconds = 10;
// How long a call the user stopped waiting for may take to accept the server's cancel before its link
// is dropped.
constexpr std::chrono::milliseconds kCancelGrace{1000};

IMaster* master()
{
    // Fetched once; the static keeps the same master interface for the life of the process.
    static IMaster* m = fb_get_master_interface();
    return m;
}

QVector<qint64> gdsCodesOf(const ISC_STATUS* vector)
{
    QVector<qint64> codes;
    // The vector is a list of (kind, value) entries ending in isc_arg_end. For {isc_arg_gds, A,
    // isc_arg_string, s, isc_arg_gds, B, isc_arg_end} the result is [A, B].
    for (const ISC_STATUS* p = vector; p && *p != isc_arg_end;) {
        const ISC_STATUS kind = *p++;
        if (kind == isc_arg_gds)
            codes.append(*p);
        // isc_arg_cstring carries two values, a length and a pointer, so it needs one step more
        // than other kinds.
        if (kind == isc_arg_cstring)
            ++p; // length, then the pointer below
        ++p;
    }
    return codes;
}

Error errorFrom(IStatus* status)
{
    // Zero-filled, and formatStatus gets one byte less than the buffer, so a terminator stays for
    // strlen below.
    char text[2048] = {};
    master()->getUtilInterface()->formatStatus(text, sizeof text - 1, status);
    const ISC_STATUS* vector = status->getErrors();
    const int sqlCode = isc_sqlcode(vector);
    return Error(decodeWin1252(text, qsizetype(std::strlen(text))), sqlCode, gdsCodesOf(vector));
}

// Runs `work` with a status wrapper that throws, turning the client library's exception into fb::Error.
template <typename Work> auto guarded(Work&& work)
{
    // Dispose frees the status on every exit, including after the catch below has rethrown.
    ThrowStatusWrapper status(master()->getStatus());
    struct Dispose
    {
        ThrowStatusWrapper& s;
        ~Dispose() { s.dispose(); }
    } dispose{status};
    try {
        return work(status);
    } catch (const FbException& e) {
        // The status is read into an fb::Error before Dispose frees it, so callers only ever see
        // fb::Error from the client library.
        throw errorFrom(e.getStatus());
    }
}

std::vector<unsigned char> buildBlock(unsigned kind,
                                      const std::function<void(ThrowStatusWrapper&, IXpbBuilder*)>& fill)
{
    return guarded([&](ThrowStatusWrapper& st) {
        // The builder is disposed on both paths; its buffer is copied out first because it belongs
        // to the builder.
        IXpbBuilder* b = master()->getUtilInterface()->getXpbBuilder(&st, kind, nullptr, 0);
        try {
            fill(st, b);
            const unsigned char* buf = b->getBuffer(&st);
            std::vector<unsigned char> out(buf, buf + b->getBufferLength(&st));
            b->dispose();
            return out;
        } catch (...) {
            b->dispose();
            throw;
        }
    });
}

std::vector<unsigned char> loginBlock(const Login& login, int pageSize, bool create, bool forcedWrites = true)
{
    return buildBlock(IXpbBuilder::DPB, [&](ThrowStatusWrapper& st, IXpbBuilder* b) {
        // The login travels in the connection's character set, as every other text does.
        b->insertString(&st, isc_dpb_user_name, encodeWin1252(login.user).constData());
        b->insertString(&st, isc_dpb_password, encodeWin1252(login.password).constData());
        if (!login.role.isEmpty())
            b->insertString(&st, isc_dpb_sql_role_name, encodeWin1252(login.role).constData());
        // The connection character set matches encodeWin1252/decodeWin1252, which this file uses
        // for every text, names and blobs alike.
        b->insertString(&st, isc_dpb_lc_ctype, "WIN1252");
        b->insertInt(&st, isc_dpb_sql_dialect, kDialect);
        // Clinical data never cross the network in the clear.
        b->insertString(&st, isc_dpb_config, "WireCrypt = Required");
        // A server that does not answer (a broken network) fails the attempt after this long, rather
        // than the client library's minutes: retries while the link is down must not hang the program.
        b->insertInt(&st, isc_dpb_connect_timeout, kConnectTimeoutSeconds);
        // Page size, database character set and forced writes are sent only when creating; an
        // attach passes page size 0, which is then never inserted.
        if (create) {
            b->insertInt(&st, isc_dpb_page_size, pageSize);
            b->insertString(&st, isc_dpb_set_db_charset, "WIN1252");
            b->insertInt(&st, isc_dpb_force_write, forcedWrites ? 1 : 0);
        }
    });
}

std::vector<unsigned char> transactionBlock(bool readOnly)
{
    return buildBlock(IXpbBuilder::TPB, [&](ThrowStatusWrapper& st, IXpbBuilder* b) {
        // Read committed with record versions and no wait: a reader sees the latest committed
        // version, and a lock conflict fails at once instead of waiting.
        b->insertTag(&st, isc_tpb_read_committed);
        b->insertTag(&st, isc_tpb_rec_version);
        b->insertTag(&st, isc_tpb_nowait);
        b->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
    });
}

QByteArray toBytes(const char* text)
{
    // Whitespace around the name is dropped, so names compare as plain identifiers.
    QByteArray b(text);
    return b.trimmed();
}

ColumnType columnTypeOf(unsigned sqlType, int scale, int subType)
{
    switch (sqlType) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A scaled integer counts as Float: 12345 stored with scale -2 is read as 123.45.
        return scale == 0 ? ColumnType::Integer : ColumnType::Float;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return ColumnType::Float;
    case SQL_TYPE_DATE:
        return ColumnType::Date;
    case SQL_TYPE_TIME:
        return ColumnType::Time;
    case SQL_TIMESTAMP:
        return ColumnType::Timestamp;
    case SQL_BLOB:
        // Blob subtype 1 is text and becomes Memo; every other subtype is Binary.
        return subType == 1 ? ColumnType::Memo : ColumnType::Binary;
    case SQL_BOOLEAN:
        return ColumnType::Boolean;
    default:
        // Character types, and any type not listed above, are reported as Text.
        return ColumnType::Text;
    }
}

struct Field
{
    unsigned type = 0; // without the nullable bit
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    // Both offsets are byte positions inside the message buffer, whose size comes from
    // getMessageLength.
    unsigned offset = 0;
    unsigned nullOffset = 0;
};

std::vector<Field> describe(ThrowStatusWrapper& st, IMessageMetadata* meta)
{
    std::vector<Field> fields(meta->getCount(&st));
    for (unsigned i = 0; i < fields.size(); ++i) {
        // The lowest bit of the SQL type is the nullable flag, masked off so the switches compare
        // plain types (SQL_VARYING + 1 becomes SQL_VARYING).
        fields[i].type = meta->getType(&st, i) & ~1u;
        fields[i].subType = meta->getSubType(&st, i);
        fields[i].scale = meta->getScale(&st, i);
        fields[i].length = meta->getLength(&st, i);
        fields[i].offset = meta->getOffset(&st, i);
        fields[i].nullOffset = meta->getNullOffset(&st, i);
    }
    return fields;
}

// Message buffers hold values unaligned: copy them in and out byte by byte.
template <typename T> T loadAs(const unsigned char* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <typename T> void storeAs(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof value);
}

qint64 scaledToInteger(const QVariant& v, int scale)
{
    if (scale == 0) {
        bool ok = false;
        const qint64 n = v.toLongLong(&ok);
        // A double passes even when toLongLong refuses it and is rounded with llround: 2.5 becomes
        // 3. Any other type that does not convert throws.
        if (!ok && v.typeId() != QMetaType::Double)
            throw Error(QStringLiteral("\"%1\" is not a valid integer").arg(v.toString()));
        return v.typeId() == QMetaType::Double ? std::llround(v.toDouble()) : n;
    }
    // The value is multiplied by 10^-scale and rounded to the nearest integer: 1.25 with scale -2
    // is sent as 125.
    return std::llround(v.toDouble() * std::pow(10.0, -scale));
}

// How one blob column of a select is left on the server: its source, and the output columns that hold
// the row's key.
struct Deferral
{
    std::shared_ptr<const BlobSource> source;
    std::vector<unsigned> keyColumns;
    // Compared in blobRef with the low 16 bits of the blob id's high word.
    unsigned relationId = 0; // a blob of another table (a union's) is read whole
};

// A table's number and primary key columns, as the system tables say.
struct TableKey
{
    unsigned relationId = 0;
    QStringList fields;
};

struct Prepared
{
    IStatement* statement = nullptr;
    IMessageMetadata* inMeta = nullptr;
    IMessageMetadata* outMeta = nullptr;
    QStringList names;
    std::vector<Field> in;
    std::vector<Field> out;
    QVector<Column> columns;
    std::vector<unsigned char> inBuffer;
    std::vector<unsigned char> outBuffer;
    unsigned type = 0;
    bool deferralPlanned = false;
    // One entry per output column; filled by planDeferral once per prepared statement.
    std::vector<Deferral> deferrals; // per output column; no source: read whole
    // trimStatements skips any entry whose count is above zero.
    int pins = 0;                    // in use: not to be let go

    // Releases the handles and nulls them, so a second call does nothing; the descriptions and
    // buffers stay.
    void release()
    {
        if (inMeta)
            inMeta->release();
        if (outMeta)
            outMeta->release();
        if (statement)
            statement->release();
        statement = nullptr;
        inMeta = outMeta = nullptr;
    }
};

// Keeps a prepared statement from being let go while a call uses it.
struct Pin
{
    // Counts up on construction and down on destruction, so a pin ends with the scope that holds
    // it, on every exit.
    explicit Pin(Prepared& p) : p(p) { ++p.pins; }
    ~Pin() { --p.pins; }
    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;
    Prepared& p;
};

QString quotedIdentifier(const QString& name)
{
    // Embedded double quotes are doubled: a"b becomes "a""b".
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// How often a name stands as a whole word in a statement's plan.
int timesNamed(const QString& plan, const QString& name)
{
    // Letters, digits, underscore and dollar count as part of a name, so T inside T2 is not a
    // match.
    auto partOfName = [](QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; };
    int n = 0;
    // The search moves one character past each hit; an empty name counts 0. In "PLAN JOIN (P
    // NATURAL, PA INDEX (X))" the name P counts once: the P of PLAN and of PA are followed by a
    // letter.
    for (qsizetype at = plan.indexOf(name); at >= 0 && !name.isEmpty(); at = plan.indexOf(name, at + 1)) {
        const qsizetype after = at + name.size();
        if ((at == 0 || !partOfName(plan[at - 1])) && (after >= plan.size() || !partOfName(plan[after])))
            ++n;
    }
    return n;
}

// The relation alias of each output column, as the server names it (empty for a table named without
// an alias); nothing when it does not say.
std::optional<QStringList> relationAliases(ThrowStatusWrapper& st, IStatement* statement, unsigned count)
{
    // Asks, for each select column, its sequence number and its relation alias.
    const unsigned char items[] = {isc_info_sql_select, isc_info_sql_describe_vars, isc_info_sql_sqlda_seq,
                                   isc_info_sql_relation_alias, isc_info_sql_describe_end};
    // A fixed 1024 bytes plus 128 per column; a reply that does not fit is not trusted (see the
    // default case).
    std::vector<unsigned char> buffer(1024 + 128 * count);
    statement->getInfo(&st, sizeof items, items, unsigned(buffer.size()), buffer.data());
    auto aliases = QStringList(qsizetype(count));
    int current = -1;
    const unsigned char* p = buffer.data();
    const unsigned char* end = p + buffer.size();
    // Each length is two bytes, low byte first: bytes 5 and 0 give 5.
    auto length = [&] {
        const auto n = unsigned(p[0]) | unsigned(p[1]) << 8;
        p += 2;
        return n;
    };
    while (p < end) {
        const unsigned char item = *p++;
        switch (item) {
        case isc_info_sql_select:
        case isc_info_sql_describe_end:
            break;
        case isc_info_sql_describe_vars:
            p += length();
            break;
        case isc_info_sql_sqlda_seq: {
            const unsigned n = length();
            // The server numbers columns from 1; current is the 0-based index that the following
            // alias belongs to.
            current = int(isc_portable_integer(p, short(n))) - 1;
            p += n;
            break;
        }
        case isc_info_sql_relation_alias: {
            const unsigned n = length();
            if (current >= 0 && current < int(count))
                aliases[current] = QString::fromLatin1(reinterpret_cast<const char*>(p), n).trimmed();
            p += n;
            break;
        }
        case isc_info_end:
            return aliases;
        // A truncated reply or an unknown item gives nullopt, and planDeferral then defers no
        // column of the statement.
        default: // truncated or unknown: nothing to rely on
            return std::nullopt;
        }
    }
    // Running off the end of the buffer without isc_info_end also gives nullopt.
    return std::nullopt;
}

// A call handed to the connection's own thread. Guarded by its worker's mutex, except `work`.
struct Job
{
    // Run by the worker with the mutex released; the other fields are read and written under it.
    std::function<void()> work;
    bool done = false;
    std::exception_ptr failure;
    SlowCall* notice = nullptr; // told when done, while the waiting thread runs its handler
    bool abandoned = false;     // nobody waits for it any more: `cleanup` runs once it is done
    std::function<void()> cleanup;
};

// The connection's own thread: runs the calls handed to it, one after the other.
class Worker
{
public:
    ~Worker() { stop(); }

    // loop returns only once the queue is empty, so jobs already posted still run before the join.
    void stop()
    {
        {
            const std::lock_guard lock(mutex);
            quit = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }
    // With `mutex` held.
    void post(std::shared_ptr<Job> job)
    {
        // The thread is started lazily by the first post, which is why post needs the mutex held.
        if (!thread.joinable())
            thread = std::thread([this] { loop(); });
        queue.push_back(std::move(job));
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed; // a job posted or done

private:
    void loop()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // Wakes for quit or a job; with quit set it still drains the queue first.
            changed.wait(lock, [this] { return quit || !queue.empty(); });
            if (queue.empty())
                return;
            const std::shared_ptr<Job> job = std::move(queue.front());
            queue.pop_front();
            // Unlocked while the job runs, so other threads can post and waiters can check `done`.
            lock.unlock();
            try {
                job->work();
            } catch (...) {
                job->failure = std::current_exception();
            }
            lock.lock();
            // `done` is set under the mutex and announced with notify_all below, which is what
            // wait's predicate watches.
            job->done = true;
            // Queued to the notice's thread with the notice as context, so markFinished runs in
            // the waiting thread's event loop; wait clears job->notice under this same mutex
            // before the notice goes out of scope.
            if (job->notice)
                QMetaObject::invokeMethod(
                    job->notice, [notice = job->notice] { notice->markFinished(); }, Qt::QueuedConnection);
            // Cleanup runs with the mutex released, because it calls into the client library
            // (letGo for an attachment).
            if (job->abandoned && job->cleanup) {
                lock.unlock();
                job->cleanup();
                lock.lock();
            }
            changed.notify_all();
        }
    }

    std::deque<std::shared_ptr<Job>> queue;
    bool quit = false;
    std::thread thread;
};

// An attachment being made on the connection's own thread.
struct PendingAttach
{
    std::shared_ptr<Job> job;
    // Shared between the job and the pending record, so the handle stays reachable by whichever
    // side still needs it; written under the worker's mutex.
    std::shared_ptr<IAttachment*> attachment; // set by the job
    QString database;
};

void letGo(IAttachment* attachment)
{
    // detach uses a non-throwing status; only when it fails is the handle released directly.
    CheckStatusWrapper status(master()->getStatus());
    attachment->detach(&status);
    if (status.getState() & IStatus::STATE_ERRORS)
        attachment->release();
    status.dispose();
}

Error busyError()
{
    return Error(QStringLiteral("The database is still busy with an earlier request."));
}

Error noAnswerError()
{
    return Error(QStringLiteral("The database server did not answer."), -902, {isc_network_error});
}

// Rows of a select whose caller waits in an event loop: held back while the caller's thread may be
// using what the sink fills, and handed over once the call is over.
class HeldRows : public RowSink
{
public:
    // `holding` is read under the same mutex that wait holds while it sets it.
    HeldRows(RowSink& target, std::mutex& mutex, const bool& holding)
        : m_target(target), m_mutex(mutex), m_holding(holding)
    {
    }

    Layout begin(const QVector<Column>& columns) override
    {
        const std::lock_guard lock(m_mutex);
        // Not holding: the target is begun at once and told so through m_begun.
        if (!m_holding) {
            m_begun = true;
            return m_target.begin(columns);
        }
        // Holding: the columns are remembered and every column is asked for in its own order, so
        // handOver can lay the rows out later.
        m_columns = columns;
        Layout every;
        every.width = int(columns.size());
        for (int i = 0; i < every.width; ++i)
            every.places.append(i);
        return every;
    }
    void row(Row&& values) override
    {
        const std::lock_guard lock(m_mutex);
        // A row goes straight to the target only if it has begun, is not holding and nothing is
        // held yet, so rows keep their order.
        if (m_begun && !m_holding && m_held.empty())
            m_target.row(std::move(values));
        else
            m_held.push_back(std::move(values));
    }
    // On the caller's thread once the call is over.
    void handOver()
    {
        if (!m_begun && !m_columns) {
            return; // the call failed before its columns were known
        }
        // The target began before holding started, so the held rows are already in its layout.
        if (m_begun) {
            for (Row& r : m_held)
                m_target.row(std::move(r));
        } else {
            // Held from the start: in the columns' own order, put in the places the sink wants now.
            const Layout layout = m_target.begin(*m_columns);
            for (Row& r : m_held) {
                Row placed(layout.width);
                // A negative place means the sink does not want that column. With places {2, -1,
                // 0} and width 3: column 0 goes to place 2, column 1 is dropped, column 2 goes to
                // place 0.
                for (int i = 0; i < r.size() && i < layout.places.size(); ++i)
                    if (layout.places[i] >= 0)
                        placed[layout.places[i]] = std::move(r[i]);
                m_target.row(std::move(placed));
            }
        }
        m_held.clear();
    }

private:
    RowSink& m_target;
    std::mutex& m_mutex;
    const bool& m_holding;
    bool m_begun = false;
    std::optional<QVector<Column>> m_columns;
    std::vector<Row> m_held;
};

} // namespace

struct Connection::Impl
{
    struct Entry
    {
        QString sql;
        Prepared prepared;
    };

    // One dispatcher per connection, released in ~Impl after the worker has stopped.
    IProvider* provider = master()->getDispatcher();
    IAttachment* attachment = nullptr;
    QString database;
    // std::list iterators survive splice and erasure of other entries, so the iterators in bySql
    // stay valid.
    std::list<Entry> statements; // most recently used first
    QHash<QString, std::list<Entry>::iterator> bySql;
    int statementLimit = kDefaultStatementLimit;
    // Cleared with the statements and whenever a DDL statement is prepared or executed.
    QHash<QString, TableKey> tableKeys;
    ITransaction* sharedRead = nullptr;
    // Number of live SharedReads objects; the transaction itself is started lazily by reading.
    std::atomic<int> sharedReadHolders = 0;
    // Counted by select, readBlob, execute and executeTogether; executeMany and nextValue leave it
    // alone.
    qint64 statementsRun = 0;
    std::vector<unsigned char> readTpb = transactionBlock(true);
    std::vector<unsigned char> writeTpb = transactionBlock(false);
    std::function<void()> lostHandler;

    Worker worker;
    SlowCallHandler slowHandler;
    std::chrono::milliseconds patience = kDefaultPatience;
    std::thread::id owner;
    bool inCall = false;  // a call of the owner's thread is under way
    bool holding = false; // the owner's thread runs events meanwhile: rows are held (guarded by the mutex)
    std::optional<PendingAttach> ahead;

    ~Impl()
    {
        worker.stop(); // an attachment given up on finishes first
        provider->release();
    }

    // Only the thread that installed the slow-call handler hands its calls to the worker; any
    // other thread runs them directly.
    bool watching() const { return slowHandler && std::this_thread::get_id() == owner; }

    void cancel(int kind)
    {
        if (!attachment)
            return;
        CheckStatusWrapper status(master()->getStatus());
        attachment->cancelOperation(&status, kind); // nothing left to cancel is no failure here
        status.dispose();
    }

    // Waits for a job posted to the worker: on the owner's thread as setSlowCallHandler says, elsewhere
    // until it is done. `abandon` (under the mutex) gives it up instead of cancelling it: the job can
    // finish on its own. Throws the job's failure.
    void wait(const std::shared_ptr<Job>& job, const std::function<void()>& abandon = {})
    {
        std::unique_lock lock(worker.mutex);
        const auto done = [&] { return job->done; };
        // A thread that is not watching simply blocks until the job is done.
        if (!watching()) {
            worker.changed.wait(lock, done);
        } else if (!worker.changed.wait_for(lock, patience, done)) {
            // The notice's stop action cancels the running operation, except for a job that can be
            // abandoned (an attach), which is never cancelled.
            SlowCall notice([this, giveUp = !abandon] {
                if (giveUp)
                    cancel(fb_cancel_raise);
            });
            job->notice = &notice;
            // From here HeldRows buffers rows, because the handler runs events on this thread that
            // may use whatever the sink fills.
            holding = true;
            const SlowCallHandler handler = slowHandler;
            lock.unlock();
            try {
                // Runs with the mutex released; whenever it returns or throws, the wait goes on
                // below.
                handler(notice);
            } catch (...) {
                // a handler that fails stops waiting
            }
            lock.lock();
            // Cleared before the notice goes out of scope, so the worker does not queue a call to
            // it afterwards.
            job->notice = nullptr;
            if (!job->done) {
                // Marked abandoned, so the worker runs the job's cleanup when it ends; the caller
                // gets noAnswerError at once.
                if (abandon) {
                    job->abandoned = true;
                    abandon();
                    throw noAnswerError();
                }
                lock.unlock();
                // A cancel is sent here only when the notice was not already stopped.
                if (!notice.isStopped())
                    cancel(fb_cancel_raise);
                lock.lock();
                // After kCancelGrace the operation is aborted, and the wait then has no limit: the
                // job's work refers to this caller's stack frame, so it must not be left running.
                if (!worker.changed.wait_for(lock, kCancelGrace, done)) {
                    lock.unlock();
                    cancel(fb_cancel_abort); // the server does not answer the cancel either
                    lock.lock();
                    worker.changed.wait(lock, done);
                }
            }
        }
        // The worker's exception is rethrown on the caller's thread.
        if (job->failure)
            std::rethrow_exception(job->failure);
    }

    // Runs `work` as setSlowCallHandler says, and returns what it returns.
    template <typename Work> auto watched(Work&& work)
    {
        using Result = std::invoke_result_t<Work&>;
        if (!watching())
            return work();
        // A second call from the event loop that a wait runs is refused rather than queued behind
        // the first.
        if (inCall)
            throw busyError(); // asked from the event loop of a wait
        inCall = true;
        // Over resets inCall on every exit, including the throws of wait.
        struct Over
        {
            bool& inCall;
            ~Over() { inCall = false; }
        } over{inCall};
        std::optional<Result> result;
        auto job = std::make_shared<Job>();
        // std::optional, so a Result without a default constructor works; the worker fills it.
        job->work = [&] { result.emplace(work()); };
        {
            const std::lock_guard lock(worker.mutex);
            // Rows pass straight to the sink until the wait runs out of patience.
            holding = false;
            worker.post(job);
        }
        wait(job);
        // Reached only when the job ended without failure, so result holds a value.
        return std::move(*result);
    }

    // `guarded` for an operation on the attachment: a broken link is reported to the lost handler.
    template <typename Work> auto onAttachment(Work&& work)
    {
        try {
            // guarded runs inside the job, so the client library's exception becomes fb::Error on
            // the worker and reaches the caller through the exception_ptr.
            return watched([&] { return guarded(work); });
        } catch (const Error& e) {
            // The lost handler runs on the calling thread after the wait, before the error is
            // passed on.
            if (e.kind() == ErrorKind::ConnectionLost && lostHandler)
                lostHandler();
            throw;
        }
    }

    void releaseStatements()
    {
        // Table keys are cleared too, because they are read through these statements.
        for (Entry& e : statements)
            e.prepared.release();
        statements.clear();
        bySql.clear();
        tableKeys.clear();
    }

    void endSharedRead(bool commit)
    {
        if (!sharedRead)
            return;
        CheckStatusWrapper status(master()->getStatus());
        if (commit)
            sharedRead->commit(&status);
        else
            sharedRead->rollback(&status);
        if (status.getState() & IStatus::STATE_ERRORS)
            sharedRead->release(); // a lost connection: only the handle is left to let go
        status.dispose();
        sharedRead = nullptr;
    }

    ITransaction* begin(ThrowStatusWrapper& st, bool readOnly)
    {
        const auto& tpb = readOnly ? readTpb : writeTpb;
        // The transaction parameter blocks are built once per Impl and reused for every
        // transaction.
        return attachment->startTransaction(&st, unsigned(tpb.size()), tpb.data());
    }

    void requireAttached() const
    {
        if (!attachment)
            throw Error(QStringLiteral("The database connection is closed"));
    }

    // Lets go of the least recently used statements beyond the limit; the most recent one, in hand, and
    // those in use stay.
    void trimStatements()
    {
        // Walks from the least recently used end toward the front and never erases the front
        // entry. With limit 2 and [A, B, C pinned, D], D and then B go, leaving [A, C].
        auto it = statements.end();
        while (int(statements.size()) > statementLimit && it != statements.begin()) {
            --it;
            if (it == statements.begin())
                break;
            if (it->prepared.pins > 0)
                continue;
            it->prepared.release();
            bySql.remove(it->sql);
            it = statements.erase(it);
        }
    }

    Prepared& prepare(ThrowStatusWrapper& st, ITransaction* tra, const QString& sql)
    {
        auto found = bySql.find(sql);
        if (found != bySql.end()) {
            // A cache hit moves to the front, so the least recently used statements stay at the
            // back.
            statements.splice(statements.begin(), statements, *found);
            return statements.front().prepared;
        }
        // toPositional turns named parameters into positional ones and lists their names in order.
        const PositionalSql positional = toPositional(sql);
        Prepared p;
        p.names = positional.names;
        const QByteArray text = encodeWin1252(positional.sql);
        p.statement = attachment->prepare(&st, tra, 0, text.constData(), kDialect,
                                          IStatement::PREPARE_PREFETCH_METADATA);
        try {
            p.type = p.statement->getType(&st);
            p.inMeta = p.statement->getInputMetadata(&st);
            p.outMeta = p.statement->getOutputMetadata(&st);
            p.in = describe(st, p.inMeta);
            p.out = describe(st, p.outMeta);
            p.inBuffer.resize(p.inMeta->getMessageLength(&st));
            p.outBuffer.resize(p.outMeta->getMessageLength(&st));
            for (unsigned i = 0; i < p.out.size(); ++i) {
                Column c;
                // The names are read as Latin-1 after trimming, and the column type comes from the
                // described SQL type and scale.
                c.name = QString::fromLatin1(toBytes(p.outMeta->getAlias(&st, i)));
                c.field = QString::fromLatin1(toBytes(p.outMeta->getField(&st, i)));
                c.relation = QString::fromLatin1(toBytes(p.outMeta->getRelation(&st, i)));
                c.type = columnTypeOf(p.out[i].type, p.out[i].scale, p.out[i].subType);
                c.length = int(p.out[i].length);
                c.nullable = p.outMeta->isNullable(&st, i);
                p.columns.append(c);
            }
        } catch (...) {
            // A statement that fails while being described is released before the failure goes on.
            p.release();
            throw;
        }
        // Each positional parameter must have exactly one name, since bind looks values up by
        // p.names[i].
        if (p.names.size() != int(p.in.size())) {
            p.release();
            throw Error(QStringLiteral("The statement has %1 parameters but names %2")
                            .arg(p.in.size())
                            .arg(p.names.size()));
        }
        // Schema changes make earlier descriptions stale; they are not worth keeping anyway.
        const QString key = p.type == isc_info_sql_stmt_ddl ? QStringLiteral("\x01ddl") : sql;
        // The earlier DDL entry is forgotten before the new one is stored under the same key, so
        // at most one is kept.
        if (p.type == isc_info_sql_stmt_ddl)
            forgetDdl();
        statements.push_front(Entry{key, std::move(p)});
        bySql.insert(key, statements.begin());
        // Trimmed after the push, so the new statement at the front always survives.
        trimStatements();
        return statements.front().prepared;
    }

    void forgetDdl()
    {
        auto it = bySql.find(QStringLiteral("\x01ddl"));
        if (it != bySql.end()) {
            (*it)->prepared.release();
            statements.erase(*it);
            bySql.erase(it);
        }
        // Table keys are cleared even when no DDL entry was cached.
        tableKeys.clear();
    }

    void writeBlob(ThrowStatusWrapper& st, ITransaction* tra, const QByteArray& bytes, ISC_QUAD* id)
    {
        // The blob is created inside the given transaction, and the server's id is written to `id`
        // for the message. 70000 bytes go in segments of 32768, 32768 and 4464.
        IBlob* blob = attachment->createBlob(&st, tra, id, 0, nullptr);
        try {
            for (qsizetype pos = 0; pos < bytes.size(); pos += kBlobChunk) {
                const auto len = unsigned(std::min<qsizetype>(kBlobChunk, bytes.size() - pos));
                blob->putSegment(&st, len, bytes.constData() + pos);
            }
            blob->close(&st);
        } catch (...) {
            // A blob that fails while being written is released, then the failure goes on.
            blob->release();
            throw;
        }
    }

    QByteArray readBlob(ThrowStatusWrapper& st, ITransaction* tra, ISC_QUAD* id)
    {
        IBlob* blob = attachment->openBlob(&st, tra, id, 0, nullptr);
        QByteArray bytes;
        try {
            char chunk[kBlobChunk];
            for (;;) {
                unsigned got = 0;
                // Every call that does not report RESULT_NO_DATA appends what it got, so a segment
                // split over several calls is joined.
                const int rc = blob->getSegment(&st, sizeof chunk, chunk, &got);
                if (rc == IStatus::RESULT_NO_DATA)
                    break;
                bytes.append(chunk, got);
            }
            blob->close(&st);
        } catch (...) {
            blob->release();
            throw;
        }
        return bytes;
    }
    // Fills the input message. A text longer than the server described is sent whole through a wider
    // description, so that the server itself reports the truncation.
    IMessageMetadata* bind(ThrowStatusWrapper& st, ITransaction* tra, Prepared& p, const Params& params,
                           std::vector<unsigned char>& buffer)
    {
        std::vector<QByteArray> texts(p.in.size());
        std::vector<QVariant> values(p.in.size());
        bool widen = false;
        for (unsigned i = 0; i < p.in.size(); ++i) {
            // Values are looked up by name; a missing name throws, while a null QVariant is sent
            // as SQL NULL.
            const auto value = params.value(p.names[int(i)]);
            if (!value)
                throw Error(QStringLiteral("No value was given for the parameter :%1").arg(p.names[int(i)]));
            values[i] = *value;
            // A BlobRef must be read with readBlob before it can be sent back.
            if (isBlobRef(values[i]))
                throw Error(QStringLiteral("The parameter :%1 was given a blob that has not been read")
                                .arg(p.names[int(i)]));
            const Field& f = p.in[i];
            if (!values[i].isNull() && (f.type == SQL_VARYING || f.type == SQL_TEXT)) {
                // A QByteArray is sent byte for byte; any other value is encoded as WIN1252 text.
                texts[i] = values[i].typeId() == QMetaType::QByteArray ? values[i].toByteArray()
                                                                       : encodeWin1252(values[i].toString());
                // A VARCHAR(10) parameter given 12 bytes sets `widen`, and below its length is set
                // to 12 in a new description.
                widen = widen || unsigned(texts[i].size()) > f.length;
            }
        }

        IMessageMetadata* meta = p.inMeta;
        std::vector<Field> wide;
        const std::vector<Field>* fields = &p.in;
        if (widen) {
            IMetadataBuilder* b = p.inMeta->getBuilder(&st);
            for (unsigned i = 0; i < p.in.size(); ++i)
                if (unsigned(texts[i].size()) > p.in[i].length)
                    b->setLength(&st, i, unsigned(texts[i].size()));
            // The widened description is released by the caller (run or fetchRows) when it differs
            // from p.inMeta.
            meta = b->getMetadata(&st);
            b->release();
            wide = describe(st, meta);
            fields = &wide;
        }
        // Zero-filled and sized for whichever description is used, plain or widened.
        buffer.assign(meta->getMessageLength(&st), 0);
        unsigned char* msg = buffer.data();

        for (unsigned i = 0; i < fields->size(); ++i) {
            const Field& f = (*fields)[i];
            const QVariant& v = values[i];
            auto* nullFlag = reinterpret_cast<short*>(msg + f.nullOffset);
            unsigned char* at = msg + f.offset;
            *nullFlag = v.isNull() ? -1 : 0;
            if (v.isNull())
                continue;
            switch (f.type) {
            case SQL_VARYING: {
                const QByteArray& t = texts[i];
                // VARCHAR: a two-byte length, then the bytes.
                storeAs(at, static_cast<ISC_USHORT>(t.size()));
                std::memcpy(at + sizeof(ISC_USHORT), t.constData(), size_t(t.size()));
                break;
            }
            case SQL_TEXT:
                // CHAR: the whole declared length is filled with blanks first, then the text is
                // copied over it.
                std::memset(at, ' ', f.length);
                std::memcpy(at, texts[i].constData(), size_t(texts[i].size()));
                break;
            case SQL_SHORT:
                storeAs(at, static_cast<short>(scaledToInteger(v, f.scale)));
                break;
            case SQL_LONG: {
                const qint64 wideN = scaledToInteger(v, f.scale);
                // Range-checked against 32 bits before the cast, so a value that would wrap throws
                // instead.
                if (wideN < INT32_MIN || wideN > INT32_MAX)
                    throw Error(QStringLiteral("The number %1 is too large").arg(wideN));
                storeAs(at, static_cast<ISC_LONG>(wideN));
                break;
            }
            case SQL_INT64:
                storeAs<ISC_INT64>(at, scaledToInteger(v, f.scale));
                break;
            case SQL_FLOAT:
                storeAs(at, static_cast<float>(v.toDouble()));
                break;
            case SQL_DOUBLE:
            case SQL_D_FLOAT:
                storeAs(at, v.toDouble());
                break;
            case SQL_BOOLEAN:
                *at = v.toBool() ? 1 : 0;
                break;
            case SQL_TYPE_DATE: {
                // A QDateTime value gives its date; any other value goes through toDate.
                const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
                if (!d.isValid())
                    throw Error(QStringLiteral("\"%1\" is not a valid date").arg(v.toString()));
                storeAs<ISC_DATE>(at, toServerDate(d));
                break;
            }
            case SQL_TYPE_TIME: {
                const QTime t = v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime();
                if (!t.isValid())
                    throw Error(QStringLiteral("\"%1\" is not a valid time").arg(v.toString()));
                storeAs<ISC_TIME>(at, toServerTime(t));
                break;
            }
            case SQL_TIMESTAMP: {
                const QDateTime dt = v.toDateTime();
                if (!dt.isValid())
                    throw Error(QStringLiteral("\"%1\" is not a valid moment").arg(v.toString()));
                storeAs(at, ISC_TIMESTAMP{toServerDate(dt.date()), toServerTime(dt.time())});
                break;
            }
            case SQL_BLOB: {
                const QByteArray bytes =
                    v.typeId() == QMetaType::QByteArray ? v.toByteArray() : encodeWin1252(v.toString());
                ISC_QUAD id{};
                // A blob parameter is written as a new blob in the same transaction, and its id
                // goes into the message.
                writeBlob(st, tra, bytes, &id);
                storeAs(at, id);
                break;
            }
            default:
                throw Error(
                    QStringLiteral("Parameter :%1 has a type this program cannot send").arg(p.names[int(i)]));
            }
        }
        return meta;
    }

    QVariant readValue(ThrowStatusWrapper& st, ITransaction* tra, const Field& f, unsigned char* msg)
    {
        // A nonzero null indicator gives an empty QVariant.
        if (*reinterpret_cast<short*>(msg + f.nullOffset))
            return {};
        unsigned char* at = msg + f.offset;
        // Scale 0 gives a qint64; otherwise a double: 12345 with scale -2 becomes 123.45.
        auto scaled = [&](qint64 n) -> QVariant {
            if (f.scale == 0)
                return QVariant::fromValue<qint64>(n);
            return double(n) * std::pow(10.0, f.scale);
        };
        switch (f.type) {
        case SQL_VARYING: {
            const auto len = loadAs<ISC_USHORT>(at);
            return decodeWin1252(reinterpret_cast<const char*>(at + sizeof len), len);
        }
        case SQL_TEXT: {
            qsizetype len = f.length;
            // CHAR values come blank-padded; trailing blanks are stripped, so 'AB  ' reads as AB.
            while (len > 0 && at[len - 1] == ' ')
                --len;
            return decodeWin1252(reinterpret_cast<const char*>(at), len);
        }
        case SQL_SHORT:
            return scaled(loadAs<short>(at));
        case SQL_LONG:
            return scaled(loadAs<ISC_LONG>(at));
        case SQL_INT64:
            return scaled(loadAs<ISC_INT64>(at));
        case SQL_FLOAT:
            return double(loadAs<float>(at));
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return loadAs<double>(at);
        case SQL_BOOLEAN:
            return bool(*at);
        case SQL_TYPE_DATE:
            return fromServerDate(loadAs<ISC_DATE>(at));
        case SQL_TYPE_TIME:
            return fromServerTime(loadAs<ISC_TIME>(at));
        case SQL_TIMESTAMP: {
            const auto ts = loadAs<ISC_TIMESTAMP>(at);
            return QDateTime(fromServerDate(ts.timestamp_date), fromServerTime(ts.timestamp_time));
        }
        case SQL_BLOB: {
            auto id = loadAs<ISC_QUAD>(at);
            // Read whole in the same transaction; subtype 1 is decoded as text, every other
            // subtype is returned as bytes.
            const QByteArray bytes = readBlob(st, tra, &id);
            if (f.subType == 1)
                return decodeWin1252(bytes);
            return bytes;
        }
        default:
            throw Error(QStringLiteral("The server sent a value of a type this program cannot read (%1)")
                            .arg(f.type));
        }
    }

    // Binds and executes a statement that returns no rows.
    void run(ThrowStatusWrapper& st, ITransaction* tra, Prepared& p, const Params& params,
             std::vector<unsigned char>& input)
    {
        // bind may return a widened description; ReleaseWidened lets it go on every exit, keeping
        // the statement's own.
        IMessageMetadata* inMeta = bind(st, tra, p, params, input);
        struct ReleaseWidened
        {
            IMessageMetadata* meta;
            IMessageMetadata* original;
            ~ReleaseWidened()
            {
                if (meta != original)
                    meta->release();
            }
        } release{inMeta, p.inMeta};
        p.statement->execute(&st, tra, inMeta, input.data(), p.outMeta, p.outBuffer.data());
    }

    template <typename Work> auto inTransaction(ThrowStatusWrapper& st, bool readOnly, Work&& work)
    {
        // Commits when `work` returns. On any exception it rolls back through a non-throwing
        // status, releases the handle if the rollback fails, and rethrows the original error.
        ITransaction* tra = begin(st, readOnly);
        try {
            auto result = work(tra);
            tra->commit(&st);
            return result;
        } catch (...) {
            CheckStatusWrapper rollbackStatus(master()->getStatus());
            tra->rollback(&rollbackStatus);
            if (rollbackStatus.getState() & IStatus::STATE_ERRORS)
                tra->release();
            rollbackStatus.dispose();
            throw;
        }
    }

    // Runs `work` with the shared read transaction while one is held, else with a read-only transaction
    // of its own, committed at the end.
    template <typename Work> auto reading(ThrowStatusWrapper& st, Work&& work)
    {
        // While a SharedReads object lives, the first read starts one read-only transaction and
        // later reads reuse it until it is ended.
        if (sharedReadHolders > 0) {
            if (!sharedRead)
                sharedRead = begin(st, true);
            return work(sharedRead);
        }
        return inTransaction(st, true, std::forward<Work>(work));
    }

    // Opens a cursor on a prepared select and hands every fetched message to `onRow`.
    template <typename OnRow>
    void fetchRows(ThrowStatusWrapper& st, ITransaction* tra, Prepared& p, const Params& params,
                   OnRow&& onRow)
    {
        std::vector<unsigned char> input;
        // A widened input description is released right after the cursor opens, on the normal path
        // and the failing one.
        IMessageMetadata* inMeta = bind(st, tra, p, params, input);
        IResultSet* cursor = nullptr;
        try {
            cursor = p.statement->openCursor(&st, tra, inMeta, input.data(), p.outMeta, 0);
            if (inMeta != p.inMeta)
                inMeta->release();
            inMeta = nullptr;
            unsigned char* msg = p.outBuffer.data();
            // One output buffer serves every fetch, so onRow must take its values out before the
            // next row overwrites them.
            while (cursor->fetchNext(&st, msg) == IStatus::RESULT_OK)
                onRow(msg);
            cursor->close(&st);
        } catch (...) {
            if (inMeta && inMeta != p.inMeta)
                inMeta->release();
            // A cursor that failed is released instead of closed.
            if (cursor)
                cursor->release();
            throw;
        }
    }

    TableKey tableKey(ThrowStatusWrapper& st, ITransaction* tra, const QString& relation)
    {
        // The cache also keeps a table without a primary key (fields empty), so it is asked for
        // only once.
        auto it = tableKeys.constFind(relation);
        if (it != tableKeys.constEnd())
            return *it;
        Prepared& p =
            prepare(st, tra,
                    QStringLiteral("select R.RDB$RELATION_ID, trim(S.RDB$FIELD_NAME) from RDB$RELATIONS R "
                                   "left join RDB$RELATION_CONSTRAINTS C on C.RDB$RELATION_NAME = "
                                   "R.RDB$RELATION_NAME and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
                                   "left join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                                   "where R.RDB$RELATION_NAME = :RELATION_NAME "
                                   "order by S.RDB$FIELD_POSITION"));
        // Held pinned while its rows are read, so the statement cache cannot let it go.
        const Pin pin(p);
        TableKey key;
        fetchRows(st, tra, p, Params{{QStringLiteral("RELATION_NAME"), relation}}, [&](unsigned char* msg) {
            // The left joins give a table without a primary key one row with a null field, so
            // relationId is set and fields stays empty; an unknown table gives no row and
            // relationId 0.
            key.relationId = unsigned(readValue(st, tra, p.out[0], msg).toLongLong());
            const QVariant field = readValue(st, tra, p.out[1], msg);
            if (!field.isNull())
                key.fields.append(field.toString());
        });
        tableKeys.insert(relation, key);
        return key;
    }

    // Which blob columns of a select can be left on the server: those of a table that the statement
    // reads once (its plan names it once), whose whole primary key is among the select's columns from
    // that same use of the table.
    void planDeferral(ThrowStatusWrapper& st, ITransaction* tra, Prepared& p)
    {
        // Planned once per prepared statement; the result is kept with it in the cache.
        if (p.deferralPlanned)
            return;
        p.deferrals.assign(p.out.size(), Deferral{});
        bool anyBlob = false;
        for (const Field& f : p.out)
            anyBlob = anyBlob || f.type == SQL_BLOB;
        if (anyBlob) {
            const std::optional<QStringList> described =
                relationAliases(st, p.statement, unsigned(p.out.size()));
            const QStringList aliases = described.value_or(QStringList());
            const char* planText = p.statement->getPlan(&st, false);
            const QString plan = QString::fromLatin1(planText ? planText : "");
            for (unsigned i = 0; i < p.out.size(); ++i) {
                const Column& c = p.columns[int(i)];
                const QString alias = aliases.value(int(i));
                // Skipped when the server did not describe aliases, the column is no blob, it is
                // an expression with no table or field, or its alias (or table name) is not named
                // exactly once in the plan.
                if (!described || p.out[i].type != SQL_BLOB || c.relation.isEmpty() || c.field.isEmpty() ||
                    timesNamed(plan, alias.isEmpty() ? c.relation : alias) != 1)
                    continue;
                const TableKey table = tableKey(st, tra, c.relation);
                std::vector<unsigned> keyColumns;
                for (const QString& key : table.fields) {
                    for (unsigned j = 0; j < p.out.size(); ++j) {
                        const Column& k = p.columns[int(j)];
                        // A key column must come from the same table under the same alias and must
                        // not itself be a blob.
                        if (k.relation == c.relation && k.field == key && aliases[int(j)] == alias &&
                            p.out[j].type != SQL_BLOB) {
                            keyColumns.push_back(j);
                            break;
                        }
                    }
                }
                // Deferred only when every primary key field was found among the select's columns.
                if (table.fields.isEmpty() || keyColumns.size() != size_t(table.fields.size()))
                    continue;
                auto source = std::make_shared<BlobSource>();
                source->relation = c.relation;
                source->field = c.field;
                source->keyFields = table.fields;
                source->text = p.out[i].subType == 1;
                QStringList where;
                for (int k = 0; k < table.fields.size(); ++k)
                    where.append(QStringLiteral("%1 = :K%2").arg(quotedIdentifier(table.fields[k])).arg(k));
                source->readSql = QStringLiteral("select %1 from %2 where %3")
                                      .arg(quotedIdentifier(c.field), quotedIdentifier(c.relation),
                                           where.join(QStringLiteral(" and ")));
                p.deferrals[i] = Deferral{std::move(source), std::move(keyColumns), table.relationId};
            }
        }
        p.deferralPlanned = true;
    }

    QVariant blobRef(ThrowStatusWrapper& st, ITransaction* tra, const Prepared& p, unsigned column,
                     unsigned char* msg)
    {
        const Field& f = p.out[column];
        if (*reinterpret_cast<short*>(msg + f.nullOffset))
            return {};
        const Deferral& deferral = p.deferrals[column];
        const auto id = loadAs<ISC_QUAD>(msg + f.offset);
        // The low 16 bits of the id's high word are compared with the table number read from the
        // system tables.
        if ((unsigned(id.gds_quad_high) & 0xFFFFu) != deferral.relationId)
            return readValue(st, tra, f, msg); // kept elsewhere than the key says (a union's other table)
        QVariantList key;
        key.reserve(qsizetype(deferral.keyColumns.size()));
        for (unsigned k : deferral.keyColumns)
            key.append(readValue(st, tra, p.out[k], msg));
        // The whole 8-byte id is kept as a quint64, so readBlob can tell whether the row still
        // holds the same blob.
        return QVariant::fromValue(BlobRef(deferral.source, loadAs<quint64>(msg + f.offset), std::move(key)));
    }
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    // detach is noexcept, so destruction never throws, even while an attach is still pending.
    detach();
}

void Connection::attach(const QString& database, const Login& login)
{
    // Attaching goes through the worker as well, so the slow-call handler and its waiting apply to
    // it.
    attachAhead(database, login);
    finishAttach();
}

void Connection::attachAhead(const QString& database, const Login& login)
{
    // Refused during a call, as in watched.
    if (d->inCall)
        throw busyError();
    // An earlier pending attach is settled first, and its failure ignored, so only one is ever
    // pending.
    if (d->ahead) {
        try {
            finishAttach();
        } catch (const Error&) {
        }
    }
    if (d->attachment)
        detach();
    const auto dpb = loginBlock(login, 0, false);
    auto attachment = std::make_shared<IAttachment*>(nullptr);
    auto job = std::make_shared<Job>();
    // The job captures copies and the worker's mutex, not the Connection, so it can keep running
    // after a wait has given up on it.
    job->work = [provider = d->provider, name = database.toLocal8Bit(), dpb, attachment,
                 &mutex = d->worker.mutex] {
        IAttachment* made = guarded([&](ThrowStatusWrapper& st) {
            return provider->attachDatabase(&st, name.constData(), unsigned(dpb.size()), dpb.data());
        });
        // Written under the mutex, because finishAttach reads it after waiting on the same mutex.
        const std::lock_guard lock(mutex);
        *attachment = made;
    };
    // Runs only for an abandoned job, letting go of an attachment that nobody took.
    job->cleanup = [attachment] {
        if (*attachment)
            letGo(*attachment);
    };
    {
        const std::lock_guard lock(d->worker.mutex);
        d->worker.post(job);
    }
    d->ahead = PendingAttach{job, attachment, database};
}

void Connection::finishAttach()
{
    if (!d->ahead)
        return;
    if (d->inCall)
        throw busyError();
    // The pending record is taken out before waiting, so a failure leaves no attach pending.
    const PendingAttach pending = std::move(*d->ahead);
    d->ahead.reset();
    d->inCall = true;
    struct Over
    {
        bool& inCall;
        ~Over() { inCall = false; }
    } over{d->inCall};
    // An empty abandon action: a slow attach is given up rather than cancelled, and the caller
    // gets noAnswerError.
    d->wait(pending.job, [] {});
    // Reached only when the job finished without failure.
    d->attachment = *pending.attachment;
    d->database = pending.database;
}

bool Connection::hasAttachAhead() const
{
    return d->ahead.has_value();
}

bool Connection::isAttaching() const
{
    if (!d->ahead)
        return false;
    const std::lock_guard lock(d->worker.mutex);
    // `done` is read under the mutex the worker writes it under.
    return !d->ahead->job->done;
}

void Connection::detach() noexcept
{
    // A pending attach is settled first, ignoring its failure, so its attachment is detached below
    // as well.
    if (d->ahead) {
        try {
            finishAttach();
        } catch (...) {
        }
    }
    if (!d->attachment || d->inCall)
        return; // asked while a call still uses it: it goes with the next detach
    try {
        // The shared read is rolled back and the statements released before the detach; all of it
        // goes through watched like any other call.
        d->watched([&] {
            d->endSharedRead(false);
            d->releaseStatements();
            return guarded([&](ThrowStatusWrapper& st) {
                d->attachment->detach(&st);
                return 0;
            });
        });
    } catch (...) {
        // A lost connection cannot be detached cleanly; the handle is released below either way.
        d->attachment->release();
    }
    // The pointer is cleared on both paths, so isAttached is false afterwards.
    d->attachment = nullptr;
}

bool Connection::isAttached() const
{
    return d->attachment != nullptr;
}

QString Connection::database() const
{
    return d->database;
}

QString Connection::databaseIdentity()
{
    d->requireAttached();
    return d->onAttachment([&](ThrowStatusWrapper& st) {
        // Asks for the database id and the creation date.
        const unsigned char items[] = {isc_info_db_id, isc_info_creation_date, isc_info_end};
        unsigned char buffer[1024] = {};
        d->attachment->getInfo(&st, sizeof items, items, sizeof buffer, buffer);
        QString file;
        QByteArray created;
        // Each item is a tag byte, a two-byte length and the data.
        for (const unsigned char* p = buffer; p + 3 <= buffer + sizeof buffer && *p != isc_info_end;) {
            const unsigned char item = *p++;
            const auto length = unsigned(isc_portable_integer(p, 2));
            p += 2;
            if (p + length > buffer + sizeof buffer)
                break;
            // The db_id data starts with a count byte, then strings each prefixed by their length;
            // p[1] is the first string's length and p + 2 its start.
            if (item == isc_info_db_id && length > 1 && unsigned(p[1]) + 2 <= length)
                file = decodeWin1252(reinterpret_cast<const char*>(p + 2), p[1]); // the first of its names
            else if (item == isc_info_creation_date)
                created = QByteArray(reinterpret_cast<const char*>(p), length);
            else if (item != isc_info_db_id)
                break;
            p += length;
        }
        if (file.isEmpty() || created.isEmpty())
            throw Error(QStringLiteral("The server does not say which database it serves."));
        // The file name, a bar, then the creation date bytes in hex.
        return file + u'|' + QString::fromLatin1(created.toHex());
    });
}

void Connection::setSlowCallHandler(SlowCallHandler handler, std::chrono::milliseconds patience)
{
    d->slowHandler = std::move(handler);
    d->patience = patience;
    // The thread that installs the handler becomes the owner whose calls go to the worker.
    d->owner = std::this_thread::get_id();
}

void Connection::setLostHandler(std::function<void()> handler)
{
    d->lostHandler = std::move(handler);
}

namespace {

// Gathers a select's rows as the server sends them, every column in its place.
class ResultSink : public RowSink
{
public:
    ResultSet result;

    Layout begin(const QVector<Column>& columns) override
    {
        result.columns = columns;
        Layout layout;
        layout.width = int(columns.size());
        for (int i = 0; i < layout.width; ++i)
            layout.places.append(i);
        return layout;
    }
    void row(Row&& values) override { result.rows.append(std::move(values)); }
};

} // namespace

ResultSet Connection::select(const QString& sql, const Params& params, Blobs blobs)
{
    ResultSink sink;
    select(sql, params, sink, blobs);
    return std::move(sink.result);
}

void Connection::select(const QString& sql, const Params& params, RowSink& target, Blobs blobs)
{
    d->requireAttached();
    ++d->statementsRun;
    // Rows are buffered only on the owner's watched path; other threads write straight to the
    // target.
    HeldRows held(target, d->worker.mutex, d->holding);
    RowSink& sink = d->watching() ? static_cast<RowSink&>(held) : target;
    struct HandOver
    {
        HeldRows& held;
        // The hand-over runs only when no exception is in flight; otherwise the held rows are
        // dropped along with `held`.
        ~HandOver() noexcept(false)
        {
            if (std::uncaught_exceptions() == 0)
                held.handOver();
        }
    };
    const HandOver handOver{held};
    d->onAttachment([&](ThrowStatusWrapper& st) {
        return d->reading(st, [&](ITransaction* tra) {
            Prepared& p = d->prepare(st, tra, sql);
            const Pin pin(p);
            const bool deferring = blobs == Blobs::Deferred;
            if (deferring)
                d->planDeferral(st, tra, p);
            const RowSink::Layout layout = sink.begin(p.columns);
            // Pairs of (column, place) for the columns the sink wants; columns without a place, or
            // with a negative one, are never read.
            std::vector<std::pair<unsigned, int>> wanted; // column, place
            for (unsigned i = 0; i < p.out.size(); ++i)
                if (int(i) < layout.places.size() && layout.places[int(i)] >= 0)
                    wanted.emplace_back(i, layout.places[int(i)]);
            d->fetchRows(st, tra, p, params, [&](unsigned char* msg) {
                Row row(layout.width);
                for (const auto& [column, place] : wanted)
                    row[place] = deferring && p.deferrals[column].source
                                     ? d->blobRef(st, tra, p, column, msg)
                                     : d->readValue(st, tra, p.out[column], msg);
                sink.row(std::move(row));
            });
            return 0;
        });
    });
}

QVariant Connection::readBlob(const BlobRef& blob, bool* unchanged)
{
    if (unchanged)
        *unchanged = false;
    const BlobSource* source = blob.source();
    if (!source)
        return {};
    d->requireAttached();
    ++d->statementsRun;
    Params key;
    // Key values are bound as K0, K1, ... in the order of BlobSource::keyFields, matching readSql.
    for (int k = 0; k < blob.key().size(); ++k)
        key.set(QStringLiteral("K%1").arg(k), blob.key()[k]);
    return d->onAttachment([&](ThrowStatusWrapper& st) {
        return d->reading(st, [&](ITransaction* tra) {
            Prepared& p = d->prepare(st, tra, source->readSql);
            const Pin pin(p);
            QVariant value;
            bool found = false;
            d->fetchRows(st, tra, p, key, [&](unsigned char* msg) {
                // Only the first row counts; any further rows are fetched and ignored.
                if (found)
                    return;
                found = true;
                const Field& f = p.out[0];
                const bool null = *reinterpret_cast<short*>(msg + f.nullOffset) != 0;
                if (unchanged)
                    *unchanged = !null && loadAs<quint64>(msg + f.offset) == blob.id();
                value = d->readValue(st, tra, f, msg);
            });
            return value;
        });
    });
}

qint64 Connection::execute(const QString& sql, const Params& params)
{
    d->requireAttached();
    ++d->statementsRun;
    bool ddl = false;
    // Runs on every exit after the call, so a DDL statement that failed still clears the cached
    // DDL entry and table keys.
    struct ForgetDdl
    {
        Impl* d;
        bool& ddl;
        ~ForgetDdl()
        {
            if (ddl)
                d->forgetDdl();
        }
    } forget{d.get(), ddl};
    return d->onAttachment([&](ThrowStatusWrapper& st) {
        return d->inTransaction(st, false, [&](ITransaction* tra) {
            Prepared& p = d->prepare(st, tra, sql);
            ddl = p.type == isc_info_sql_stmt_ddl;
            std::vector<unsigned char> input;
            d->run(st, tra, p, params, input);
            // The number of rows the statement touched.
            return qint64(p.statement->getAffectedRecords(&st));
        });
    });
}

// All rows run in one transaction: a failure in any of them rolls all of them back.
void Connection::executeMany(const QString& sql, int count, const std::function<Params(int)>& paramsFor)
{
    d->requireAttached();
    d->onAttachment([&](ThrowStatusWrapper& st) {
        return d->inTransaction(st, false, [&](ITransaction* tra) {
            Prepared& p = d->prepare(st, tra, sql);
            std::vector<unsigned char> input;
            // The same input buffer is reused, since bind assigns it afresh each time.
            for (int i = 0; i < count; ++i)
                d->run(st, tra, p, paramsFor(i), input);
            return 0;
        });
    });
}

// One transaction for the whole list, so all of the statements commit or none do.
void Connection::executeTogether(const QList<Statement>& statements)
{
    d->requireAttached();
    d->statementsRun += statements.size();
    d->onAttachment([&](ThrowStatusWrapper& st) {
        return d->inTransaction(st, false, [&](ITransaction* tra) {
            for (const Statement& statement : statements) {
                Prepared& p = d->prepare(st, tra, statement.sql);
                std::vector<unsigned char> input;
                d->run(st, tra, p, statement.params, input);
            }
            return 0;
        });
    });
}

qint64 Connection::nextValue(const QString& generator, int increment)
{
    // The name is checked against a plain identifier pattern because it is pasted into the SQL
    // text; the increment is an int, so it is formatted as digits.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifier.match(generator).hasMatch())
        throw Error(QStringLiteral("\"%1\" is not a generator name").arg(generator));
    const QString sql =
        QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE").arg(generator).arg(increment);
    d->requireAttached();
    return d->onAttachment([&](ThrowStatusWrapper& st) {
        return d->inTransaction(st, false, [&](ITransaction* tra) {
            Prepared& p = d->prepare(st, tra, sql);
            std::vector<unsigned char> input;
            d->bind(st, tra, p, Params{}, input);
            // With no parameters bind cannot widen, so the statement's own input description
            // serves the cursor.
            IResultSet* cursor = p.statement->openCursor(&st, tra, p.inMeta, input.data(), p.outMeta, 0);
            qint64 value = 0;
            try {
                if (cursor->fetchNext(&st, p.outBuffer.data()) != IStatus::RESULT_OK)
                    throw Error(QStringLiteral("The generator %1 gave no value").arg(generator));
                value = d->readValue(st, tra, p.out[0], p.outBuffer.data()).toLongLong();
                cursor->close(&st);
            } catch (...) {
                cursor->release();
                throw;
            }
            return value;
        });
    });
}

namespace {

// Splits at semicolons outside quotes and comments. 'it''s' stays one literal, a block comment
// becomes one space, a line comment is dropped up to its newline, and empty statements are
// removed.
QStringList splitScript(const QString& script)
{
    QStringList statements;
    QString current;
    qsizetype i = 0;
    const qsizetype n = script.size();
    while (i < n) {
        const QChar c = script.at(i);
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            // A doubled quote character is skipped in one step of two; the scan ends at a single
            // closing quote or at the end of the script.
            while (j < n && !(script.at(j) == c && (j + 1 >= n || script.at(j + 1) != c)))
                j += script.at(j) == c ? 2 : 1;
            // An unterminated quote takes the rest of the script into the statement.
            current += QStringView(script).mid(i, std::min(n, j + 1) - i);
            i = j + 1;
        } else if (c == u'/' && i + 1 < n && script.at(i + 1) == u'*') {
            const qsizetype end = script.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            current += u' ';
        } else if (c == u'-' && i + 1 < n && script.at(i + 1) == u'-') {
            const qsizetype end = script.indexOf(u'\n', i);
            i = end < 0 ? n : end;
        } else if (c == u';') {
            statements.append(current.trimmed());
            current.clear();
            ++i;
        } else {
            current += c;
            ++i;
        }
    }
    statements.append(current.trimmed());
    statements.removeAll(QString());
    return statements;
}

} // namespace

void Connection::executeScript(const QString& script)
{
    // \b requires a word boundary, so SET TERM is skipped but a word such as SETTINGS is not; each
    // remaining statement runs through execute in its own transaction.
    static const QRegularExpression skipped(QStringLiteral("^(COMMIT|SET)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (const QString& statement : splitScript(script))
        if (!skipped.match(statement).hasMatch())
            execute(statement);
}

qint64 Connection::statementsRun() const
{
    return d->statementsRun;
}

int Connection::preparedStatementCount() const
{
    return int(d->statements.size());
}

void Connection::setStatementLimit(int limit)
{
    // At least 2: a limit of 0 becomes 2. The cache is trimmed to the new limit at once.
    d->statementLimit = std::max(2, limit);
    d->trimStatements();
}

int Connection::statementLimit() const
{
    return d->statementLimit;
}

SharedReads::SharedReads(Connection& connection) : m_connection(connection)
{
    // Only counts; the shared transaction is started by the first read made while the count is
    // above zero.
    ++m_connection.d->sharedReadHolders;
}

SharedReads::~SharedReads()
{
    Connection::Impl& d = *m_connection.d;
    // The last holder commits the shared read, unless a call is under way or no read began. A
    // transaction left open here ends with the next SharedReads that ends it, or with detach.
    if (--d.sharedReadHolders > 0 || d.inCall || !d.sharedRead)
        return;
    try {
        d.watched([&] {
            d.endSharedRead(true);
            return 0;
        });
    } catch (...) {
        // what the commit could not end, the next detach does
    }
}

void Connection::createDatabase(const QString& database, const Login& login, int pageSize, Writes writes)
{
    // Runs on the calling thread with a dispatcher of its own, outside the worker and the
    // slow-call handler; the new database is detached at once.
    const auto dpb = loginBlock(login, pageSize, true, writes == Writes::Forced);
    const QByteArray name = database.toLocal8Bit();
    guarded([&](ThrowStatusWrapper& st) {
        // The dispatcher is released on both paths.
        IProvider* provider = master()->getDispatcher();
        try {
            IAttachment* a =
                provider->createDatabase(&st, name.constData(), unsigned(dpb.size()), dpb.data());
            a->detach(&st);
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        return 0;
    });
}

void Connection::dropDatabase(const QString& database, const Login& login)
{
    const auto dpb = loginBlock(login, 0, false);
    const QByteArray name = database.toLocal8Bit();
    // Like createDatabase, runs directly on the calling thread with its own dispatcher, attaching
    // with the given login before dropping.
    guarded([&](ThrowStatusWrapper& st) {
        IProvider* provider = master()->getDispatcher();
        try {
            IAttachment* a =
                provider->attachDatabase(&st, name.constData(), unsigned(dpb.size()), dpb.data());
            a->dropDatabase(&st);
        } catch (...) {
            provider->release();
            throw;
        }
        provider->release();
        return 0;
    });
}

} // namespace fb
