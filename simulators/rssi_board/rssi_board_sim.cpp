/*
 * Simulates an RSSI scanning board on a pseudo-terminal. One worker thread, started by start(),
 * reads host bytes, picks checksummed start and stop frames out of them and, while collecting,
 * sends one report frame per scan period with synthetic readings for the chosen channel range.
 * Every frame is 0x5A, a code, a length, the payload and a one-byte sum of all bytes before it.
 * state_mutex guards the range, dwell, faults and the random generator, which both the setters and
 * the worker use. Faults are rolled per report in thousandths.
 */
#include "rssi_board/rssi_board_sim.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kHead = 0x5A;
constexpr int kStartCmd = 0x00;
constexpr int kStopCmd = 0x01;
constexpr int kReportCmd = 0x02;
constexpr int kMaxChannel = 39;
constexpr double kDefaultDwellMs = 1.25;
constexpr double kMinScanMs = 10.0;
constexpr int kIdlePollMs = 50;

// Sum modulo 256: for 5A 01 01 55 it is 0x5A + 0x01 + 0x01 + 0x55 = 0xB1.
quint8 sum(const QByteArray& bytes) {
    unsigned s = 0;
    for (char c : bytes)
        s += quint8(c);
    return quint8(s & 0xFF);
}

QByteArray withChecksum(QByteArray frame) {
    frame.append(char(sum(frame)));
    return frame;
}

double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}
} // namespace

RssiBoardSim::RssiBoardSim(quint32 seed) : rng(seed) {}

RssiBoardSim::~RssiBoardSim() {
    stop();
}

// Stops any earlier line and thread first, so calling start again replaces them.
bool RssiBoardSim::start(const QString& publish_name) {
    stop();
    if (!pty.open(publish_name))
        return false;
    quit = false;
    running = true;
    worker = std::thread([this] { run(); });
    return true;
}

// quit is set before the close, so the worker sees it as soon as readSome returns; join runs only
// if a thread exists, so repeated calls do nothing more.
void RssiBoardSim::stop() {
    quit = true;
    pty.close(); // wakes the board thread out of its read
    if (worker.joinable())
        worker.join();
    running = false;
    collecting = false;
}

void RssiBoardSim::setFaults(const Faults& f) {
    std::lock_guard<std::mutex> lock(state_mutex);
    faults = f;
}

// Rejects a range outside 0 to 39, a reversed range, or a dwell that does not fit a byte. A
// rejected call leaves the range, dwell and collecting as they were.
void RssiBoardSim::startStreaming(int start_ch, int end_ch, int dwell_ms) {
    if (start_ch < 0 || end_ch > kMaxChannel || start_ch > end_ch || dwell_ms < 0 || dwell_ms > 255)
        return;
    std::lock_guard<std::mutex> lock(state_mutex);
    first_ch = start_ch;
    last_ch = end_ch;
    dwell = dwell_ms;
    collecting = true;
}

QVector<int> RssiBoardSim::lastStartParams() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return {first_ch, last_ch, dwell};
}

// A dwell of 0 means 1.25 ms per channel, and no period is below 10 ms. For 40 channels at dwell 0
// the period is 50 ms; 5 channels at 1 ms give 5, raised to 10.
double RssiBoardSim::scanPeriodMs(int n, int dwell_ms) {
    const double per_channel = dwell_ms > 0 ? dwell_ms : kDefaultDwellMs;
    return std::max(kMinScanMs, n * per_channel);
}

QByteArray RssiBoardSim::buildReport(const QVector<int>& values) {
    QByteArray frame;
    frame.append(char(kHead)).append(char(kReportCmd)).append(char(values.size()));
    for (int v : values)
        frame.append(char(qint8(std::clamp(v, -128, 127))));
    return withChecksum(frame);
}

QByteArray RssiBoardSim::buildCmdReport(int code, bool ok) {
    QByteArray frame;
    // One payload byte: 0x55 for success, 0xAA for failure.
    frame.append(char(kHead)).append(char(code)).append(char(1)).append(char(ok ? 0x55 : 0xAA));
    return withChecksum(frame);
}

QVector<int> RssiBoardSim::scanValues(int first, int last, double t_ms) {
    // Locked because the random generator is shared with the other fault rolls and with setters on
    // other threads.
    std::lock_guard<std::mutex> lock(state_mutex);
    std::normal_distribution<double> noise(0.0, 2.5);
    std::uniform_int_distribution<int> burst(0, 99);
    // A 20 MHz wide interferer (ten channels) drifting across the band once
    // every 90 s, peaking at about -58 dBm.
    const double centre = 19.5 + 17.0 * std::sin(t_ms / 90000.0 * 2 * M_PI);
    QVector<int> out;
    for (int ch = first; ch <= last; ++ch) {
        double v = -94.0 + noise(rng);
        const double d = (ch - centre) / 4.0;
        // The interferer falls 12 dB at four channels from its centre (d = 1, giving -70) and 48
        // dB at eight. A channel shows the noise floor or the interferer, whichever is higher.
        v = std::max(v, -58.0 - 12.0 * d * d + noise(rng));
        if (ch == 0 || ch == 12 || ch == kMaxChannel) {
            // Advertising channels: strong, with packets caught or missed.
            v = burst(rng) < 70 ? -42.0 - (ch == 12 ? 6 : 0) + 2 * noise(rng) : -88.0 + noise(rng);
        }
        // Readings are clamped to -127 to -1, so only injected odd values can reach 0 or above.
        out.append(std::clamp(int(std::lround(v)), -127, -1));
    }
    return out;
}

