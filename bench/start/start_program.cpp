// The program's start as app/main.cpp runs it (the login from the environment), the About box left out,
// ended at the main window's first paint: prints "painted" and the process's peak memory in kB, then
// leaves. The database is ludora.fdb in the folder given as the argument. Started by bench_start.
#include "bench/support/benchtiming.h"
#include "data/dmodule.h"
#include "ui/dialogprompts.h"
#include "ui/ludoraapplication.h"
#include "ui/main_tarn.h"

#include <QTimer>

#include <cstdio>

namespace {

// Reports once the window's first paint is through.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            QTimer::singleShot(0, [] {
                std::printf("painted %s\n", QByteArray::number(bench::peakMemoryKb()).constData());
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
    LoginSettings::takePasswordFromEnvironment();
    TLudoraApplication app(argc, argv);
    if (argc != 2)
        return 2;
    installDialogPrompts();
    Tdm dm(QString::fromLocal8Bit(argv[1]));
    dm.loginSettings().preload();
    dm.ConnectAhead();
    TfrmTarn frmTarn(dm);
    FirstPaint watch;
    frmTarn.installEventFilter(&watch);
    frmTarn.ShowAfterAbout();
    return app.exec();
}
