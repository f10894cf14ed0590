/*
 * Measures packet error rate points between a transmitting and a receiving board. RfPerSweep::Impl
 * holds a CliTx and a CliRx runner on the two boards' hosts. runPoint applies the options to both,
 * then runs the receiver start, the counted transmission and the receiver stop in that order, each
 * waited on through a Completion that a stop can cut short. It then judges both boards and fills
 * an RfPerPoint, which turns itself into a JSON object or a CSV row. The RfCli helpers format step
 * failures, convert a Read RSSI report to dBm, load the runners' commands and derive per-role
 * capture paths.
 */
#include "rf_cli/rf_per_sweep.h"

#include "rf_cli/rf_cli_runners.h"

#include <QElapsedTimer>
#include <QFileInfo>

using RfCli::CliRx;
using RfCli::CliTx;
using RfCli::Completion;

// rssi_dbm is left out when undefined (never read) but written as JSON null for the chip's default
// value; per goes through roundSignificant here, while csvCells prints four decimals.
QJsonObject RfPerPoint::json() const {
    QJsonObject res;
    res[QStringLiteral("schema")] = RfCli::JSON_SCHEMA;
    res[QStringLiteral("test")] = QStringLiteral("per");
    res[QStringLiteral("channel")] = channel;
    res[QStringLiteral("freq_mhz")] = freqMhz();
    res[QStringLiteral("phy")] = RfCli::phyName(phy);
    res[QStringLiteral("sent")] = sent;
    res[QStringLiteral("received")] = received;
    res[QStringLiteral("per")] = RfCli::roundSignificant(per);
    if (!rssi_dbm.isUndefined())
        res[QStringLiteral("rssi_dbm")] = rssi_dbm;
    res[QStringLiteral("result")] = pass ? QStringLiteral("pass") : QStringLiteral("fail");
    res[QStringLiteral("time_s")] = time_s;
    return res;
}

// Cells follow csvHeader's order; only a double RSSI is printed, so an unread reading and a null
// one both give an empty cell. E.g. per 0.0125 gives "0.0125" and rssi_dbm -47.5 gives "-47.50".
QStringList RfPerPoint::csvCells() const {
    return {QString::number(channel),
            QString::number(freqMhz()),
            RfCli::phyName(phy),
            QString::number(sent),
            QString::number(received),
            QString::number(per, 'f', 4),
            rssi_dbm.isDouble() ? QString::number(rssi_dbm.toDouble(), 'f', 2) : QString(),
            pass ? QStringLiteral("pass") : QStringLiteral("fail")};
}

// Members are initialised in declaration order, so tx_board and rx_board exist before tx and rx
// are built from their hosts; moving the runners above the boards would hand them unset hosts.
struct RfPerSweep::Impl {
    const RfCliOptions& o;
    RfPerBoard tx_board, rx_board;
    CliTx tx;
    CliRx rx;

    Impl(const RfCliOptions& options, RfPerBoard t, RfPerBoard r)
        : o(options), tx_board(std::move(t)), rx_board(std::move(r)), tx(tx_board.host), rx(rx_board.host) {}

    // The receiver also gets the transmitter's PHY byte, which applyRx maps through rxPhyFor.
    void apply(int channel, int phy) {
        RfCli::applyTx(tx, o, channel, phy);
        RfCli::applyRx(rx, o, channel, phy);
    }

    // Judges one board's sequence; a lost link wins over a failed step.
    static bool judge(const RfPerBoard& board, const RfBaseTest& runner, bool ok, bool* lost,
                      QStringList* errors) {
        // A board with an empty lost callback is never counted as lost.
        const bool gone = board.lost && board.lost();
        if (gone) {
            *lost = true;
            errors->append(
                QStringLiteral("%1: the link was lost (%2)").arg(board.name, RfCli::failureText(runner)));
        } else if (!ok) {
            errors->append(QStringLiteral("%1: %2").arg(board.name, RfCli::failureText(runner)));
        }
        // *lost is only ever set, never cleared, so judging both boards in turn collects a loss
        // from either one.
        return ok && !gone;
    }
};

RfPerSweep::RfPerSweep(const RfCliOptions& options, RfPerBoard tx, RfPerBoard rx)
    : d(std::make_unique<Impl>(options, std::move(tx), std::move(rx))) {}

RfPerSweep::~RfPerSweep() = default;

