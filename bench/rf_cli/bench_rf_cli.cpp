// lmq-rf's own cost. The runs are the program's (RfCliRun, the code behind
// lmq-rf) against simulated boards on virtual serial ports (pseudo-terminals)
// and behind the simulated USB HID backend.
//
// 1. Per-test overhead: the time a test line reports minus the time the
//    board itself needs (N packet intervals for a counted transmitter test,
//    the requested time for receiver and carrier tests), median of 30.
// 2. A packet error rate sweep of 40 channels x 2 PHYs x 100 packets on a
//    shared air, against the sum of the packet times (count x interval).
#include "../bench_clock.h"
#include "rf_cli/rf_cli_options.h"
#include "rf_cli/rf_cli_run.h"
#include "rf_test_board/rf_test_board_hid.h"
#include "rf_test_board/rf_test_board_serial.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRuns = 30;

struct Output {
    QList<QJsonObject> lines;
};

// Runs lmq-rf's code with the arguments; the JSON result lines.
QList<QJsonObject> runJson(const QStringList& args, std::shared_ptr<HidBackend> backend, int* code) {
    const RfCliParse parse = RfCli::parseArguments(args + QStringList{"--json"});
    if (!parse.ok) {
        std::fprintf(stderr, "bad arguments: %s\n", qPrintable(parse.error));
        std::exit(2);
    }
    char* buf = nullptr;
    size_t len = 0;
    FILE* out = open_memstream(&buf, &len);
    std::atomic<bool> stop{false};
    *code = RfCliRun(parse.options, stop, std::move(backend), out, stderr).run();
    std::fclose(out);
    QList<QJsonObject> lines;
    for (const QByteArray& line : QByteArray(buf, static_cast<int>(len)).split('\n'))
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    std::free(buf);
    return lines;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Overhead in ms of each test line: its time less the board's own time.
std::vector<double> overheads(const QList<QJsonObject>& lines, double own_s) {
    std::vector<double> out;
    for (const QJsonObject& line : lines)
        out.push_back((line["time_s"].toDouble() - own_s) * 1000.0);
    return out;
}

struct Link {
    const char* name;
    QStringList args;
    std::shared_ptr<HidBackend> backend;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir air_dir;
    RfAir::setBaseDir(air_dir.path());

    RfTestBoardSerial serial_board;
    if (!serial_board.open()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    auto backend = std::make_shared<SimHidBackend>();
    auto hid_board = std::make_shared<RfTestBoardHid>(0x1234, 0x0001);
    backend->addDevice(hid_board);

    const QList<Link> links{{"serial (pty)", {"--port", serial_board.portName()}, nullptr},
                            {"USB HID (simulated)", {"--hid", "1234:0001"}, backend}};
    // 16 packets of 37 bytes on LE 1M: 16 x 625 us.
    const double tx_own = 16 * 625e-6;
    const double hold = 0.02;
    std::printf("Per-test overhead beyond the board's own test time, median of %d (ms):\n", kRuns);
    std::printf("%-22s %14s %14s %14s\n", "link", "tx (counted)", "rx", "carrier");
    for (const Link& link : links) {
        int code = 0;
        const auto tx =
            runJson(QStringList{"tx", "--packets", "16", "--repeat", QString::number(kRuns)} + link.args,
                    link.backend, &code);
        std::vector<double> rx, carrier;
        for (int i = 0; i < kRuns && code == 0; ++i) {
            for (const QJsonObject& l :
                 runJson(QStringList{"rx", "--time", QString::number(hold)} + link.args, link.backend, &code))
                rx.push_back((l["time_s"].toDouble() - hold) * 1000.0);
            for (const QJsonObject& l :
                 runJson(QStringList{"carrier", "--time", QString::number(hold)} + link.args, link.backend,
                         &code))
                carrier.push_back((l["time_s"].toDouble() - hold) * 1000.0);
        }
        if (code != 0) {
            std::fprintf(stderr, "a run failed (%d)\n", code);
            return 1;
        }
        std::printf("%-22s %14.2f %14.2f %14.2f\n", link.name, median(overheads(tx, tx_own)), median(rx),
                    median(carrier));
    }

    // The sweep: two boards on one air over virtual serial ports.
    RfTestBoardSerial a, b;
    a.board().joinAir(QStringLiteral("bench"), 1);
    b.board().joinAir(QStringLiteral("bench"), 2);
    if (!a.open() || !b.open())
        return 1;
    QElapsedTimer t;
    bench::printLoad("sweep starts:");
    const double cpu0 = bench::processCpuMs();
    t.start();
    int code = 0;
    const auto rows = runJson({"per", "--tx", a.portName(), "--rx", b.portName(), "--channels", "0-39",
                               "--phys", "1M,2M", "--packets", "100", "--no-rssi"},
                              nullptr, &code);
    const double wall = t.elapsed() / 1000.0;
    const double cpu = (bench::processCpuMs() - cpu0) / 1000.0;
    // 37-byte packets: 376 us on LE 1M, 192 us on LE 2M, both in 625 us intervals.
    const double packets_s = 40 * 2 * 100 * 625e-6;
    std::printf("\nPER sweep 40 channels x 2 PHYs x 100 packets on a shared air (exit %d, %d rows):\n", code,
                int(rows.size()));
    std::printf("  wall %.3f s, sum of packet times %.3f s, ratio %.3f (target <= 1.1)\n", wall, packets_s,
                wall / packets_s);
    std::printf("  process CPU %.3f s (tool and both simulated boards), %s\n", cpu, bench::Load().text);
    return code == 0 && rows.size() == 80 ? 0 : 1;
}
