/*
 * Keeps one database connection, the datasets opened on it, and whether the link was lost.
 * Connecting takes two steps: attachAhead starts the attach and finishAttach completes it, with
 * the beforeConnect, connectFailed and afterConnect hooks around them. connection() connects on
 * first use. A lost link sets m_lost once and emits connectionLost(); the next successful connect
 * also emits reconnected(). Disconnecting closes the datasets, forcing the close when the link is
 * lost or a close fails.
 */
#include "lib/dataset/database.h"

#include "lib/dataset/dataset.h"

#include <utility>

namespace ds {

Database::Database(QObject* parent) : QObject(parent)
{
    // The connection reports a loss through this handler, and markLost() turns repeated reports
    // into one signal.
    m_connection.setLostHandler([this] { markLost(); });
}

void Database::markLost()
{
    // Only the first report counts until a connect clears the flag.
    if (m_lost)
        return;
    m_lost = true;
    emit connectionLost();
}

Database::~Database()
{
    // The datasets are force-closed before the detach, so none is left open on a detached
    // connection.
    for (DataSet* d : m_dataSets)
        d->forceClose();
    m_connection.detach();
}

void Database::connectAhead()
{
    // Does nothing when already connected or when an attach is already under way.
    if (isConnected() || m_connection.hasAttachAhead())
        return;
    if (beforeConnect)
        beforeConnect(*this);
    m_connection.attachAhead(m_name, m_login);
}

// Replaces the login, detaches and attaches again, without running the hooks or emitting signals.
void Database::reattach(const fb::Login& login)
{
    m_login = login;
    m_connection.detach();
    m_connection.attach(m_name, m_login);
}

void Database::connect()
{
    if (isConnected())
        return;
    // An attach started earlier by connectAhead() is reused; otherwise it is started here first.
    if (!m_connection.hasAttachAhead()) {
        if (beforeConnect)
            beforeConnect(*this);
        m_connection.attachAhead(m_name, m_login);
    }
    try {
        m_connection.finishAttach();
    } catch (const fb::Error& e) {
        // The hook sees the error, and the error is then thrown on to the caller.
        if (connectFailed)
            connectFailed(e);
        throw;
    }
    // std::exchange clears m_lost and passes on its old value, so finishConnect knows whether this
    // connect follows a loss.
    finishConnect(std::exchange(m_lost, false));
}

void Database::finishConnect(bool afterLoss)
{
    try {
        m_identity = m_connection.databaseIdentity();
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        m_connection.detach();
        // Because the loss is kept, the next successful connect still emits reconnected().
        m_lost = afterLoss || m_lost; // still lost: the next use tries again
        throw;
    }
    emit connected();
    if (afterLoss)
        emit reconnected();
}

void Database::disconnect()
{
    // A pending attach is completed, and any error from it ignored, before the detach.
    if (m_connection.hasAttachAhead()) {
        try {
            m_connection.finishAttach();
        } catch (const fb::Error&) {
        }
        if (!m_lost) {
            m_connection.detach();
            return; // never finished connecting: no dataset is open
        }
    }
    if (m_lost) {
        // Nothing can be saved over a broken link: the caller settled what it could first.
        for (DataSet* d : m_dataSets)
            d->forceClose();
        m_connection.detach();
        m_lost = false;
        emit disconnected();
        return;
    }
    if (!isConnected())
        return;
    // Copied, since closing a dataset may change m_dataSets.
    const QList<DataSet*> sets = m_dataSets;
    for (DataSet* d : sets) {
        try {
            // A close that throws is followed by a forced close, so each dataset ends closed
            // before the detach.
            d->close();
        } catch (...) {
            d->forceClose();
        }
    }
    m_connection.detach();
    emit disconnected();
}

fb::Connection& Database::connection()
{
    // Connects if needed, so this call can throw.
    connect();
    return m_connection;
}

QHash<QString, QString> Database::columnDefaults(const QString& table)
{
    const fb::ResultSet rs = connection().select(
        QStringLiteral(
            "select trim(RF.RDB$FIELD_NAME), coalesce(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) "
            "from RDB$RELATION_FIELDS RF join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
            "where RF.RDB$RELATION_NAME = :TABLE_NAME "
            "and coalesce(RF.RDB$DEFAULT_SOURCE, F.RDB$DEFAULT_SOURCE) is not null"),
        {{QStringLiteral("TABLE_NAME"), table}});
    QHash<QString, QString> defaults;
    for (const fb::Row& row : rs.rows) {
        QString source = row[1].toString().trimmed();
        // Strips the keyword from the stored default: "DEFAULT 'A'" becomes "'A'", since mid(7)
        // drops the seven letters of DEFAULT.
        if (source.startsWith(QLatin1String("DEFAULT"), Qt::CaseInsensitive))
            source = source.mid(7).trimmed();
        defaults.insert(row[0].toString(), source);
    }
    return defaults;
}

ReadTogether::ReadTogether(Database& database)
{
    // The reads are held only when already connected, so building one never connects.
    if (database.isConnected())
        m_reads.emplace(database.connection());
}

} // namespace ds
