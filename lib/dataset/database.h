#pragma once

#include "lib/firebird/connection.h"
#include "lib/firebird/error.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace ds {

class DataSet;

// The one connection of a data module. It connects when a dataset first needs it, running
// beforeConnect (which may set the database name and login), the login, then afterConnect; a failing
// afterConnect disconnects again, so the next attempt repeats it. Disconnecting closes every dataset in
// the order they were created; a pending row that cannot be saved then is dropped.
// A broken link (a statement failing with a lost-connection error) puts it in the lost state: the
// datasets keep their rows and every row being edited, and the next use of the connection attaches
// again through the same steps (a failure leaves it lost).
class Database : public QObject
{
    Q_OBJECT

public:
    using Reaction = std::function<void(Database&)>;

    explicit Database(QObject* parent = nullptr);
    ~Database() override;

    void setDatabaseName(const QString& name) { m_name = name; }
    const QString& databaseName() const { return m_name; }
    void setLogin(const fb::Login& login) { m_login = login; }
    const QString& userName() const { return m_login.user; }

    Reaction beforeConnect;
    Reaction afterConnect;
    // Told of a login the server refused, before the error goes on to the caller.
    std::function<void(const fb::Error&)> connectFailed;

    void connect();
    // From afterConnect only: attaches again with another login (another role), keeping the database.
    void reattach(const fb::Login& login);
    const fb::Login& login() const { return m_login; }
    // Runs beforeConnect here and attaches on the connection's own thread, so that the attachment is
    // made while the program goes on (builds its windows, or stays in use while the link is lost); the
    // next connect() (any first use) waits for it and finishes as connect() does: afterConnect, or
    // connectFailed and the error. Nothing when connected or connecting.
    void connectAhead();
    // An attachment connectAhead started is still waiting for the server.
    bool isConnectingAhead() const { return m_connection.isAttaching(); }
    void disconnect();
    bool isConnected() const
    {
        return !m_lost && !m_connection.hasAttachAhead() && m_connection.isAttached();
    }
    // The link broke and no attachment has been made since.
    bool isLost() const { return m_lost; }
    // The attachment, connecting first when needed.
    fb::Connection& connection();
    // What the server said identifies the database at the last connect (see fb::Connection): kept while
    // the link is lost.
    const QString& databaseIdentity() const { return m_identity; }
    // See fb::Connection::setSlowCallHandler: calls made on this thread while a handler is set.
    void setSlowCallHandler(fb::SlowCallHandler handler,
                            std::chrono::milliseconds patience = fb::kDefaultPatience)
    {
        m_connection.setSlowCallHandler(std::move(handler), patience);
    }

    const QList<DataSet*>& dataSets() const { return m_dataSets; }
    // Column defaults the database declares for a table: column name to default expression.
    QHash<QString, QString> columnDefaults(const QString& table);

signals:
    void connected();
    void disconnected();
    // The link to the server broke (once per loss, while the failing operation is still unwinding).
    void connectionLost();
    // Attached again after a loss; emitted after connected().
    void reconnected();

private:
    friend class DataSet;
    void registerDataSet(DataSet* ds) { m_dataSets.append(ds); }
    void unregisterDataSet(DataSet* ds) { m_dataSets.removeAll(ds); }

    // afterConnect, then the signals; `afterLoss`: the attachment replaces one whose link broke.
    void finishConnect(bool afterLoss);
    void markLost();

    fb::Connection m_connection;
    QString m_name;
    QString m_identity;
    fb::Login m_login;
    QList<DataSet*> m_dataSets;
    bool m_lost = false;
};

// While one lives, the selects of the database's datasets (and the blobs they read later) share one
// read-only, read-committed transaction, as fb::SharedReads says: for a burst of reopenings. Changes
// nothing while the database is not connected.
class ReadTogether
{
public:
    explicit ReadTogether(Database& database);

private:
    std::optional<fb::SharedReads> m_reads;
};

// A generator object: draws the next value of a server generator, committed on its own.
class Sequence
{
public:
    Sequence(Database& database, QString generator) : m_database(database), m_generator(std::move(generator))
    {
    }
    const QString& generatorName() const { return m_generator; }
    qint64 next() { return m_database.connection().nextValue(m_generator, 1); }

private:
    Database& m_database;
    QString m_generator;
};

} // namespace ds
