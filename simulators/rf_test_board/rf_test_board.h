#pragma once
// A simulated chip running the RF test firmware: it answers the HCI test
// commands (Reset, LE Transmitter/Receiver Test v2, LE Test End and the
// vendor commands for power, packet count, constant tone and RSSI) and can be
// told to misbehave for tests. This class is the firmware alone; the serial
// (H4 over a pseudo-terminal) and USB HID tunnel forms put it on a line.
//
// Replies leave through an output queue served by the board's own thread, so
// that slow replies, replies split over several writes and the end report of
// a counted transmitter test (sent N packet intervals after the start) arrive on
// the line the way a real board sends them.
#include "rf_test_board/rf_air.h"

#include <QByteArray>
#include <QList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

// What the board is told to get wrong. Applies to the commands received
// after it is set.
struct RfBoardFaults {
    bool no_reply = false;      // swallow every command
    int status = 0;             // status byte of the replies (0 success)
    int status_opcode = -1;     // only the command with this opcode; -1 all
    int garbage_before = 0;     // that many stray bytes in front of each reply
    int split_pieces = 1;       // a reply comes in that many writes
    int split_delay_ms = 0;     // pause between the pieces
    int reply_delay_ms = 0;     // a slow board
    int truncate_by = 0;        // replies lose that many bytes at the end
    bool no_end_report = false; // a counted test never reports its end
    int vanish_at_command = 0;  // the n-th command (1-based) unplugs the board
};

// One thing the board puts on the line.
struct RfBoardOutput {
    QByteArray garbage; // stray bytes before the reply (may be empty)
    QByteArray reply;   // HCI event bytes
    int pieces = 1;
    int piece_delay_ms = 0;
};

class RfTestBoard {
public:
    using Sink = std::function<void(const RfBoardOutput& out)>;
    using Clock = std::chrono::steady_clock;

    enum class Mode { Idle, Tx, Rx, Tone };

    RfTestBoard();
    virtual ~RfTestBoard();
    RfTestBoard(const RfTestBoard&) = delete;
    RfTestBoard& operator=(const RfTestBoard&) = delete;

    // Where replies go, and what unplugging does; set by the transport.
    void setSink(Sink sink);
    void setVanishHandler(std::function<void()> handler);

    // One complete HCI command packet (01, opcode, length, parameters).
    void handlePacket(const QByteArray& packet);
    // Cuts complete H4 command packets off the front of a byte stream; bytes
    // that cannot start a command packet are dropped.
    static QList<QByteArray> takePackets(QByteArray& pending);

    void setFaults(const RfBoardFaults& faults);
    RfBoardFaults faults() const;
    // Received packets per second in a receiver test (0 receives nothing).
    void setRxRate(int packets_per_s);
    // Every n-th RSSI read reports the chip's default value 0x0248 (0 never).
    void setRssiDefaultEvery(int n);
    // The RSSI reported, in dBm.
    void setRssiDbm(double dbm);
    // Joins a simulated air (see rf_air.h): the board's transmitter tests go
    // on it, and its receiver tests count what others send there instead of
    // the fixed receive rate. Set before the first command.
    void joinAir(const QString& name, quint32 seed = 1);
    RfAir& air() { return *air_link; }

    // For tests: packets received, replies written, commands that came in
    // while an earlier reply had not gone out yet (an overlap on the link).
    QList<QByteArray> receivedPackets() const;
    void clearReceivedPackets();
    int overlapCount() const;
    Mode mode() const;
    int txPower() const;

    // Waits until every queued output has gone out (tests settle with it).
    void drain();

private:
    struct Queued {
        RfBoardOutput out;
        quint64 generation = 0; // test that scheduled it; 0 = always send
        bool vanish = false;
        bool is_reply = false; // a direct answer to a command
    };

    // The end report a counted transmitter test schedules.
    struct PendingEnd {
        QByteArray report;
        int delay_ms = 0;
        quint64 generation = 0;
    };

    void run();
    void queueOutput(const QByteArray& reply, int opcode, int extra_delay_ms, quint64 generation = 0);
    void queueVanish();
    QByteArray commandComplete(int opcode, int status, const QByteArray& ret = QByteArray()) const;
    QByteArray answer(int opcode, const QByteArray& params, int status);
    int rxCountNow() const;
    QByteArray rssiReport();

    mutable std::mutex mutex;
    std::condition_variable cond;
    std::multimap<Clock::time_point, Queued> queue;
    int in_flight = 0; // outputs being written right now
    bool stopping = false;
    Sink sink;
    std::function<void()> vanish_handler;
    std::thread worker;

    RfBoardFaults fault;
    PendingEnd end_report;
    QList<QByteArray> received;
    int command_number = 0;
    int overlaps = 0;

    Mode test_mode = Mode::Idle;
    quint64 test_generation = 1;
    int power = 7;
    int packet_count = 0;
    Clock::time_point rx_start;
    int rx_rate = 1600;
    int rssi_default_every = 8;
    int rssi_reads = 0;
    double rssi_dbm = -60.0;
    int rx_channel = 0;
    int rx_phy = 1;
    qint64 rx_start_ns = 0;
    std::unique_ptr<RfAir> air_link = std::make_unique<RfAir>();
};
