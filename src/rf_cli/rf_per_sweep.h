#pragma once
#include "rf_cli/rf_cli_options.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPair>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class RfTestHost;

// One board of a packet error rate sweep: the runners' host for its link,
// whether the link was lost, and its name for messages.
struct RfPerBoard {
    RfTestHost* host = nullptr;
    std::function<bool()> lost;
    QString name;
};

// One measured point of a sweep: a channel and transmitter PHY.
struct RfPerPoint {
    int channel = 0;
    int phy = 1; // LE Transmitter Test PHY byte 1..4
    int sent = 0;
    int received = 0;
    double per = 1.0;
    // Undefined when not read, null for the chip's default value.
    QJsonValue rssi_dbm{QJsonValue::Undefined};
    bool pass = false; // within the PER limit (always when there is none)
    double time_s = 0.0;

    int freqMhz() const { return 2402 + 2 * channel; }
    // The result object lmq-rf per prints for the point.
    QJsonObject json() const;
    // The point's row of the sweep CSV.
    QStringList csvCells() const;
};

// The packet error rate sweep of lmq-rf per and the RF test tab's Sweep page:
// per point the receiver starts listening, the transmitter sends the counted
// packets, then the receiver's count and RSSI are read. A stop ends the test
// on both boards before runPoint returns. Blocking: run it off the GUI thread.
class RfPerSweep {
public:
    enum class End { Done, Stopped, Failed, Lost };

    // options: channels, PHYs, packets, length, payload, power, modulation,
    // no-reply, RSSI reading and the PER limit; both must outlive the sweep.
    RfPerSweep(const RfCliOptions& options, RfPerBoard tx, RfPerBoard rx);
    ~RfPerSweep();
    RfPerSweep(const RfPerSweep&) = delete;
    RfPerSweep& operator=(const RfPerSweep&) = delete;

    // Measures one point into *point (Done). Otherwise *errors holds the
    // messages ("name: step: outcome"), and a stopped point leaves both
    // boards idle.
    End runPoint(int channel, int phy, const std::atomic<bool>& stop, RfPerPoint* point, QStringList* errors);

    // The CSV header, and the key order of a point's text line.
    static QStringList csvHeader();
    static QStringList textKeys();
    // Points of the options in sweep order: channel by channel, PHYs inside.
    static QList<QPair<int, int>> points(const RfCliOptions& options);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

namespace RfCli {
// The capture file of one role of a two-board run: "a/run.btsnoop" and "tx"
// give "a/run-tx.btsnoop"; an empty role keeps the path.
QString btsnoopPathFor(const QString& path, const QString& role);
} // namespace RfCli
