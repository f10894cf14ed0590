// A packet error rate sweep of 40 channels x 2 PHYs x 100 packets started
// from the RF test tab's Sweep page (offscreen), between two simulated
// boards on one air over virtual serial ports. Prints the sweep's wall time
// against the sum of the packet times, the process CPU time, the GUI
// thread's longest event (CPU and wall) and the load average.
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "rf_test/rf_sweep_page.h"
#include "rf_test/rf_test_dlg.h"
#include "rf_test_board/rf_test_board_serial.h"
#include "serial_port/serial_port_ctrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <sys/resource.h>

namespace {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double processCpuS() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Times every outermost event the GUI thread handles.
class TimedApp : public QApplication {
public:
    using QApplication::QApplication;
    bool measuring = false;
    double max_cpu_ms = 0.0;
    double max_wall_ms = 0.0;
    int events = 0;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!measuring || depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++depth;
        const double cpu0 = threadCpuMs();
        QElapsedTimer wall;
        wall.start();
        const bool r = QApplication::notify(receiver, event);
        max_cpu_ms = std::max(max_cpu_ms, threadCpuMs() - cpu0);
        max_wall_ms = std::max(max_wall_ms, wall.nsecsElapsed() / 1e6);
        ++events;
        --depth;
        return r;
    }

private:
    int depth = 0;
};

} // namespace

int main(int argc, char** argv) {
    TimedApp app(argc, argv);
    guiInit(&app);
    gol.language->setModel(LGM_EN);
    // setBaseDir and setVirtualPortDir both point into this temporary directory, which is removed
    // when dir goes out of scope at the end of main.
    QTemporaryDir dir;
    RfAir::setBaseDir(dir.path());
    SerialPortFind::setVirtualPortDir(dir.path());
    RfTestBoardSerial a, b;
    // Both boards join the same named air with different ids (1 and 2), which is what lets packets
    // sent by a reach b.
    a.board().joinAir(QStringLiteral("bench-sweep"), 1);
    b.board().joinAir(QStringLiteral("bench-sweep"), 2);
    if (!a.open(QStringLiteral("bench-tx")) || !b.open(QStringLiteral("bench-rx"))) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    // The unique_ptr lets the dialog be destroyed explicitly before guiShutdown at the end of
    // main.
    auto dlg_owner = std::make_unique<RfTestDlg>();
    RfTestDlg& dlg = *dlg_owner;
    dlg.resize(900, 600);
    dlg.show();
    dlg.initFaceView();
    RfSweepPage* page = dlg.sweepPage();
    page->setSettingsPath(dir.filePath("RF_Test_Sweep.ini"));
    dlg.rfTestModeTab->setCurrentIndex(RfTestDlg::kSweepPageIndex);
    page->refreshLinks();
    // Combo entries carry "serial:" plus the port name as item data, so findData selects board a
    // as transmitter and board b as receiver.
    page->tx_box->setCurrentIndex(page->tx_box->findData("serial:" + a.portName()));
    page->rx_box->setCurrentIndex(page->rx_box->findData("serial:" + b.portName()));
    page->channels_edit->setText(QStringLiteral("0-39"));
    // Only the first two of the four PHY checkboxes are ticked, matching the two PHYs the
    // packet-time sum below assumes.
    for (int i = 0; i < 4; ++i)
        page->phy_checks[i]->setChecked(i < 2);
    page->packets_spin->setValue(100);
    page->limit_edit->setText(QStringLiteral("0.1"));

    // Process CPU and wall time start right before the click, so set-up is left out of both.
    const double cpu0 = processCpuS();
    QElapsedTimer t;
    t.start();
    app.measuring = true;
    page->start_bt->click();
    // WaitForMoreEvents with a 50 ms limit sleeps until an event arrives, so this polling loop
    // adds little CPU of its own.
    while (page->isRunning())
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    app.measuring = false;
    const double wall = t.elapsed() / 1000.0;
    const double cpu = processCpuS() - cpu0;
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    // 37-byte packets: 376 us on LE 1M, 192 us on LE 2M, both in 625 us intervals.
    const double packets_s = 40 * 2 * 100 * 625e-6;
    std::printf("Sweep page, 40 channels x 2 PHYs x 100 packets, %d points:\n",
                int(page->resultPoints().size()));
    std::printf("  wall %.3f s, sum of packet times %.3f s, ratio %.3f (target <= 1.1)\n", wall, packets_s,
                wall / packets_s);
    std::printf("  process CPU %.3f s (boards included)\n", cpu);
    std::printf("  GUI thread: %d events, longest %.2f ms CPU, %.2f ms wall (target < 16 ms CPU)\n",
                app.events, app.max_cpu_ms, app.max_wall_ms);
    std::printf("  load average %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    std::printf("  verdict: %s\n", qPrintable(page->verdictText()));
    // The exit status checks only that there are 80 points (40 channels x 2 PHYs); the timings are
    // printed but not enforced.
    const bool ok = page->resultPoints().size() == 80;
    dlg_owner.reset();
    guiShutdown();
    return ok ? 0 : 1;
}