bool RssiBoardSim::roll(int per_mille) {
    std::lock_guard<std::mutex> lock(state_mutex);
    // Zero or negative never fires; 1000 always fires, since the draw is 0 to 999.
    return per_mille > 0 && std::uniform_int_distribution<int>(0, 999)(rng) < per_mille;
}

void RssiBoardSim::sendScan(double t_ms) {
    int first, last;
    Faults f;
    {
        // Range and faults are copied once under the lock, so a setter running mid-scan cannot mix
        // two settings in one report.
        std::lock_guard<std::mutex> lock(state_mutex);
        first = first_ch;
        last = last_ch;
        f = faults;
    }
    QByteArray out;
    // Stray bytes, any foreign frame and the report are collected in one buffer and go out in a
    // single write.
    if (roll(f.garbage_per_mille)) {
        std::lock_guard<std::mutex> lock(state_mutex);
        const int count = std::uniform_int_distribution<int>(1, 12)(rng);
        for (int i = 0; i < count; ++i)
            out.append(char(std::uniform_int_distribution<int>(0, 255)(rng)));
    }
    if (roll(f.foreign_per_mille)) {
        // A frame as if for a range one channel wider or narrower.
        const int other_last = last < kMaxChannel ? last + 1 : std::max(first, last - 1);
        if (other_last != last)
            out.append(buildReport(scanValues(first, other_last, t_ms)));
    }
    QVector<int> values = scanValues(first, last, t_ms);
    if (roll(f.odd_value_per_mille)) {
        // A reading the radio cannot give: the byte carries it all the same.
        static const int odd[] = {0, 1, 42, 127, -128};
        std::lock_guard<std::mutex> lock(state_mutex);
        const int at = std::uniform_int_distribution<int>(0, values.size() - 1)(rng);
        values[at] = odd[std::uniform_int_distribution<int>(0, 4)(rng)];
    }
    QByteArray frame = buildReport(values);
    // Flipping one checksum bit makes the frame fail a sum check on the receiving side.
    if (roll(f.corrupt_per_mille))
        frame[frame.size() - 1] = char(frame.back() ^ 0x10);
    out.append(frame);
    // A full line (nobody reads) makes the write fail after a while; the
    // board drops the frame and goes on, as a UART would.
    if (pty.write(out))
        ++reports_sent;
}

void RssiBoardSim::run() {
    const Clock::time_point t0 = Clock::now();
    double next_scan = 0;
    while (!quit) {
        int wait = kIdlePollMs;
        if (collecting)
            wait = std::clamp(int(std::ceil(next_scan - msSince(t0))), 0, kIdlePollMs);
        pending.append(pty.readSome(wait));
        if (quit || !pty.isOpen())
            break;
        handleInput();
        if (!collecting) {
            // While idle, next_scan follows the clock, so the first report after a start goes out
            // at once rather than as a backlog.
            next_scan = msSince(t0);
            continue;
        }
        const double now = msSince(t0);
        if (now < next_scan)
            continue;
        sendScan(now);
        int n, d;
        {
            std::lock_guard<std::mutex> lock(state_mutex);
            n = last_ch - first_ch + 1;
            d = dwell;
        }
        // The next target comes from the previous target, not from now, so time spent sending does
        // not slow the report rate.
        next_scan += scanPeriodMs(n, d);
        if (next_scan < now) // fell behind (a blocked write): no catch-up burst
            next_scan = now;
    }
}

// Bytes before a header are dropped, and without any header the whole buffer goes. An unknown code
// or a bad checksum drops only the header byte, so a real frame that starts inside those bytes can
// still be found.
void RssiBoardSim::handleInput() {
    for (;;) {
        const int head = pending.indexOf(char(kHead));
        if (head < 0) {
            pending.clear();
            return;
        }
        pending.remove(0, head);
        // Head, code and length are needed before the frame size is known.
        if (pending.size() < 3)
            return;
        const int code = quint8(pending[1]);
        // The host's start command carries three parameters under a length
        // byte of 2; it is recognised by its code and fixed size.
        const int size = code == kStartCmd ? 7 : quint8(pending[2]) + 4;
        if (code != kStartCmd && code != kStopCmd) {
            pending.remove(0, 1);
            continue;
        }
        // An incomplete frame stays in pending until more bytes arrive.
        if (pending.size() < size)
            return;
        const QByteArray cmd = pending.left(size);
        if (sum(cmd.left(size - 1)) != quint8(cmd.back())) {
            pending.remove(0, 1);
            continue;
        }
        pending.remove(0, size);
        if (code == kStartCmd)
            handleStart(cmd);
        else
            handleStop();
    }
}

void RssiBoardSim::handleStart(const QByteArray& cmd) {
    ++start_cmds;
    const int s = quint8(cmd[3]), e = quint8(cmd[4]), t = quint8(cmd[5]);
    const Answer answer = start_answer;
    if (answer == Answer::Silent)
        return;
    // Refused starts and reversed or out-of-band ranges are answered with failure; dwell needs no
    // check, since one byte always fits startStreaming's limit.
    const bool ok = answer == Answer::Accept && s <= e && e <= kMaxChannel;
    if (ok)
        startStreaming(s, e, t);
    pty.write(buildCmdReport(kStartCmd, ok));
}

void RssiBoardSim::handleStop() {
    ++stop_cmds;
    const Answer answer = stop_answer;
    if (answer == Answer::Silent)
        return;
    // Refuse answers failure but leaves the board collecting; a stop is answered even when nothing
    // was running.
    if (answer == Answer::Accept)
        collecting = false;
    pty.write(buildCmdReport(kStopCmd, answer == Answer::Accept));
}
