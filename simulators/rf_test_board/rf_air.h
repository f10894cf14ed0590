#pragma once
// Simulated air between RF test boards. Boards that join the same air hear
// each other: a receiver test counts the test packets that other boards of
// that air transmitted on its channel and PHY while it was listening, less
// the receiver's own loss and the loss of that channel.
//
// The air is a folder (by default /tmp/lmq472x-air-<uid>/<name>/, private to
// the user like the virtual serial ports, so no other user can plant files
// or links in it) in which every
// transmitting board keeps one small file with its latest transmissions:
// start and end on the system's monotonic clock, channel, PHY, packet
// interval and count. Boards in different processes meet there; a receiver
// reads the files when its test ends. Files of processes that are gone are
// ignored, so a killed transmitter does not haunt the air.
#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <mutex>
#include <random>

class RfAir {
public:
    // One transmitter test as it went on the air. Times are nanoseconds of
    // the monotonic clock; end is open (INT64_MAX) while it transmits.
    struct Transmission {
        qint64 start_ns = 0;
        qint64 end_ns = INT64_MAX;
        int channel = 0;
        int phy = 1; // LE Transmitter Test PHY byte: 1 1M, 2 2M, 3 S=8, 4 S=2
        qint64 interval_ns = 625000;
        int count = 0; // 0 = until stopped
    };

    // The user's id is appended: "/tmp/lmq472x-air-1000".
    static constexpr const char* defaultBaseDir = "/tmp/lmq472x-air";

    // An empty name is no air: the board keeps its own receive rate. When
    // the air's folder is not the user's own private folder the board keeps
    // out of it too, and error() says why.
    explicit RfAir(const QString& name = QString(), quint32 seed = 1);
    ~RfAir();
    RfAir(const RfAir&) = delete;
    RfAir& operator=(const RfAir&) = delete;

    static void setBaseDir(const QString& dir); // tests; empty restores the default
    static QString baseDir();
    static bool validName(const QString& name);

    bool enabled() const { return !air_dir.isEmpty(); }
    const QString& error() const { return setup_error; }
    QString folder() const { return air_dir; }

    // Loss of this board as a receiver (0..1), and per channel.
    void setLoss(double loss);
    void setChannelLoss(int channel, double loss);
    double receiveProbability(int channel) const;

    // Transmitter side.
    // A test of count packets (0 = until ended) one interval_us apart.
    void startTransmission(int channel, int phy, qint64 interval_us, int count);
    void endTransmission();

    // Receiver side: the packets heard on channel/PHY between from_ns and
    // to_ns, after loss (random, reproducible by seed).
    int receivedPackets(int channel, int rx_phy, qint64 from_ns, qint64 to_ns);
    // The same before loss: how many packets were sent into that window.
    int packetsOnAir(int channel, int rx_phy, qint64 from_ns, qint64 to_ns) const;

    static qint64 nowNs();
    // Packets of t that fall into [from_ns, to_ns).
    static int packetsInWindow(const Transmission& t, qint64 from_ns, qint64 to_ns);
    // A receiver on rx_phy (1 1M, 2 2M, 3 coded) hears a transmitter's PHY.
    static bool phyHeard(int tx_phy, int rx_phy);

private:
    void writeOwnFile();
    QVector<Transmission> othersTransmissions() const;

    QString air_dir;
    QString setup_error;
    QString own_file;
    mutable std::mutex mutex;
    QVector<Transmission> own; // newest last, a few kept
    double loss = 0.0;
    std::array<double, 40> channel_loss{};
    std::mt19937 rng;
};
