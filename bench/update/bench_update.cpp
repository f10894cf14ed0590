// Self-update timings against a local server (tests/update/update_server.py):
//   check: request to parsed reply, median of 50 (target: at most 50 ms)
//   menu: check-update click to the question box, median of 20 (100 ms)
//   download: 64 MiB signed file, digest and signature included: at most
//             6 ms of the tool's CPU per MB; 100 MB/s wall on a quiet machine
//   stall: longest GUI-thread gap while the menu check, the menu download
//          with its progress dialog and an unpack run (16 ms)
#include "../bench_clock.h"
#include "gol.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "update/version_update.h"
#include "update_fixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {
// Returns the upper middle element for even sizes, e.g. index 25 of 50 samples; callers pass the
// 50 check times or the 20 click times.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Longest gap between GUI event-loop turns while `running` holds.
struct StallMeter {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer timer;
    // The 1 ms timer records now minus last each time it fires; if the GUI thread blocks for 20
    // ms, the next firing raises worst to about 20 ms. worst only grows until reset.
    StallMeter() {
        clock.start();
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
        last = clock.nsecsElapsed();
        timer.start();
    }
    double worstMs() const { return worst / 1e6; }
    // last is restarted too, so the time before reset does not count toward the first gap.
    void reset() {
        worst = 0;
        last = clock.nsecsElapsed();
    }
};

// Runs events in batches of up to 5 ms until done returns true or ms elapses; it does not report
// which happened, so callers check the outcome themselves.
void spinUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}
} // namespace

