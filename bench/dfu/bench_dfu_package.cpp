// Package export, the downloader's package check, production runs and GUI
// responsiveness of the DFU tab. Run with QT_QPA_PLATFORM=offscreen.
//
// Targets:
//   outputDfuExe, 1 MiB image, real downloader: median of 20 <= 20 ms, worst <= 50 ms
//   export click to "Success" in the log: <= 100 ms (10 ms log pauses included)
//   GUI thread never stalls > 16 ms: listing 20 published devices, a 256 KiB
//   download, an export
//   downloader: 1 MiB-image package opened and checked <= 50 ms
//   8 boards (1 ms frame model) in parallel <= 1.1 x one board's time
#include "config/config.h"
#include "dfu/dfu_face_dlg.h"
#include "dfu/dfu_package.h"
#include "dfu/dfu_update_engine.h"
#include "dfu_device/dfu_image_builder.h"
#include "dfu_device/sim_dfu_device.h"
#include "dfu_downloader/dfu_downloader.h"
#include "gol.h"
#include "hid_common/hid_bridge_publisher.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "serial_port/hid_bridge.h"
#include "serial_port/hid_device_control.h"
#include "version/version.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Converts a QElapsedTimer reading in nanoseconds to milliseconds; for example, 1 500 000 ns gives
// 1.5.
double ms(qint64 ns) {
    return ns / 1e6;
}

