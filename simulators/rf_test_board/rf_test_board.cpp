/*
 * Simulates the board's HCI command side. takePackets cuts command packets from the incoming
 * bytes. handlePacket records each one, applies the configured faults and builds the reply in
 * answer() under the mutex. queueOutput then puts the reply on a queue ordered by due time. The
 * worker thread in run() delivers due items through the sink outside the lock. A counted
 * transmitter test also queues an automatic end report tagged with the test generation; any later
 * command that bumps the generation makes run() drop it. drain() lets callers wait until no reply
 * is pending.
 */
#include "rf_test_board/rf_test_board.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int OP_RESET = 0x0C03;
constexpr int OP_LE_TX_V2 = 0x2034;
constexpr int OP_LE_RX_V2 = 0x2033;
constexpr int OP_LE_END = 0x201F;
constexpr int OP_TONE = 0xFFCB;
constexpr int OP_READ_RSSI = 0xFFCA;
constexpr int OP_TX_POWER = 0xFFC3;
constexpr int OP_TX_COUNT = 0xFFD1;

constexpr int STATUS_UNKNOWN_COMMAND = 0x01;
constexpr int STATUS_INVALID_PARAMS = 0x12;

// Reading past the end yields 0, so short parameter blocks fail the range checks instead of
// overrunning.
int u8(const QByteArray& bytes, int at) {
    return at < bytes.size() ? static_cast<quint8>(bytes[at]) : 0;
}

// Low byte first, as HCI fields are little-endian.
QByteArray le16(int value) {
    QByteArray out;
    out.append(static_cast<char>(value & 0xFF));
    out.append(static_cast<char>((value >> 8) & 0xFF));
    return out;
}

// Air time of one test packet in microseconds, from the packet layout of
// each PHY: preamble, access address, header, payload and CRC (LE 1M: 1 + 4 +
// 2 + len + 3 bytes at 1 us per bit; LE 2M: a 2-byte preamble at 0.5 us per
// bit); on the coded PHY an 80 us preamble, the access address, CI and TERM1
// at S=8, then header, payload, CRC and TERM2 at S=8 or S=2.
int airTimeUs(int phy, int len) {
    // Example: LE 1M with a 37-byte payload is (1 + 4 + 2 + 37 + 3) x 8 = 376 us.
    switch (phy) {
    case 1:
        return (1 + 4 + 2 + len + 3) * 8;
    case 2:
        return (2 + 4 + 2 + len + 3) * 4;
    case 4:
        return 80 + (32 + 2 + 3) * 8 + ((2 + len + 3) * 8 + 3) * 2;
    default:
        return 80 + (32 + 2 + 3) * 8 + ((2 + len + 3) * 8 + 3) * 8;
    }
}

// A chip in test mode starts one packet every I(L) = ceil((L + 249) / 625)
// x 625 us, L being the packet's air time.
int packetIntervalUs(int phy, int len) {
    // Adding 624 rounds up to whole 625 us slots: 376 + 249 = 625 gives 625 us; a 255-byte 1M
    // payload, 2120 + 249 = 2369, gives 2500 us.
    return (airTimeUs(phy, len) + 249 + 624) / 625 * 625;
}

} // namespace

// The worker lives as long as the board and is the only thread that calls the sink or the vanish
// handler.
RfTestBoard::RfTestBoard() {
    worker = std::thread([this] { run(); });
}

// stopping is set under the lock so a waiting worker cannot miss it; items still queued are never
// delivered.
RfTestBoard::~RfTestBoard() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    cond.notify_all();
    worker.join();
}

void RfTestBoard::setSink(Sink s) {
    std::lock_guard<std::mutex> lock(mutex);
    sink = std::move(s);
}

void RfTestBoard::setVanishHandler(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex);
    vanish_handler = std::move(handler);
}

namespace {
// Command groups (the opcode's upper six bits) that exist: link control,
// link policy, controller, information, status, testing, LE, vendor.
bool commandGroupExists(int ogf) {
    // ogf is the high opcode byte shifted right by two.
    return (ogf >= 0x01 && ogf <= 0x06) || ogf == 0x08 || ogf == 0x3F;
}
} // namespace

