#pragma once

#include "lib/firebird/connection.h"
#include "tools/demodata.h"

#include <QString>

// A demo database for benchmarks, made once and kept between runs in $LUDORA_BENCH_DB_DIR (default
// /tmp/ludora-bench-db-<uid>, which only its owner may write), in a folder of its own named after what it
// holds: the program's database file "ludora.fdb" filled by the demo-data generator. A folder left half
// made is made again. A folder on the way that is a link, belongs to another user or every user may
// write is refused (std::runtime_error).
class BenchDatabase
{
public:
    BenchDatabase(const QString& name, const DemoOptions& options);

    QString folder() const { return m_folder; }
    QString file() const;
    QString connectString() const { return QStringLiteral("localhost:") + file(); }
    // A therapist's account for the benchmarks (made or given a new password at each call, on the
    // server), holding its role in this database; the program's data modules log in with it as a
    // practice's therapist does. The benchmarks' floors keep the server's administrator.
    fb::Login therapist() const;

    // The patients' database of the start and search benchmarks: `patients` patients with 0 to 4
    // sessions each, two on average (none: the lookup tables alone).
    static BenchDatabase withPatients(int patients);

private:
    QString m_folder;
};
