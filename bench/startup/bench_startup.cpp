// Start-up figures of the real main window, each from a fresh process:
//   QT_QPA_PLATFORM=offscreen build/src/bench_startup [runs]
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/src/bench_startup [runs]
// (bench/startup/startup_bench.sh runs both.) Per run a child process starts
// the window as the tool does (first start: fresh settings, Chinese, RF test
// tab) and reports:
//   start     process CPU and wall from exec to the first paint of the shown
//             window with its four panels built;
//   deferred  the same up to the end of the deferred start-up step (the wall
//             figure includes the step's 500 ms timer);
//   switch    thread CPU and wall of a language switch through the View menu
//             until the window has repainted, for each tab in both
//             directions; the worst tab is reported;
//   rss       resident memory of the idle window after the deferred step.
// The parent prints the medians with the load average before and after.
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "main_face/menu_ctrl.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double clockMs(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Counts the paints of the main window.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop for ms, asleep between events: a polling loop here
// would be counted as the tool's own CPU time.
void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int child(int argc, char* argv[]) {
    const double t0 = qEnvironmentVariable("LMQ_BENCH_T0").toDouble();
    guiPrepare();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    guiInit(&app);
    double start_cpu = 0, start_wall = 0, deferred_cpu = 0, deferred_wall = 0, worst_cpu = 0, worst_wall = 0;
    double deferred_gui_cpu = 0;
    long rss = 0;
    {
        MainDlg dlg;
        PaintCounter paints;
        dlg.installEventFilter(&paints);
        dlg.show();
        // The one-argument form sleeps until an event comes (the timed form
        // ignores WaitForMoreEvents and would spin).
        while (!paints.paints || !dlg.windowHandle()->isExposed())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        start_cpu = clockMs(CLOCK_PROCESS_CPUTIME_ID);
        start_wall = clockMs(CLOCK_MONOTONIC) - t0;
        while (!dlg.startupDone())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents();
        dlg.repaint();
        deferred_cpu = clockMs(CLOCK_PROCESS_CPUTIME_ID);
        deferred_gui_cpu = clockMs(CLOCK_THREAD_CPUTIME_ID);
        deferred_wall = clockMs(CLOCK_MONOTONIC) - t0;
        spin(1000);
        rss = rssKb();
        QTabWidget* tabs = dlg.ui.mainTabWidget;
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            spin(300);
            for (int dir_ = 0; dir_ < 2; ++dir_) {
                const double c0 = clockMs(CLOCK_THREAD_CPUTIME_ID);
                const double w0 = clockMs(CLOCK_MONOTONIC);
                dlg.menu_ctrl->view_items.at(gol.language->isEnglishModel() ? LGM_CN : LGM_EN)->trigger();
                QCoreApplication::processEvents();
                QCoreApplication::processEvents();
                dlg.repaint();
                worst_cpu = std::max(worst_cpu, clockMs(CLOCK_THREAD_CPUTIME_ID) - c0);
                worst_wall = std::max(worst_wall, clockMs(CLOCK_MONOTONIC) - w0);
                spin(50);
            }
        }
        dlg.close();
    }
    guiShutdown();
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %ld %.1f\n", start_cpu, start_wall, deferred_cpu,
                deferred_wall, worst_cpu, worst_wall, rss, deferred_gui_cpu);
    return 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return child(argc, argv);
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    std::printf("platform %s, %d runs, QT_XCB_GL_INTEGRATION %s, load average before: %s\n",
                qPrintable(platform), runs,
                qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")
                    ? qPrintable(qEnvironmentVariable("QT_XCB_GL_INTEGRATION"))
                    : "(not set: the tool's default)",
                qPrintable(loadAverage()));
    std::vector<std::vector<double>> cols(8);
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LMQ_BENCH_T0"), QString::number(clockMs(CLOCK_MONOTONIC), 'f', 3));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed\n", i);
            return 1;
        }
        const QStringList f = QString::fromLatin1(p.readAllStandardOutput())
                                  .split(QLatin1Char('\n'))
                                  .filter(QRegularExpression(QStringLiteral("^[0-9. ]+$")))
                                  .value(0)
                                  .split(QLatin1Char(' '));
        if (f.size() != 8) {
            std::fprintf(stderr, "run %d: no figures\n", i);
            return 1;
        }
        for (int c = 0; c < 8; ++c)
            cols[c].push_back(f[c].toDouble());
    }
    std::printf("start to painted window:    CPU %6.1f ms  wall %6.1f ms\n", median(cols[0]),
                median(cols[1]));
    std::printf("with deferred start-up step: CPU %6.1f ms  wall %6.1f ms (wall includes the 500 ms timer)\n",
                median(cols[2]), median(cols[3]));
    std::printf(
        "  of which the GUI thread:   CPU %6.1f ms (the rest: worker threads, e.g. the update check)\n",
        median(cols[7]));
    std::printf("language switch, worst tab:  CPU %6.1f ms  wall %6.1f ms\n", median(cols[4]),
                median(cols[5]));
    std::printf("idle resident memory:        %6.1f MB\n", median(cols[6]) / 1024.0);
    std::printf("load average after: %s\n", qPrintable(loadAverage()));
    return 0;
}