RfPerSweep::End RfPerSweep::runPoint(int channel, int phy, const std::atomic<bool>& stop, RfPerPoint* point,
                                     QStringList* errors) {
    d->apply(channel, phy);
    QElapsedTimer timer;
    timer.start();
    // Outcomes are cleared first, so failedSteps and the failure text below describe only this
    // point.
    d->tx.resetOutcomes();
    d->rx.resetOutcomes();
    Completion rx_done, tx_done;
    // The transmitter starts only after the receiver's start sequence has finished and reported
    // success, so the receiver is listening before any packet is sent.
    d->rx.startRx(rx_done);
    bool ok = rx_done.wait(stop);
    // When the receiver start fails without a stop, ok stays true and the point goes to judging.
    // tx_done was never started and keeps its initial done=true, result=false, and the receiver is
    // judged failed.
    if (ok && rx_done.result()) {
        d->tx.startCounted(tx_done);
        ok = tx_done.wait(stop);
        if (ok) {
            // stopRx resets rx_done, so this wait is for the stop sequence, and rx_done.result()
            // from here on is that sequence's result, not the start's.
            d->rx.stopRx(rx_done);
            ok = rx_done.wait(stop);
        }
    }
    // ok is false only when a wait saw the stop flag. The point then ends as Stopped whatever the
    // steps did so far, and the results of endTest are not checked.
    if (!ok) {
        // As on Ctrl+C: cut the waits short, then end the test on both boards.
        d->tx.abortRunning();
        d->rx.abortRunning();
        d->tx.endTest();
        d->rx.endTest();
        return End::Stopped;
    }
    // A sequence passes only if its worker returned true and the runner recorded no failed step.
    const bool tx_ok = tx_done.result() && d->tx.failedSteps() == 0;
    const bool rx_ok = rx_done.result() && d->rx.failedSteps() == 0;
    bool lost = false;
    // The receiver is judged first; if it fails, && skips the transmitter, so errors hold only the
    // receiver's message and a transmitter loss goes unseen for this point.
    bool pass = Impl::judge(d->rx_board, d->rx, rx_ok, &lost, errors);
    pass = pass && Impl::judge(d->tx_board, d->tx, tx_ok, &lost, errors);
    if (!pass)
        return lost ? End::Lost : End::Failed;
    // The received count is read only after both sequences passed.
    const int received = d->rx.getLastRxCount();
    point->channel = channel;
    point->phy = phy;
    point->sent = d->o.packets;
    point->received = received;
    point->per = RfCli::packetErrorRate(d->o.packets, received);
    // RSSI is read only when asked for and at least one packet arrived; otherwise it stays
    // undefined and is left out of the JSON object.
    point->rssi_dbm = d->o.read_rssi && received > 0 ? RfCli::rssiValue(d->rx.debug_read_rssi)
                                                     : QJsonValue(QJsonValue::Undefined);
    // A negative max_per means no limit, so every measured point passes; with max_per 0.01, a per
    // of 0.012 fails.
    point->pass = d->o.max_per < 0 || point->per <= d->o.max_per;
    // The time spans from before the receiver start to after judging, in seconds.
    point->time_s = timer.nsecsElapsed() / 1e9;
    return End::Done;
}

// Column order must match csvCells.
QStringList RfPerSweep::csvHeader() {
    return {"channel", "freq_mhz", "phy", "sent", "received", "per", "rssi_dbm", "result"};
}

// Unlike csvHeader, this leads with test and ends with time_s and error, for which csvCells has no
// cells.
QStringList RfPerSweep::textKeys() {
    return {"test", "channel",  "freq_mhz", "phy",    "sent", "received",
            "per",  "rssi_dbm", "result",   "time_s", "error"};
}

// E.g. channels 0,39 with PHYs 1,2 give (0,1), (0,2), (39,1), (39,2); empty channels or PHYs give
// no points.
QList<QPair<int, int>> RfPerSweep::points(const RfCliOptions& options) {
    QList<QPair<int, int>> list;
    for (int channel : options.channels)
        for (int phy : options.phys)
            list.append({channel, phy});
    return list;
}

namespace RfCli {

// A path without a suffix gets none: "a/run" and "rx" give "a/run-rx". completeBaseName keeps
// inner dots, so "a/x.y.btsnoop" gives "a/x.y-rx.btsnoop". A bare file name gets "./" in front,
// since path() is "." then.
QString btsnoopPathFor(const QString& path, const QString& role) {
    if (role.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') + role + suffix;
}

// With no recorded failed step the text starts with "stopped", e.g. "stopped: passed" when
// lastFailure is Success.
QString failureText(const RfBaseTest& runner) {
    QString outcome;
    switch (runner.lastFailure()) {
    case RfStepOutcome::SendFailed:
        outcome = QStringLiteral("send failed");
        break;
    case RfStepOutcome::NoReply:
        outcome = QStringLiteral("no reply in time");
        break;
    case RfStepOutcome::ReplyFailed:
        outcome = QStringLiteral("reply refused (wrong bytes or a failure status)");
        break;
    case RfStepOutcome::Success:
        outcome = QStringLiteral("passed");
        break;
    }
    const QString step = runner.lastFailedStep();
    return (step.isEmpty() ? QStringLiteral("stopped") : step) + QStringLiteral(": ") + outcome;
}

// Any reading other than RSSI_DEFAULT_VALUE maps linearly: e.g. out 16184 gives (16184 - 16384) /
// 4 = -50.0 dBm.
QJsonValue rssiValue(const HciDebugReadRssi& cmd) {
    const int out = cmd.getReport().rssi_out;
    if (out == HciDebugReadRssi::RSSI_DEFAULT_VALUE)
        return QJsonValue();
    return (out - 16384) / 4.0;
}

// Only the transmitter gets length, payload, power and the packet count; the receiver needs just
// channel, PHY and modulation index.
void applyTx(CliTx& tx, const RfCliOptions& o, int channel, int phy) {
    tx.le_tx_v2.setChannelValue(channel);
    tx.le_tx_v2.setDataLen(o.length);
    tx.le_tx_v2.setPacketPaload(o.payload);
    tx.le_tx_v2.setPhyVal(phy);
    tx.tx_power.setPower(o.power);
    tx.tx_packet_count.setPacketCount(o.packets);
    tx.setDevNoReply(o.no_reply);
}

void applyRx(CliRx& rx, const RfCliOptions& o, int channel, int tx_phy) {
    rx.le_rx_v2.setChannelValue(channel);
    // The receiver's PHY comes from the transmitter's PHY byte through rxPhyFor, not from a
    // separate option.
    rx.le_rx_v2.setPhyVal(rxPhyFor(tx_phy));
    rx.le_rx_v2.setModulationIndex(o.modulation);
    rx.read_rssi_enable = o.read_rssi;
    rx.only_view_read_enable = false;
}

} // namespace RfCli