// CPU time of this thread: on a machine shared with other work, wall times
// include waiting for a core.
double cpuMs() {
    // Only the calling thread is counted, so work done on other threads during the measurement
    // does not appear in the result.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Longest gap between 1 ms timer ticks on the GUI thread while work runs.
class StallMeter {
public:
    // Ticks are delivered by the GUI thread's event loop, so a gap far above 1 ms means the loop
    // was busy. For example, a handler that blocks for 20 ms makes the next tick see now - last of
    // about 20 ms. The lambda captures this, so the meter has to stay where it was built while the
    // timer runs.
    StallMeter() {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
    }
    void start() {
        clock.start();
        // The clock was just restarted, so the first gap counts from start(). Clearing worst keeps
        // each measurement separate from the previous one.
        last = 0;
        worst = 0;
        timer.start();
    }
    // Ticks only arrive while the caller processes events. The time between the last tick and
    // stop() is not added, so a block still running when stop() is called is not seen.
    double stop() {
        timer.stop();
        return ms(worst);
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
};

// Each processEvents call runs for at most 1 ms between checks of done, so timers and queued
// signals keep running. After limit_ms the function returns even if done is still false, and the
// caller cannot tell the two outcomes apart.
void waitUntil(const std::function<bool()>& done, int limit_ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

DfuPackageInputs inputs(const QByteArray& image) {
    DfuPackageInputs in;
    // The settings match the simulated device's default VID/PID, so the exported package targets
    // the boards created below. productionRun reuses these settings.
    in.title = QStringLiteral("LMQ472xDfu");
    in.image = image;
    in.settings.usb_vid = SimDfuDevice::DEFAULT_VID;
    in.settings.usb_pid = SimDfuDevice::DEFAULT_PID;
    in.settings.device_buff_size = 256;
    in.settings.usb_filter = QStringLiteral("&MI_02");
    return in;
}

bool report(const char* what, double value, double limit, const char* unit = "ms") {
    // The limit is inclusive. The result is folded into the overall verdict with &=.
    const bool ok = value <= limit;
    std::printf("%-58s %9.2f %s (target <= %.1f) %s\n", what, value, unit, limit, ok ? "ok" : "MISSED");
    return ok;
}

// Unlike cpuMs, this counts every thread of the process, so the production run's own threads are
// included.
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

double loadAverage() {
    double load[1] = {0};
    // getloadavg returns the number of samples it filled; -1 is reported when the one requested
    // sample is not available.
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// Each board gets its own serial text (B0, B1, …), 1 ms frame timing and a 100 ms restart_gone_ms.
// All boards share one backend. The function returns wall time and writes the process CPU time
// through cpu, which must not be null. A failing run is only printed; its time is still returned.
double productionRun(const QByteArray& image, int boards, double* cpu) {
    auto backend = std::make_shared<SimHidBackend>();
    std::vector<std::shared_ptr<SimDfuDevice>> devices;
    for (int i = 0; i < boards; ++i) {
        auto d = std::make_shared<SimDfuDevice>();
        d->setProduct(QStringLiteral("LMQ"), QStringLiteral("LMQ472x DFU"), QStringLiteral("B%1").arg(i));
        d->setFrameTiming(true);
        d->restart_gone_ms = 100;
        backend->addDevice(d);
        devices.push_back(d);
    }
    DfuPackageContents c;
    c.image = image;
    c.settings = inputs(image).settings;
    DfuProductionRun run(c, backend);
    QElapsedTimer t;
    t.start();
    const double c0 = processCpuMs();
    const int code = run.run();
    const double took = ms(t.nsecsElapsed());
    *cpu = processCpuMs() - c0;
    if (code != 0)
        std::printf("production run of %d boards failed (%d)\n", boards, code);
    return took;
}

} // namespace

int main(int argc, char** argv) {
    // The platform plugin is chosen when QApplication is constructed, so the variable must be set
    // first. It replaces any value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work;
    // The temporary directory becomes the working directory, so relative paths such as pkg and
    // res/file land inside it and are removed on exit.
    QDir::setCurrent(work.path());
    guiInit(&app);
    gol.language->setModel(LGM_EN);
    bool all = true;

    const QByteArray image = buildDfuImageOfSize(1 << 20);
    const QString downloader = QStringLiteral(LMQ472X_DFU);
    // outputDfuExe, 20 runs.
    std::vector<double> runs, cpu;
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpuMs();
        // Every run writes the same pkg path, so the package check below reads the package from
        // the last export.
        if (!DfuPackage::outputDfuExe(downloader, work.filePath("pkg"), inputs(image)))
            std::printf("export failed\n");
        runs.push_back(ms(t.nsecsElapsed()));
        cpu.push_back(cpuMs() - c0);
    }
    // After sorting 20 values, index 10 is the upper of the two middle values and back() is the
    // worst.
    std::sort(runs.begin(), runs.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf(
        "downloader %lld bytes; outputDfuExe CPU time: median %.2f ms, worst %.2f ms, load average %.2f\n",
        QFileInfo(downloader).size(), cpu[10], cpu.back(), loadAverage());
    all &= report("outputDfuExe 1 MiB, median of 20", runs[10], 20);
    all &= report("outputDfuExe 1 MiB, worst of 20", runs.back(), 50);

    // The downloader opens and checks its package.
    QFile::setPermissions(work.filePath("pkg"), QFileInfo(downloader).permissions());
    QElapsedTimer t;
    t.start();
    const double c0 = cpuMs();
    const DfuDownloaderPackage own = loadDownloaderPackage(work.filePath("pkg"));
    std::printf("package check CPU time: %.2f ms, load average %.2f\n", cpuMs() - c0, loadAverage());
    all &= report("downloader: 1 MiB package opened and checked", ms(t.nsecsElapsed()), 50);
    // A fast check that rejected the package still fails the benchmark.
    all &= own.ok;

    // The tab: export click to "Success", GUI stalls.
    QDir().mkpath(QStringLiteral("res/file"));
    // The downloader is copied into the relative res/file folder, under the file name gol.version
    // gives.
    QFile::copy(downloader, QStringLiteral("res/file/") + gol.version->dfu_exe_file);
    QFile img(work.filePath("fw.bin"));
    img.open(QIODevice::WriteOnly);
    img.write(buildDfuImageOfSize(256 * 1024));
    img.close();

    const QString hid_dir = work.filePath(QStringLiteral("hid"));
    HidBridge::setDir(hid_dir);
    std::vector<std::unique_ptr<HidBridgePublisher>> published;
    for (int i = 0; i < 20; ++i) {
        auto d = std::make_shared<SimDfuDevice>();
        d->setProduct(QStringLiteral("LMQ"), QStringLiteral("LMQ472x DFU"), QStringLiteral("P%1").arg(i));
        // The publishers stay alive in published until it is cleared after the download, so the 20
        // devices (dev0 to dev19) remain listed for both the listing and the download.
        published.push_back(std::make_unique<HidBridgePublisher>(d));
        published.back()->publish(QStringLiteral("dev%1").arg(i), hid_dir);
    }
    DfuFaceDlg dlg;
    dlg.show();
    dlg.setReflashFaceView();
    dlg.loadProgramFileView(work.filePath("fw.bin"), false);
    StallMeter meter;
    meter.start();
    QElapsedTimer listing;
    listing.start();
    // The reported value is the mean of five listings. The meter's result for this interval is
    // discarded.
    for (int i = 0; i < 5; ++i)
        dlg.findUsbDeviceView();
    const double list_ms = ms(listing.nsecsElapsed()) / 5;
    meter.stop();
    all &= report("listing 20 published devices (GUI thread, one listing)", list_ms, 16);

    const auto idle = [&] {
        // The export counts as finished only when the worker has stopped and the version button is
        // enabled again.
        return !dlg.engine()->isWorkerRunning() && dlg.form().getVersionBt->isEnabled();
    };
    meter.start();
    t.restart();
    dlg.form().outputDfuExeBt->click();
    // The click time stops when Success appears in the log. The following wait for idle lets the
    // meter cover the rest of the export.
    waitUntil([&] { return dlg.form().plainTextEdit->toPlainText().contains(QStringLiteral("Success")); });
    const double click_ms = ms(t.nsecsElapsed());
    waitUntil(idle);
    all &= report("export click to \"Success\" (256 KiB image)", click_ms, 100);
    all &= report("GUI stall during an export", meter.stop(), 16);

    meter.start();
    t.restart();
    dlg.form().startUpdateBt->click();
    // The download is over only when the dialog reports no download running as well as being idle.
    waitUntil([&] { return idle() && !dlg.isDownloadRunning(); });
    std::printf("256 KiB download through the virtual HID folder: %.0f ms\n", ms(t.nsecsElapsed()));
    all &= report("GUI stall during a 256 KiB download", meter.stop(), 16);
    published.clear();

    // Production runs: one board, then eight at once (1 ms frame model).
    const QByteArray fw = buildDfuImageOfSize(64 * 1024);
    double one_cpu = 0, eight_cpu = 0;
    const double one = productionRun(fw, 1, &one_cpu);
    const double eight = productionRun(fw, 8, &eight_cpu);
    std::printf("production run, 64 KiB, 1 ms frames: one board %.0f ms (CPU %.0f ms), eight boards %.0f ms "
                "(CPU %.0f ms), load average %.2f\n",
                one, one_cpu, eight, eight_cpu, loadAverage());
    // The ratio is one number with no unit; for example, one board at 700 ms and eight at 760 ms
    // gives about 1.09, which passes.
    all &= report("eight boards / one board", eight / one, 1.1, "x ");
    guiShutdown();
    return all ? 0 : 1;
}
