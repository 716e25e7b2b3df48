#pragma once

#include <QByteArray>

#include <initializer_list>
#include <memory>
#include <vector>

// The Firebird client's own interface with nothing of this program between: what the floors of the
// benchmarks are measured with. Integer parameters only; rows are kept as the server's raw messages.
class BareClient
{
public:
    BareClient(const QByteArray& database, const QByteArray& user, const QByteArray& password);
    ~BareClient();
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    // A read-only, read-committed transaction that stays open until commit().
    void begin();
    void commit();

    // Prepares a select with "?" parameters; the number to run it by.
    int prepare(const char* sql);
    // Runs a prepared select in the open transaction and fetches every row; the number of rows. With
    // `keep`, each row's message is copied into it.
    int run(int statement, std::initializer_list<int> params, std::vector<QByteArray>* keep = nullptr);
    // Where a column's value lies in a row's message: the offset of its data and of its null flag.
    struct Place
    {
        unsigned offset = 0;
        unsigned nullOffset = 0;
    };
    Place place(int statement, unsigned column) const;

    // The median milliseconds of one run of a prepared select in an open transaction, over `samples` runs:
    // the floor a benchmark of the program's own reads is divided by.
    double medianRunMs(int statement, std::initializer_list<int> params, int samples = 201);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