// Bytes before the next 01 are dropped, and a buffer without 01 is cleared. An incomplete packet
// stays in pending for the next call. Example: "xx 01 03 0C 00" drops "xx" and yields the 4-byte
// reset command. With fewer than 3 bytes the group cannot be checked yet, so the loop waits for
// more.
QList<QByteArray> RfTestBoard::takePackets(QByteArray& pending) {
    QList<QByteArray> packets;
    for (;;) {
        const int start = pending.indexOf('\x01');
        if (start < 0) {
            pending.clear();
            break;
        }
        pending.remove(0, start);
        // A 01 byte followed by no real command group is stray data (another
        // protocol's bytes, line noise), not the start of a command.
        if (pending.size() >= 3 && !commandGroupExists(u8(pending, 2) >> 2)) {
            pending.remove(0, 1);
            continue;
        }
        // Byte 3 is the parameter length, so the full packet is 4 header bytes plus that many.
        if (pending.size() < 4 || pending.size() < 4 + u8(pending, 3))
            break;
        const int len = 4 + u8(pending, 3);
        packets << pending.left(len);
        pending.remove(0, len);
    }
    return packets;
}

// The opcode is little-endian in bytes 1 and 2. Every accepted packet is recorded and counted,
// even when a fault suppresses its reply. The mutex is released before queueOutput and queueVanish
// because both lock it themselves.
void RfTestBoard::handlePacket(const QByteArray& packet) {
    if (packet.size() < 4 || u8(packet, 0) != 0x01)
        return;
    const int opcode = u8(packet, 1) | (u8(packet, 2) << 8);
    const QByteArray params = packet.mid(4, u8(packet, 3));
    std::unique_lock<std::mutex> lock(mutex);
    received << packet;
    ++command_number;
    // A reply still waiting to go out means the host sent before reading it.
    if (std::any_of(queue.begin(), queue.end(), [](const auto& q) { return q.second.is_reply; }))
        ++overlaps;
    // command_number counts from the last setFaults, so the vanish hits exactly the Nth command
    // after it, which gets no reply.
    if (fault.vanish_at_command > 0 && command_number == fault.vanish_at_command) {
        lock.unlock();
        queueVanish();
        return;
    }
    if (fault.no_reply)
        return;
    // A fault status applies to every opcode when status_opcode is negative, otherwise only to
    // that opcode.
    const int status = (fault.status_opcode < 0 || fault.status_opcode == opcode) ? fault.status : 0;
    // Cleared before answer() so only this command's answer can leave an end report to queue.
    end_report = PendingEnd();
    const QByteArray reply = answer(opcode, params, status);
    const PendingEnd end = end_report;
    lock.unlock();
    queueOutput(reply, opcode, 0);
    if (!end.report.isEmpty())
        queueOutput(end.report, OP_LE_END, end.delay_ms, end.generation);
}

// Builds an HCI Command Complete event: packet type 04, event code 0E, parameter length, one
// allowed command, opcode, status, then the return parameters.
QByteArray RfTestBoard::commandComplete(int opcode, int status, const QByteArray& ret) const {
    QByteArray out;
    out.append('\x04');
    out.append('\x0E');
    out.append(static_cast<char>(4 + ret.size()));
    out.append('\x01');
    out.append(le16(opcode));
    out.append(static_cast<char>(status));
    out.append(ret);
    return out;
}

