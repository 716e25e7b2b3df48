// The program's start as app/main.cpp runs it (the login from the environment), the About box left out,
// ended at the main window's first paint: prints "painted" and the process's peak memory in kB, then
// leaves. The database is ludora.fdb in the folder given as the argument. Started by bench_start.
#include "data/dmodule.h"
#include "ui/ludoraapplication.h"
#include "ui/main_tarn.h"

#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {

QByteArray peakMemoryKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return "0";
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0);
    return "0";
}

// Reports once the window's first paint is through.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::printf("painted %s\n", peakMemoryKb().constData());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

} // namespace

int main(int argc, char** argv)
{
    TLudoraApplication app(argc, argv);
    if (argc != 2)
        return 2;
    Tdm dm(QString::fromLocal8Bit(argv[1]));
    dm.ZConnection1.connectAhead();
    TfrmTarn frmTarn(dm);
    FirstPaint watch;
    frmTarn.installEventFilter(&watch);
    frmTarn.ShowAfterAbout();
    return app.exec();
}
