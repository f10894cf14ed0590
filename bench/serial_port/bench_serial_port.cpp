// Round-trip latency of the serial link against a board that answers at
// once, and the CPU an open idle link costs.
//   bench_serial_port [round trips]
#include "serial_common/pty_device.h"
#include "serial_port/serial_port_ctrl.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

// The board: every 7-byte command is answered with a 7-byte event at once.
QByteArray answer(QByteArray& pending) {
    QByteArray reply;
    while (pending.size() >= 7) {
        reply.append(QByteArray::fromHex("040E0401030C00"));
        pending.remove(0, 7);
    }
    return reply;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(10, atoi(argv[1])) : 5000;
    QTemporaryDir dir;
    SerialPortFind::setVirtualPortDir(dir.path());

    PtyDevice board;
    if (!board.open("bench_board")) {
        std::fprintf(stderr, "cannot open a pseudo-terminal\n");
        return 1;
    }
    board.startResponder(answer);
    SerialPortCtrl link;
    link.setPortNum(board.portName());
    if (!link.open()) {
        std::fprintf(stderr, "cannot open the link\n");
        return 1;
    }

    const QByteArray cmd = QByteArray::fromHex("01030C03010203");
    std::vector<double> us;
    us.reserve(rounds);
    int failures = 0;
    const double cpu0 = processCpuSeconds();
    const Clock::time_point wall0 = Clock::now();
    for (int i = 0; i < rounds + 100; ++i) {
        const Clock::time_point t0 = Clock::now();
        const bool ok = link.send(cmd) && link.read(7, 1.0).ok;
        const double dt = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        if (i < 100) // warm-up
            continue;
        failures += ok ? 0 : 1;
        us.push_back(dt);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    const double cpu = processCpuSeconds() - cpu0;
    std::printf("round trip send(7 bytes) + read(7, 1.0), %d rounds, %d failed\n", rounds, failures);
    std::printf("  median %.1f us   p90 %.1f us   p99 %.1f us   max %.1f us\n", percentile(us, 0.5),
                percentile(us, 0.9), percentile(us, 0.99), percentile(us, 1.0));
    std::printf("  process CPU %.2f s over %.2f s wall (both ends in this process)\n", cpu, wall);

    board.stopResponder();
    link.clearRxBuffer();
    const double idle0 = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double idle = processCpuSeconds() - idle0;
    std::printf("idle open link: %.3f ms CPU over 2 s (%.4f %% of one core)\n", idle * 1e3,
                idle / 2.0 * 100.0);
    link.close();
    return failures == 0 ? 0 : 2;
}