int main(int argc, char* argv[]) {
    // The platform must be set before QApplication is constructed, because it is chosen at
    // construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString served = tmp.path() + QStringLiteral("/served");
    const QString work = tmp.path() + QStringLiteral("/top/work");
    QDir().mkpath(served);
    QDir().mkpath(work);
    // The tool works in tmp/top/work; the menu download is later waited for as big.zip in the
    // directory above it.
    QDir::setCurrent(work);
    ReleaseKey key;
    UpdateServer http(served);
    // Either a failed key generation or a server that did not start ends the run with status 1.
    if (!key.make(tmp.path()) || !http.ok()) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    UpdateSettings s;
    s.server = http.base();
    s.public_key = key.public_b64;

    // Check.
    http.setReply("version=18000\nfileurl=" + http.url(QStringLiteral("/files/big.zip")).toUtf8() + "\n");
    {
        VersionUpdate vu(s);
        std::vector<double> ms;
        for (int i = 0; i < 50; ++i) {
            QElapsedTimer t;
            t.start();
            // Each of the 50 checks must parse version 18000 from the reply, otherwise the run
            // exits with status 1.
            const ServerVersion r = vu.getServerVersion();
            ms.push_back(t.nsecsElapsed() / 1e6);
            if (r.version != 18000)
                return 1;
        }
        std::printf("check: median %.2f ms (target <= 50)\n", median(ms));
    }

    // 64 MiB download.
    const QByteArray big(64 << 20, 'x');
    {
        QFile f(served + QStringLiteral("/big.zip"));
        f.open(QIODevice::WriteOnly);
        f.write(big);
    }
    // The file is signed after it is fully written, so the signature covers its final content.
    key.sign(served + QStringLiteral("/big.zip"));
    {
        VersionUpdate vu(s);
        int calls = 0;
        const double wall0 = bench::wallMs(), cpu0 = bench::processCpuMs();
        // The progress callback only counts calls; their number is printed.
        const DownloadResult r = vu.downloadUpdateFile(
            http.url(QStringLiteral("/files/big.zip")), [&](qint64, qint64) { ++calls; }, tmp.path());
        const double wall = bench::wallMs() - wall0, cpu = bench::processCpuMs() - cpu0;
        const double mb = big.size() / 1e6;
        std::printf("download: 64 MiB, wall %.0f ms = %.1f MB/s, tool CPU %.0f ms = %.2f ms/MB, %d progress "
                    "calls, ok %d (target <= 6 ms/MB CPU; >= 100 MB/s wall on a quiet machine) %s\n",
                    wall, mb / (wall / 1e3), cpu, cpu / mb, calls, r.ok, bench::Load().text);
        QFile::remove(r.path);
    }

    // --download-only stops after the check and the download, before any GUI is built.
    if (argc > 1 && QByteArray(argv[1]) == "--download-only")
        return 0;
    // GUI: menu click to box, and stalls.
    guiInit(&app);
    {
        MainDlg dlg;
        // Replaces the dialog's updater with one that uses the local server and the test key.
        dlg.version_update = std::make_unique<VersionUpdate>(s);
        QElapsedTimer click;
        std::vector<double> to_box;
        bool answer = false;
        int boxes = 0;
        // Stands in for the modal box: it records the time since the click, counts boxes and
        // answers Yes or No from answer, so while answer is false each update offer is declined.
        dlg.setMessageBoxRunner([&](QMessageBox*) {
            to_box.push_back(click.nsecsElapsed() / 1e6);
            ++boxes;
            return int(answer ? QMessageBox::Yes : QMessageBox::No);
        });
        dlg.show();
        // During start-up the server reports 17000; once start-up is done and 300 ms have passed,
        // it advertises 18000 for the menu checks.
        http.setReply("version=17000\n");
        spinUntil([&] { return dlg.startupDone(); }, 3000);
        QThread::msleep(300);
        http.setReply("version=18000\nfileurl=" + http.url(QStringLiteral("/files/big.zip")).toUtf8() + "\n");
        StallMeter stall;
        // Two seconds of idle spinning give the baseline gap for comparison.
        spinUntil([] { return false; }, 2000);
        const double idle_stall = stall.worstMs();
        stall.reset();
        for (int i = 0; i < 20; ++i) {
            const int before = boxes;
            click.start();
            dlg.dealCheckUpdate();
            // Each of the 20 clicks waits up to 3 s for one more box before the next click.
            spinUntil([&] { return boxes > before; }, 3000);
        }
        const double check_stall = stall.worstMs();
        std::printf("menu: click to box median %.2f ms (target <= 100)\n", median(to_box));

        stall.reset();
        // Answering Yes now lets the check go on to the download with its progress dialog.
        answer = true;
        const int before = boxes;
        dlg.dealCheckUpdate();
        // The download ends with the file shown; wait for the file.
        const QString name = QDir(work).absoluteFilePath(QStringLiteral("big.zip"));
        const QString parent = QDir(work + QStringLiteral("/..")).absoluteFilePath(QStringLiteral("big.zip"));
        // Done once a box has appeared, big.zip exists in the parent directory and updateFace() is
        // false, or after 20 s.
        spinUntil([&] { return boxes > before && QFile::exists(parent) && !dlg.updateFace(); }, 20000);
        const double download_stall = stall.worstMs();
        Q_UNUSED(name);

        // Unpack of a 16 MiB archive on a worker.
        const QString zip = work + QStringLiteral("/rel.zip");
        // python3 writes rel.zip holding one 16 MiB entry, rel/tool, with Unix mode 0755.
        QProcess::execute(
            QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n"
                            "i = zipfile.ZipInfo('rel/tool'); i.external_attr = 0o100755 << 16\n"
                            "z.writestr(i, b'p' * (16 << 20))\nz.close()\n"),
             zip});
        stall.reset();
        bool unpacked = false;
        // Unpacking runs on its own thread while the GUI thread spins, so the stall figure
        // measures GUI responsiveness during the unpack; wait() afterwards makes sure it ended
        // even if the 20 s limit passed.
        std::unique_ptr<QThread> t(
            QThread::create([&] { unpacked = dlg.version_update->checkFileAndUnZip(zip); }));
        t->start();
        spinUntil([&] { return t->isFinished(); }, 20000);
        t->wait();
        std::printf("stall: idle baseline %.2f ms, check %.2f ms, download %.2f ms, unpack %.2f ms (unpacked "
                    "%d; target <= 16)\n",
                    idle_stall, check_stall, download_stall, stall.worstMs(), unpacked);
        dlg.close();
    }
    // Called after the dialog's scope has closed, so the window is already destroyed.
    guiShutdown();
    return 0;
}
