// Cost of one collection tick on the GUI thread: 25 queued full-range
// reports taken from the serial link, checked and turned into bars and RSSI
// history, plus one redraw of the chart (80 bars, 40 labels) and of the full
// 200 x 40 waterfall under it, offscreen. The reports come through a real
// pseudo-terminal into the link's receive buffer.
#include "../bench_clock.h"
#include "config/config.h"
#include "gol.h"
#include "main_face/gui_init.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_signal_collection/rssi_chart_view.h"
#include "rf_signal_collection/rssi_waterfall_view.h"
#include "rssi_board/rssi_board_sim.h"
#include "serial_common/pty_device.h"
#include "serial_port/serial_port_ctrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <qwt_plot.h>
#include <random>
#include <vector>

namespace {
// Each timed tick takes 25 reports of 40 channels each.
constexpr int kReportsPerTick = 25;
// 110 rounds less 10 warm-up rounds leave 100 samples, so p95 and p99 are the 96th and 100th
// sorted values.
constexpr int kRounds = 110;
// Warm-up rounds: fonts and caches, and a full waterfall (200 scans).
constexpr int kWarmUp = 10;

// Answers start and stop with success and streams nothing by itself.
QByteArray answerCommands(QByteArray& pending) {
    QByteArray out;
    for (;;) {
        // A command frame starts at byte 0x5A. With no such byte the buffer is dropped, and with
        // fewer than 4 bytes from the head it waits for more.
        const int head = pending.indexOf(char(0x5A));
        if (head < 0 || pending.size() - head < 4) {
            if (head < 0)
                pending.clear();
            return out;
        }
        // Bytes before the head are discarded. The second byte picks the frame length, 7 for code
        // 0 and 4 otherwise, and a short frame waits for more bytes.
        pending.remove(0, head);
        const int code = quint8(pending[1]);
        const int size = code == 0 ? 7 : 4;
        if (pending.size() < size)
            return out;
        pending.remove(0, size);
        // Each complete frame is answered with a success report for its code, and the loop goes on
        // for any further frames.
        out.append(RssiBoardSim::buildCmdReport(code, true));
    }
}

struct Stats {
    std::vector<double> ms;
    void print(const char* name) {
        std::sort(ms.begin(), ms.end());
        // Needs at least one sample; the percentiles are taken by index into the sorted times.
        std::printf("%-34s min %6.2f  median %6.2f  p95 %6.2f  p99 %6.2f  max %6.2f ms\n", name, ms.front(),
                    ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms[ms.size() * 99 / 100], ms.back());
    }
};
} // namespace

int main(int argc, char** argv) {
    // Forced to offscreen, whatever the environment says.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir work, ports;
    QDir::setCurrent(work.path());
    // Virtual ports are looked up in a temporary folder belonging to this run.
    SerialPortFind::setVirtualPortDir(ports.path());
    guiInit(&app);

    PtyDevice board;
    if (!board.open(QStringLiteral("bench"))) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    // The responder only answers commands; the reports are written below by the loop itself.
    board.startResponder(answerCommands);
    gol.face_cfg->setStrCfgValue(QStringLiteral("SGCL_PORT"), board.portName());
    {
        RfSignalCollectionDlg dlg;
        dlg.resize(900, 560);
        dlg.show();
        dlg.initFaceView();
        // The port has to be open before collection starts.
        dlg.form().portCtrlButton->click();
        dlg.form().collectionCtrlButton->click();
        if (!dlg.isCollecting()) {
            std::fprintf(stderr, "collection did not start\n");
            return 1;
        }
        // Every value between the range ends, so all 40 highest bars get a
        // label.
        std::mt19937 rng(3);
        std::uniform_int_distribution<int> dbm(-100, -25);
        Stats tick, redraw, waterfall, both, both_cpu;
        bench::printLoad("before:");
        for (int round = 0; round < kRounds; ++round) {
            QByteArray burst;
            for (int r = 0; r < kReportsPerTick; ++r) {
                QVector<int> scan;
                for (int ch = 0; ch < 40; ++ch)
                    scan.append(dbm(rng));
                burst.append(RssiBoardSim::buildReport(scan));
            }
            board.write(burst);
            // The sleep comes before the timer starts, so the transfer time is not measured.
            QThread::msleep(30); // into the link's receive buffer
            QElapsedTimer t;
            // Thread CPU time is taken alongside wall time to tell waiting apart from work.
            const double cpu0 = bench::threadCpuMs();
            t.start();
            dlg.checkCollection();
            const qint64 t_tick = t.nsecsElapsed();
            const QPixmap shot = dlg.chartView()->plot()->grab();
            const qint64 t_bars = t.nsecsElapsed();
            const QPixmap history = dlg.waterfallView()->grab();
            const qint64 t_all = t.nsecsElapsed();
            const double cpu = bench::threadCpuMs() - cpu0;
            // Checked once, on the first round, after its 25 reports.
            if (round == 0 && dlg.chartView()->barLabels().size() != 40) {
                std::fprintf(stderr, "expected 40 labels, got %d\n", dlg.chartView()->barLabels().size());
                return 1;
            }
            // Warm-up rounds do the full work but are not recorded; their 10 x 25 = 250 reports
            // exceed the 200 rows the waterfall must hold.
            if (round < kWarmUp)
                continue;
            if (dlg.scanHistory().waterfallRows() != 200) {
                std::fprintf(stderr, "the waterfall is not full\n");
                return 1;
            }
            // The stamps split one round: collection up to t_tick, the chart grab up to t_bars,
            // and the waterfall grab up to t_all.
            tick.ms.push_back(t_tick / 1e6);
            redraw.ms.push_back((t_bars - t_tick) / 1e6);
            waterfall.ms.push_back((t_all - t_bars) / 1e6);
            both.ms.push_back(t_all / 1e6);
            both_cpu.ms.push_back(cpu);
        }
        std::printf("%d reports per tick, chart %dx%d, %d rounds\n", kReportsPerTick,
                    dlg.chartView()->plot()->width(), dlg.chartView()->plot()->height(), kRounds - kWarmUp);
        std::printf("waterfall %dx%d\n", dlg.waterfallView()->width(), dlg.waterfallView()->height());
        tick.print("tick (25 reports)");
        redraw.print("redraw (80 bars, 40 labels)");
        waterfall.print("redraw (200 x 40 waterfall)");
        both.print("tick + bars + waterfall");
        both_cpu.print("the same, GUI thread CPU");
        std::printf("target: tick + bars + waterfall p95 <= 8 ms\n");
        bench::printLoad("after:");
        // Collection stops before the dialog is destroyed and the pseudo-terminal is closed.
        dlg.closeStopCollection();
    }
    board.close();
    guiShutdown();
    return 0;
}