// Runs with the mutex held; a failing status leaves the board as it was.
QByteArray RfTestBoard::answer(int opcode, const QByteArray& params, int status) {
    switch (opcode) {
    case OP_RESET:
        // A successful reset ends an air transmission, clears the packet count and bumps the
        // generation, which drops a pending automatic end report.
        if (status == 0) {
            if (test_mode == Mode::Tx)
                air_link->endTransmission();
            test_mode = Mode::Idle;
            ++test_generation;
            packet_count = 0;
        }
        return commandComplete(opcode, status);
    case OP_TX_POWER:
        if (status == 0 && params.size() == 1)
            power = static_cast<qint8>(params[0]);
        // A wrong length always answers invalid parameters, whatever status was injected.
        return commandComplete(opcode, params.size() == 1 ? status : STATUS_INVALID_PARAMS);
    case OP_TX_COUNT:
        if (params.size() != 4)
            return commandComplete(opcode, STATUS_INVALID_PARAMS);
        // Only bytes 2 and 3 set the count (little-endian); bytes 0 and 1 are checked for length
        // but not used.
        if (status == 0)
            packet_count = u8(params, 2) | (u8(params, 3) << 8);
        return commandComplete(opcode, status);
    case OP_LE_TX_V2: {
        // Channel 0..39, payload type up to 7, PHY 1..4; the payload length byte (params 1) is
        // accepted in any value.
        const bool valid = params.size() == 4 && u8(params, 0) <= 39 && u8(params, 2) <= 7 &&
                           u8(params, 3) >= 1 && u8(params, 3) <= 4;
        if (!valid)
            return commandComplete(opcode, STATUS_INVALID_PARAMS);
        if (status != 0)
            return commandComplete(opcode, status);
        // Bumping the generation drops an end report still queued from an earlier counted test.
        test_mode = Mode::Tx;
        const quint64 gen = ++test_generation;
        // On an air the packets go out one interval apart.
        air_link->startTransmission(u8(params, 0), u8(params, 3),
                                    packetIntervalUs(u8(params, 3), u8(params, 1)), packet_count);
        // Example: 1M, 37 bytes, count 1000 gives 625 us x 1000 = 625.0 ms, so the end report is
        // due 626 ms after the reply. It carries the fault status only when faults target the end
        // command, and a zero packet count.
        if (packet_count > 0 && !fault.no_end_report) {
            // The firmware ends a counted test by itself and reports it.
            // The test ends with the interval of its last packet.
            const double air_ms =
                packetIntervalUs(u8(params, 3), u8(params, 1)) * double(packet_count) / 1000.0;
            const int end_status = fault.status_opcode == OP_LE_END ? fault.status : 0;
            end_report.report = commandComplete(OP_LE_END, end_status, le16(0));
            end_report.delay_ms = static_cast<int>(std::ceil(air_ms)) + 1;
            end_report.generation = gen;
        }
        return commandComplete(opcode, 0);
    }
    case OP_LE_RX_V2: {
        // Channel 0..39, PHY 1..3 (no S=2 receiver), modulation index 0 or 1.
        const bool valid = params.size() == 3 && u8(params, 0) <= 39 && u8(params, 1) >= 1 &&
                           u8(params, 1) <= 3 && u8(params, 2) <= 1;
        if (!valid)
            return commandComplete(opcode, STATUS_INVALID_PARAMS);
        if (status == 0) {
            test_mode = Mode::Rx;
            ++test_generation;
            // Two clocks are kept: Clock for the rate-based count, RfAir::nowNs for the window
            // matched against other boards' files.
            rx_start = Clock::now();
            rx_start_ns = RfAir::nowNs();
            rx_channel = u8(params, 0);
            rx_phy = u8(params, 1);
        }
        return commandComplete(opcode, status);
    }
    case OP_LE_END: {
        if (status != 0)
            return commandComplete(opcode, status, le16(0));
        int count = 0;
        // A receiver count comes from the air when one is joined, otherwise from the configured
        // rate, capped at 65535 to fit the 16-bit field. Tone and transmitter tests report 0.
        if (test_mode == Mode::Rx)
            count = air_link->enabled()
                        ? std::min(65535,
                                   air_link->receivedPackets(rx_channel, rx_phy, rx_start_ns, RfAir::nowNs()))
                        : rxCountNow();
        else if (test_mode == Mode::Tx)
            air_link->endTransmission();
        test_mode = Mode::Idle;
        // Bumping here drops an automatic end report of the test just ended by hand.
        ++test_generation;
        return commandComplete(opcode, 0, le16(count));
    }
    case OP_TONE:
        if (params.size() != 1 || u8(params, 0) > 39)
            return commandComplete(opcode, STATUS_INVALID_PARAMS);
        // The channel is checked but not stored; only the mode changes.
        if (status == 0)
            test_mode = Mode::Tone;
        return commandComplete(opcode, status);
    case OP_READ_RSSI:
        // A failing status still returns 7 bytes, the same length as a real report.
        return commandComplete(opcode, status, status == 0 ? rssiReport() : QByteArray(7, '\0'));
    default:
        return commandComplete(opcode, STATUS_UNKNOWN_COMMAND);
    }
}

// Example: rate 1600 and 2.5 s since the start give 4000 packets.
int RfTestBoard::rxCountNow() const {
    const double secs = std::chrono::duration<double>(Clock::now() - rx_start).count();
    return std::min(65535, static_cast<int>(secs * rx_rate));
}

QByteArray RfTestBoard::rssiReport() {
    ++rssi_reads;
    // Example: -60 dBm gives -240 + 16384 = 16144. Every rssi_default_every-th read reports the
    // fixed 0x0248 instead.
    int out = static_cast<int>(std::lround(rssi_dbm * 4)) + 16384;
    if (rssi_default_every > 0 && rssi_reads % rssi_default_every == 0)
        out = 0x0248;
    QByteArray report = le16(out);
    report.append(le16(out - 0x0100)); // raw reading
    report.append(le16(0x0003));       // segment
    report.append('\x1A');             // gain
    return report;
}

