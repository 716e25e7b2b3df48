/*
 * Wraps the Firebird client's object interface for the benchmarks' floors. The constructor
 * attaches and builds the transaction flags once, begin() and commit() bracket one read-only
 * transaction, and prepare() stores each statement with its metadata and message buffers under an
 * index. run() writes integer parameters into that statement's input buffer, fetches every row
 * into its output buffer and can copy each raw message out; place() tells where a column lies in
 * such a copy. Failing calls throw FbException through the status wrapper; the constructor turns
 * that into std::runtime_error, and the destructor drops it.
 */
#include "bench/support/bareclient.h"
#include "bench/support/benchtiming.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <cstring>
#include <stdexcept>

using namespace Firebird;

namespace {

// Fetched once and kept for the process; the status, provider and utility objects below all come
// from it.
IMaster* master()
{
    static IMaster* m = fb_get_master_interface();
    return m;
}

// One prepared select: its metadata, one input and one output message buffer reused by every run,
// and where each integer parameter's value and null flag lie in the input buffer.
struct Statement
{
    IStatement* statement = nullptr;
    IMessageMetadata* in = nullptr;
    IMessageMetadata* out = nullptr;
    std::vector<unsigned char> inBuffer;
    std::vector<unsigned char> outBuffer;
    std::vector<unsigned> inOffsets;
    std::vector<unsigned> inNullOffsets;
};

} // namespace

struct BareClient::Impl
{
    // Makes every failing call throw FbException, so no return code is checked in this file.
    ThrowStatusWrapper status{master()->getStatus()};
    IProvider* provider = master()->getDispatcher();
    IAttachment* attachment = nullptr;
    ITransaction* transaction = nullptr;
    std::vector<Statement> statements;
    std::vector<unsigned char> tpb;
};

BareClient::BareClient(const QByteArray& database, const QByteArray& user, const QByteArray& password)
    : d(std::make_unique<Impl>())
{
    try {
        IXpbBuilder* dpb =
            master()->getUtilInterface()->getXpbBuilder(&d->status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&d->status, isc_dpb_user_name, user.constData());
        dpb->insertString(&d->status, isc_dpb_password, password.constData());
        // Text columns arrive as WIN1252 bytes, one byte a character.
        dpb->insertString(&d->status, isc_dpb_lc_ctype, "WIN1252");
        d->attachment = d->provider->attachDatabase(
            &d->status, database.constData(), dpb->getBufferLength(&d->status), dpb->getBuffer(&d->status));
        dpb->dispose();
        // The transaction flags are kept as bytes, so each begin() starts the same read-committed,
        // no-wait, read-only transaction without building them again.
        IXpbBuilder* tpb =
            master()->getUtilInterface()->getXpbBuilder(&d->status, IXpbBuilder::TPB, nullptr, 0);
        for (int tag : {isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_nowait, isc_tpb_read})
            tpb->insertTag(&d->status, tag);
        const unsigned char* bytes = tpb->getBuffer(&d->status);
        d->tpb.assign(bytes, bytes + tpb->getBufferLength(&d->status));
        tpb->dispose();
    } catch (const FbException& e) {
        char text[1024];
        master()->getUtilInterface()->formatStatus(text, sizeof text, e.getStatus());
        throw std::runtime_error(text);
    }
}

BareClient::~BareClient()
{
    try {
        // Metadata and statements are released before the attachment is detached, and an open
        // transaction is committed. Errors are dropped here, so the provider and the status are
        // still released.
        for (Statement& s : d->statements) {
            s.in->release();
            s.out->release();
            s.statement->free(&d->status);
        }
        if (d->transaction)
            d->transaction->commit(&d->status);
        d->attachment->detach(&d->status);
    } catch (const FbException&) {
    }
    d->provider->release();
    d->status.dispose();
}

void BareClient::begin()
{
    d->transaction = d->attachment->startTransaction(&d->status, unsigned(d->tpb.size()), d->tpb.data());
}

void BareClient::commit()
{
    d->transaction->commit(&d->status);
    d->transaction = nullptr;
}

int BareClient::prepare(const char* sql)
{
    // With no open transaction, prepare opens one of its own and commits it afterwards, leaving
    // the client as it found it.
    const bool own = !d->transaction;
    if (own)
        begin();
    Statement s;
    s.statement =
        d->attachment->prepare(&d->status, d->transaction, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    s.in = s.statement->getInputMetadata(&d->status);
    s.out = s.statement->getOutputMetadata(&d->status);
    s.inBuffer.resize(s.in->getMessageLength(&d->status));
    s.outBuffer.resize(s.out->getMessageLength(&d->status));
    for (unsigned i = 0; i < s.in->getCount(&d->status); ++i) {
        // Clearing the low bit ignores the nullable flag, so both nullable and not-null integer
        // parameters pass.
        if ((s.in->getType(&d->status, i) & ~1u) != SQL_LONG)
            throw std::runtime_error("BareClient takes integer parameters only");
        s.inOffsets.push_back(s.in->getOffset(&d->status, i));
        s.inNullOffsets.push_back(s.in->getNullOffset(&d->status, i));
    }
    if (own)
        commit();
    // The index into statements is the number that run() and place() take. Statements are only
    // appended, so earlier numbers stay valid.
    d->statements.push_back(std::move(s));
    return int(d->statements.size()) - 1;
}

int BareClient::run(int statement, std::initializer_list<int> params, std::vector<QByteArray>* keep)
{
    Statement& s = d->statements[size_t(statement)];
    size_t i = 0;
    // Parameters are filled in the order given, and a zero null flag marks each one as not null.
    for (int value : params) {
        std::memcpy(s.inBuffer.data() + s.inOffsets[i], &value, sizeof value);
        std::memset(s.inBuffer.data() + s.inNullOffsets[i], 0, sizeof(short));
        ++i;
    }
    // Runs in the client's open transaction, so begin() must come first.
    IResultSet* cursor =
        s.statement->openCursor(&d->status, d->transaction, s.in, s.inBuffer.data(), s.out, 0);
    int rows = 0;
    while (cursor->fetchNext(&d->status, s.outBuffer.data()) == IStatus::RESULT_OK) {
        ++rows;
        // Each kept row copies the whole output message, so the offsets from place() apply to it
        // unchanged.
        if (keep)
            keep->emplace_back(reinterpret_cast<const char*>(s.outBuffer.data()),
                               qsizetype(s.outBuffer.size()));
    }
    cursor->close(&d->status);
    return rows;
}

BareClient::Place BareClient::place(int statement, unsigned column) const
{
    const Statement& s = d->statements[size_t(statement)];
    return {s.out->getOffset(&d->status, column), s.out->getNullOffset(&d->status, column)};
}

double BareClient::medianRunMs(int statement, std::initializer_list<int> params, int samples)
{
    // This first run is not timed, so the samples cover only repeated runs.
    run(statement, params); // prepared and cached on the server before timing
    std::vector<double> times;
    times.reserve(size_t(samples));
    for (int i = 0; i < samples; ++i) {
        const double start = bench::nowMs();
        run(statement, params);
        times.push_back(bench::nowMs() - start);
    }
    return bench::median(std::move(times));
}
