// The floor of the program's start: a process that attaches, fetches all patient rows and sorts them
// by name in the program's collation, through the bare client API; prints "sorted" and its peak memory
// in kB. The database is ludora.fdb in the folder given as the argument. Started by bench_start.
#include "bench/support/bareclient.h"
#include "bench/support/benchtiming.h"
#include "lib/dataset/values.h"

#include <QCollatorSortKey>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    BareClient client("localhost:" + QByteArray(argv[1]) + "/ludora.fdb", qgetenv("ISC_USER"),
                      qgetenv("ISC_PASSWORD"));
    client.begin();
    const int select = client.prepare("select * from PACIENTE");
    std::vector<QByteArray> rows;
    client.run(select, {}, &rows);
    client.commit();

    const BareClient::Place name = client.place(select, 1); // NOME
    std::vector<QCollatorSortKey> keys;
    keys.reserve(rows.size());
    for (const QByteArray& row : rows) {
        unsigned short length = 0;
        std::memcpy(&length, row.constData() + name.offset, sizeof length);
        keys.push_back(
            ds::collator().sortKey(QString::fromLatin1(row.constData() + name.offset + 2, length)));
    }
    std::vector<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });
    std::printf("sorted %s\n", QByteArray::number(bench::peakMemoryKb()).constData());
    std::fflush(stdout);
    return 0;
}
