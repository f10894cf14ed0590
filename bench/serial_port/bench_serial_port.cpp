// Round-trip latency of the serial link against a board that answers at
// once, beside the raw pseudo-terminal round trip measured in the same run
// (target: the link's median at most 1.2 x the raw median), and the CPU an
// open idle link costs. A third line runs the link against the raw line's
// lean echo peer instead of the simulated board, which tells the link's own
// cost from the board simulator's.
//   bench_serial_port [round trips] [--reference file.c]
// With --reference, a C program of the same measurement is also built with
// cc and run, and its line printed.
#include "../bench_clock.h"
#include "serial_common/pty_device.h"
#include "serial_port/serial_port_ctrl.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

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

struct Sample {
    std::vector<double> us;
    double cpu_ms = 0;
    double wall_ms = 0;
    int failures = 0;
    void print(const char* name) const {
        std::printf(
            "  %-26s median %6.1f us  p90 %6.1f us  p99 %6.1f us | per trip: wall %.1f us, CPU %.1f us "
            "(%zu trips, %d failed)\n",
            name, percentile(us, 0.5), percentile(us, 0.9), percentile(us, 0.99), wall_ms * 1e3 / us.size(),
            cpu_ms * 1e3 / us.size(), us.size(), failures);
    }
};

// A raw pseudo-terminal pair with a peer thread that echoes 7-byte blocks
// (poll, read, write), and the same 7-byte write + read from this thread:
// the least a round trip between two threads costs on this machine.
class RawPty {
public:
    bool open() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        if (slave < 0)
            return false;
        for (int fd : {master, slave}) {
            termios t{};
            tcgetattr(fd, &t);
            cfmakeraw(&t);
            tcsetattr(fd, TCSANOW, &t);
        }
        peer = std::thread([this] { echo(); });
        return true;
    }
    ~RawPty() {
        if (slave >= 0)
            ::close(slave); // the peer's poll ends with a hang-up
        if (peer.joinable())
            peer.join();
        if (master >= 0)
            ::close(master);
    }
    QString slavePath() const { return master >= 0 ? QString::fromLocal8Bit(ptsname(master)) : QString(); }
    bool trip(const char* cmd) {
        if (::write(slave, cmd, 7) != 7)
            return false;
        char r[7];
        int got = 0;
        while (got < 7) {
            pollfd p{slave, POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0)
                return false;
            const ssize_t n = ::read(slave, r + got, size_t(7 - got));
            if (n > 0)
                got += int(n);
        }
        return true;
    }

private:
    void echo() {
        char b[64];
        int got = 0;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0 || !(p.revents & POLLIN))
                return;
            const ssize_t n = ::read(master, b + got, sizeof b - size_t(got));
            if (n <= 0)
                return;
            got += int(n);
            while (got >= 7) {
                if (::write(master, b, 7) != 7)
                    return;
                std::memmove(b, b + 7, size_t(got - 7));
                got -= 7;
            }
        }
    }
    int master = -1;
    int slave = -1;
    std::thread peer;
};

template <typename Trip> void measure(Sample& s, int rounds, Trip trip) {
    const double cpu0 = bench::processCpuMs(), wall0 = bench::wallMs();
    for (int i = 0; i < rounds; ++i) {
        const Clock::time_point t0 = Clock::now();
        const bool ok = trip();
        s.us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        s.failures += ok ? 0 : 1;
    }
    s.cpu_ms += bench::processCpuMs() - cpu0;
    s.wall_ms += bench::wallMs() - wall0;
}

void runReference(const QString& source) {
    QTemporaryDir dir;
    const QString exe = dir.filePath(QStringLiteral("pty_rtt"));
    if (QProcess::execute(QStringLiteral("cc"), {QStringLiteral("-O2"), QStringLiteral("-pthread"), source,
                                                 QStringLiteral("-o"), exe}) != 0) {
        std::printf("  reference program: build failed\n");
        return;
    }
    QProcess p;
    p.start(exe, QStringList());
    p.waitForFinished(120000);
    std::printf("  reference program: %s", p.readAllStandardOutput().constData());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rounds = 5000;
    QString reference;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--reference" && i + 1 < argc)
            reference = QString::fromLocal8Bit(argv[++i]);
        else
            rounds = std::max(100, atoi(argv[i]));
    }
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
    RawPty raw, echo;
    SerialPortCtrl echo_link;
    if (!link.open() || !raw.open() || !echo.open()) {
        std::fprintf(stderr, "cannot open the link\n");
        return 1;
    }
    echo_link.setPortNum(echo.slavePath());
    if (!echo_link.open()) {
        std::fprintf(stderr, "cannot open the link on the echo peer\n");
        return 1;
    }

    const QByteArray cmd = QByteArray::fromHex("01030C03010203");
    const char raw_cmd[7] = {1, 0x1f, 0x20, 3, 0, 0x25, 0};
    auto linkTrip = [&] { return link.send(cmd) && link.read(7, 1.0).ok; };
    auto rawTrip = [&] { return raw.trip(raw_cmd); };
    auto echoTrip = [&] { return echo_link.send(cmd) && echo_link.read(7, 1.0).ok; };
    Sample warm, ours, bare, on_echo;
    measure(warm, 100, linkTrip);
    measure(warm, 100, rawTrip);
    measure(warm, 100, echoTrip);
    // Interleaved blocks, so both see the same load on a shared machine.
    bench::printLoad("before:");
    const int block = 250;
    for (int done = 0; done < rounds; done += block) {
        measure(bare, block, rawTrip);
        measure(ours, block, linkTrip);
        measure(on_echo, block, echoTrip);
    }
    std::printf("round trip, 7-byte command + 7-byte reply, %d trips each, interleaved in blocks of %d:\n",
                rounds, block);
    bare.print("raw pseudo-terminal");
    ours.print("link: send + read(7, 1.0)");
    const double ratio = percentile(ours.us, 0.5) / percentile(bare.us, 0.5);
    std::printf("  link / raw (medians): %.2f x (target <= 1.2)   %s\n", ratio,
                ratio <= 1.2 ? "ok" : "MISSED");
    on_echo.print("link on the raw echo peer");
    std::printf("  link on the echo peer / raw (medians): %.2f x (the link's own cost, without the board "
                "simulator's)\n",
                percentile(on_echo.us, 0.5) / percentile(bare.us, 0.5));
    std::printf("  (process CPU covers both ends: the board or echo thread runs in this process)\n");
    bench::printLoad("after:");
    if (!reference.isEmpty())
        runReference(reference);

    board.stopResponder();
    link.clearRxBuffer();
    const double idle0 = bench::processCpuMs();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double idle = bench::processCpuMs() - idle0;
    std::printf("idle open link: %.3f ms CPU over 2 s (%.4f %% of one core)\n", idle, idle / 2000.0 * 100.0);
    link.close();
    echo_link.close();
    return ours.failures == 0 && bare.failures == 0 && on_echo.failures == 0 ? 0 : 2;
}