// Faults shape each output: truncate_by cuts bytes off the end, garbage_before prefixes filler
// bytes, split settings set pieces and their spacing, and reply_delay_ms plus extra_delay_ms sets
// the due time. Generation 0 marks a direct reply, and only such items count for drain() and
// overlap detection.
void RfTestBoard::queueOutput(const QByteArray& reply, int, int extra_delay_ms, quint64 generation) {
    std::lock_guard<std::mutex> lock(mutex);
    Queued q;
    q.out.reply = reply.left(std::max(0, reply.size() - fault.truncate_by));
    q.out.garbage = QByteArray(fault.garbage_before, '\0');
    for (int i = 0; i < q.out.garbage.size(); ++i)
        q.out.garbage[i] = static_cast<char>(0xA5 ^ (i * 37)); // never 0x04 first
    q.out.pieces = std::max(1, fault.split_pieces);
    q.out.piece_delay_ms = std::max(0, fault.split_delay_ms);
    q.generation = generation;
    q.is_reply = generation == 0;
    const auto due = Clock::now() + std::chrono::milliseconds(fault.reply_delay_ms + extra_delay_ms);
    queue.emplace(due, q);
    cond.notify_all();
}

// Due now and without a generation, so run() never drops it as stale.
void RfTestBoard::queueVanish() {
    std::lock_guard<std::mutex> lock(mutex);
    Queued q;
    q.vanish = true;
    queue.emplace(Clock::now(), q);
    cond.notify_all();
}

// The sink and handler are copied under the lock and called without it, so they may call back into
// the board (handlePacket, queueOutput) without deadlocking. in_flight covers the delivery so
// drain() does not return while a reply is still being written.
void RfTestBoard::run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        if (queue.empty()) {
            cond.wait(lock);
            continue;
        }
        const auto due = queue.begin()->first;
        if (Clock::now() < due) {
            cond.wait_until(lock, due);
            continue;
        }
        const Queued q = queue.begin()->second;
        queue.erase(queue.begin());
        // A test that was ended or replaced sends no end report any more.
        if (q.generation != 0 && q.generation != test_generation)
            continue;
        ++in_flight;
        const Sink out_sink = sink;
        const auto on_vanish = vanish_handler;
        lock.unlock();
        if (q.vanish) {
            if (on_vanish)
                on_vanish();
        } else if (out_sink) {
            out_sink(q.out);
        }
        lock.lock();
        --in_flight;
        cond.notify_all();
    }
}

// Waits only for direct replies: automatic end reports may still be queued when it returns. It
// also returns once the board is stopping.
void RfTestBoard::drain() {
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock, [this] {
        return stopping || (in_flight == 0 && std::none_of(queue.begin(), queue.end(),
                                                           [](const auto& q) { return q.second.is_reply; }));
    });
}

// Restarting command_number makes vanish_at_command count from this call.
void RfTestBoard::setFaults(const RfBoardFaults& f) {
    std::lock_guard<std::mutex> lock(mutex);
    fault = f;
    command_number = 0;
}

RfBoardFaults RfTestBoard::faults() const {
    std::lock_guard<std::mutex> lock(mutex);
    return fault;
}

// A negative rate is clamped to 0, so receiver tests count nothing.
void RfTestBoard::setRxRate(int packets_per_s) {
    std::lock_guard<std::mutex> lock(mutex);
    rx_rate = std::max(0, packets_per_s);
}

// Restarts the read counter so the first substituted read is the nth after this call; 0 disables
// it.
void RfTestBoard::setRssiDefaultEvery(int n) {
    std::lock_guard<std::mutex> lock(mutex);
    rssi_default_every = std::max(0, n);
    rssi_reads = 0;
}

void RfTestBoard::joinAir(const QString& name, quint32 seed) {
    std::lock_guard<std::mutex> lock(mutex);
    // Replaces any previous air, whose destructor removes that board's file; an empty name gives a
    // board with no air.
    air_link = std::make_unique<RfAir>(name, seed);
}

void RfTestBoard::setRssiDbm(double dbm) {
    std::lock_guard<std::mutex> lock(mutex);
    rssi_dbm = dbm;
}

QList<QByteArray> RfTestBoard::receivedPackets() const {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

void RfTestBoard::clearReceivedPackets() {
    std::lock_guard<std::mutex> lock(mutex);
    received.clear();
}

int RfTestBoard::overlapCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return overlaps;
}

RfTestBoard::Mode RfTestBoard::mode() const {
    std::lock_guard<std::mutex> lock(mutex);
    return test_mode;
}

int RfTestBoard::txPower() const {
    std::lock_guard<std::mutex> lock(mutex);
    return power;
}
