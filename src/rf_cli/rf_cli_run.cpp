#include "rf_cli/rf_cli_run.h"

#include "rf_cli/rf_cli_csv.h"
#include "rf_cli/rf_cli_host.h"
#include "rf_test/rf_carrier_test.h"
#include "rf_test/rf_rx_test.h"
#include "rf_test/rf_tx_test.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

constexpr int kWaitSliceMs = 20;

// Where a worker of a runner tells the program it is done.
class Completion {
public:
    void reset() {
        std::lock_guard<std::mutex> lock(mutex);
        done = false;
    }
    void finish(bool result) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ok = result;
            done = true;
        }
        cond.notify_all();
    }
    // Waits until the worker is done (true) or stop is raised (false).
    bool wait(const std::atomic<bool>& stop) {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            if (stop.load())
                return false;
            cond.wait_for(lock, std::chrono::milliseconds(kWaitSliceMs));
        }
        return true;
    }
    bool result() const { return ok; }

private:
    std::mutex mutex;
    std::condition_variable cond;
    bool done = true;
    bool ok = false;
};

// The tab's runners, with their command sequences run on their own worker
// threads one sequence at a time, so that Ctrl+C can cut a wait short.
class CliTx : public RfTxTest {
public:
    using RfTxTest::RfTxTest;
    void startCounted(Completion& c) {
        c.reset();
        startWorker(QStringLiteral("run_tx_thread"),
                    [this, &c] { c.finish(runStartSteps(0) && checkEndReport(getEndReportWait())); });
    }
    void startContinuous(Completion& c) {
        c.reset();
        startWorker(QStringLiteral("run_tx_thread"), [this, &c] { c.finish(runStartSteps(0)); });
    }
    bool endTest() { return setStopTest(); }
};

class CliRx : public RfRxTest {
public:
    using RfRxTest::RfRxTest;
    void startRx(Completion& c) {
        c.reset();
        startWorker(QStringLiteral("run_rx_thread"), [this, &c] { c.finish(runRxTest(0)); });
    }
    void stopRx(Completion& c) {
        c.reset();
        startWorker(QStringLiteral("read_rx_count_thread"), [this, &c] { c.finish(stopSteps()); });
    }
    bool endTest() { return setLeEnd(); }
};

class CliCarrier : public RfCarrierTest {
public:
    using RfCarrierTest::RfCarrierTest;
    void startTone(Completion& c) {
        c.reset();
        startWorker(QStringLiteral("run_carrier_thread"), [this, &c] {
            runCarrierTest();
            c.finish(failedSteps() == 0);
        });
    }
    bool endTest() {
        return runStep(commandStep(QStringLiteral("[Reset Command]"), reset), dev_no_reply) ==
               RfStepOutcome::Success;
    }
};

QString outcomeText(RfStepOutcome outcome) {
    switch (outcome) {
    case RfStepOutcome::SendFailed:
        return QStringLiteral("send failed");
    case RfStepOutcome::NoReply:
        return QStringLiteral("no reply in time");
    case RfStepOutcome::ReplyFailed:
        return QStringLiteral("reply refused (wrong bytes or a failure status)");
    case RfStepOutcome::Success:
        break;
    }
    return QStringLiteral("passed");
}

QString failureText(const RfBaseTest& runner) {
    const QString step = runner.lastFailedStep();
    return (step.isEmpty() ? QStringLiteral("stopped") : step) + QStringLiteral(": ") +
           outcomeText(runner.lastFailure());
}

// The dBm of the last Read RSSI, or an empty value for the chip's default.
QJsonValue rssiValue(const HciDebugReadRssi& cmd) {
    const int out = cmd.getReport().rssi_out;
    if (out == HciDebugReadRssi::RSSI_DEFAULT_VALUE)
        return QJsonValue();
    return (out - 16384) / 4.0;
}

QString btsnoopPathFor(const QString& path, const QString& role) {
    if (role.isEmpty())
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QStringLiteral(".") + info.suffix();
    return info.path() + QLatin1Char('/') + info.completeBaseName() + QLatin1Char('-') + role + suffix;
}

} // namespace

namespace RfCli {

QString textLine(const QJsonObject& result, const QStringList& keys) {
    QStringList parts;
    for (const QString& key : keys) {
        const QJsonValue v = result.value(key);
        if (v.isUndefined())
            continue;
        QString text;
        if (v.isDouble()) {
            const double d = v.toDouble();
            text = d == static_cast<qint64>(d) ? QString::number(static_cast<qint64>(d))
                                               : QString::number(d, 'f', 4);
        } else if (v.isBool()) {
            text = v.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
        } else if (v.isNull()) {
            text = QStringLiteral("-");
        } else {
            text = v.toString();
            if (text.contains(QLatin1Char(' ')))
                text = QLatin1Char('"') + text + QLatin1Char('"');
        }
        parts << key + QLatin1Char('=') + text;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace RfCli

struct RfCliRun::Impl {
    RfCliRun& r;
    const RfCliOptions& o;
    HciCapture capture_a;
    HciCapture capture_b;
    bool failed = false;
    bool link_lost = false;
    bool usage_error = false; // several boards match a link
    bool stopped = false;

    explicit Impl(RfCliRun& run) : r(run), o(run.opt) {}

    void error(const QString& text) {
        std::fprintf(r.err, "lmq-rf: %s\n", qPrintable(text));
        std::fflush(r.err);
    }

    void emitResult(QJsonObject result, const QStringList& keys) {
        result[QStringLiteral("schema")] = RfCli::JSON_SCHEMA;
        const QByteArray line = o.json ? QJsonDocument(result).toJson(QJsonDocument::Compact)
                                       : RfCli::textLine(result, keys).toUtf8();
        std::fprintf(r.out, "%s\n", line.constData());
        std::fflush(r.out);
    }

    bool openHost(RfCliHost& host, const RfLinkSpec& endpoint, HciCapture* capture) {
        QString why;
        host.setVerbose(o.verbose);
        if (!o.btsnoop_path.isEmpty())
            host.setCapture(capture);
        bool ambiguous = false;
        if (host.open(endpoint, &why, &ambiguous))
            return true;
        error(why);
        (ambiguous ? usage_error : link_lost) = true;
        return false;
    }

    // Sleeps for the test time unless stop comes first; false when stopped.
    // The stop flag is raised by a signal handler, which can wake nothing:
    // it is looked at every slice, and the last slice ends on time.
    bool hold(double seconds) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                         std::chrono::duration<double>(seconds));
        for (;;) {
            if (r.stop.load())
                return false;
            const Clock::time_point now = Clock::now();
            if (now >= end)
                return true;
            std::this_thread::sleep_for(
                std::min<Clock::duration>(std::chrono::milliseconds(kWaitSliceMs), end - now));
        }
    }

    // Judges a finished sequence; notes a lost link or a failure.
    bool judge(RfCliHost& host, RfBaseTest& runner, bool ok, QJsonObject* result) {
        if (host.isLost()) {
            link_lost = true;
            error(QStringLiteral("%1: the link was lost (%2)").arg(host.name(), failureText(runner)));
        } else if (!ok) {
            error(QStringLiteral("%1: %2").arg(host.name(), failureText(runner)));
        }
        if (!ok) {
            failed = true;
            if (result)
                (*result)[QStringLiteral("error")] = failureText(runner);
        }
        return ok && !host.isLost();
    }

    // After Ctrl+C: the records written so far stand, and a last one tells
    // a reader of the output that the run did not finish.
    void noteStopped() {
        stopped = true;
        failed = true;
        error(QStringLiteral("stopped; the test was ended on the board"));
        static const QStringList names{QString(), QStringLiteral("tx"), QStringLiteral("rx"),
                                       QStringLiteral("carrier"), QStringLiteral("per")};
        QJsonObject res;
        res[QStringLiteral("test")] = names.value(o.command);
        res[QStringLiteral("result")] = QStringLiteral("stopped");
        res[QStringLiteral("error")] = QStringLiteral("stopped by the user; the test was ended on the board");
        emitResult(res, {QStringLiteral("test"), QStringLiteral("result"), QStringLiteral("error")});
    }

    static void applyTx(CliTx& tx, const RfCliOptions& o, int channel, int phy) {
        tx.le_tx_v2.setChannelValue(channel);
        tx.le_tx_v2.setDataLen(o.length);
        tx.le_tx_v2.setPacketPaload(o.payload);
        tx.le_tx_v2.setPhyVal(phy);
        tx.tx_power.setPower(o.power);
        tx.tx_packet_count.setPacketCount(o.packets);
        tx.setDevNoReply(o.no_reply);
    }

    static void applyRx(CliRx& rx, const RfCliOptions& o, int channel, int tx_phy) {
        rx.le_rx_v2.setChannelValue(channel);
        rx.le_rx_v2.setPhyVal(RfCli::rxPhyFor(tx_phy));
        rx.le_rx_v2.setModulationIndex(o.modulation);
        rx.read_rssi_enable = o.read_rssi;
        rx.only_view_read_enable = false;
    }

    QJsonObject baseResult(const QString& test, const RfCliHost& host, int channel) const {
        QJsonObject res;
        res[QStringLiteral("test")] = test;
        res[QStringLiteral("link")] = host.name();
        res[QStringLiteral("channel")] = channel;
        res[QStringLiteral("freq_mhz")] = 2402 + 2 * channel;
        return res;
    }

    int exitCode() const {
        if (usage_error)
            return EXIT_USAGE;
        if (link_lost)
            return EXIT_LINK;
        return failed ? EXIT_FAILED : EXIT_PASS;
    }

    void writeCaptures(bool two) {
        if (o.btsnoop_path.isEmpty())
            return;
        QString why;
        if (!capture_a.writeBtsnoop(btsnoopPathFor(o.btsnoop_path, two ? QStringLiteral("tx") : QString()),
                                    &why))
            error(QStringLiteral("cannot write the capture %1: %2").arg(o.btsnoop_path, why));
        if (two && !capture_b.writeBtsnoop(btsnoopPathFor(o.btsnoop_path, QStringLiteral("rx")), &why))
            error(QStringLiteral("cannot write the capture %1: %2").arg(o.btsnoop_path, why));
    }

    int runTx();
    int runRx();
    int runCarrier();
    int runPer();
    int runList() { return RfCli::listDevices(o, r.backend, r.out); }
    bool perRow(CliTx& tx, CliRx& rx, RfCliHost& tx_host, RfCliHost& rx_host, int channel, int phy,
                RfCliCsv& csv);
};

int RfCliRun::Impl::runTx() {
    RfCliHost host(r.backend);
    if (!openHost(host, o.link, &capture_a))
        return exitCode();
    CliTx tx(&host);
    applyTx(tx, o, o.channels.first(), o.phys.first());
    static const QStringList keys{"test",      "link",    "channel", "freq_mhz", "length", "payload", "phy",
                                  "power_dbm", "packets", "run",     "result",   "time_s", "error"};
    Completion done;
    const int runs = o.packets == 0 ? 1 : o.repeat;
    for (int run = 1; run <= runs && !failed; ++run) {
        QJsonObject res = baseResult(QStringLiteral("tx"), host, o.channels.first());
        res[QStringLiteral("length")] = o.length;
        res[QStringLiteral("payload")] = HciLeTxV2::payload_items.value(o.payload);
        res[QStringLiteral("phy")] = RfCli::phyName(o.phys.first());
        res[QStringLiteral("power_dbm")] = o.power;
        res[QStringLiteral("packets")] = o.packets;
        res[QStringLiteral("run")] = run;
        QElapsedTimer timer;
        timer.start();
        tx.resetOutcomes();
        o.packets == 0 ? tx.startContinuous(done) : tx.startCounted(done);
        bool ok = done.wait(r.stop);
        if (ok && done.result() && o.packets == 0) {
            ok = hold(o.time_s);
            if (ok)
                tx.endTest();
        }
        if (!ok) {
            tx.abortRunning();
            tx.endTest();
            noteStopped();
            return exitCode();
        }
        const bool pass = judge(host, tx, done.result() && tx.failedSteps() == 0, &res);
        res[QStringLiteral("result")] = pass ? QStringLiteral("pass") : QStringLiteral("fail");
        res[QStringLiteral("time_s")] = timer.nsecsElapsed() / 1e9;
        emitResult(res, keys);
    }
    return exitCode();
}

int RfCliRun::Impl::runRx() {
    RfCliHost host(r.backend);
    if (!openHost(host, o.link, &capture_a))
        return exitCode();
    CliRx rx(&host);
    applyRx(rx, o, o.channels.first(), o.phys.first());
    static const QStringList keys{"test",     "link",     "channel", "freq_mhz", "phy",
                                  "received", "rssi_dbm", "result",  "time_s",   "error"};
    QJsonObject res = baseResult(QStringLiteral("rx"), host, o.channels.first());
    res[QStringLiteral("phy")] = RfCli::phyName(o.phys.first());
    Completion done;
    QElapsedTimer timer;
    timer.start();
    rx.resetOutcomes();
    rx.startRx(done);
    bool ok = done.wait(r.stop);
    if (ok && done.result()) {
        ok = hold(o.time_s);
        if (ok) {
            rx.stopRx(done);
            ok = done.wait(r.stop);
        }
    }
    if (!ok) {
        rx.abortRunning();
        rx.endTest();
        noteStopped();
        return exitCode();
    }
    const bool pass = judge(host, rx, done.result() && rx.failedSteps() == 0, &res);
    res[QStringLiteral("received")] = rx.getLastRxCount();
    if (o.read_rssi && rx.getLastRxCount() > 0 && pass)
        res[QStringLiteral("rssi_dbm")] = rssiValue(rx.debug_read_rssi);
    res[QStringLiteral("result")] = pass ? QStringLiteral("pass") : QStringLiteral("fail");
    res[QStringLiteral("time_s")] = timer.nsecsElapsed() / 1e9;
    emitResult(res, keys);
    return exitCode();
}

int RfCliRun::Impl::runCarrier() {
    RfCliHost host(r.backend);
    if (!openHost(host, o.link, &capture_a))
        return exitCode();
    CliCarrier carrier(&host);
    carrier.carrier.setChannelValue(o.channels.first());
    carrier.power.setPower(o.power);
    carrier.setDevNoReply(o.no_reply);
    static const QStringList keys{"test",      "link",   "channel", "freq_mhz",
                                  "power_dbm", "result", "time_s",  "error"};
    QJsonObject res = baseResult(QStringLiteral("carrier"), host, o.channels.first());
    res[QStringLiteral("power_dbm")] = o.power;
    Completion done;
    QElapsedTimer timer;
    timer.start();
    carrier.resetOutcomes();
    carrier.startTone(done);
    bool ok = done.wait(r.stop);
    if (ok && done.result())
        ok = hold(o.time_s);
    if (!ok) {
        carrier.abortRunning();
        carrier.endTest();
        noteStopped();
        return exitCode();
    }
    if (done.result())
        carrier.endTest();
    const bool pass = judge(host, carrier, done.result() && carrier.failedSteps() == 0, &res);
    res[QStringLiteral("result")] = pass ? QStringLiteral("pass") : QStringLiteral("fail");
    res[QStringLiteral("time_s")] = timer.nsecsElapsed() / 1e9;
    emitResult(res, keys);
    return exitCode();
}

bool RfCliRun::Impl::perRow(CliTx& tx, CliRx& rx, RfCliHost& tx_host, RfCliHost& rx_host, int channel,
                            int phy, RfCliCsv& csv) {
    static const QStringList keys{"test", "channel",  "freq_mhz", "phy",    "sent", "received",
                                  "per",  "rssi_dbm", "result",   "time_s", "error"};
    applyTx(tx, o, channel, phy);
    applyRx(rx, o, channel, phy);
    QJsonObject res = baseResult(QStringLiteral("per"), tx_host, channel);
    res.remove(QStringLiteral("link"));
    res[QStringLiteral("phy")] = RfCli::phyName(phy);
    QElapsedTimer timer;
    timer.start();
    tx.resetOutcomes();
    rx.resetOutcomes();
    Completion rx_done, tx_done;
    rx.startRx(rx_done);
    bool ok = rx_done.wait(r.stop);
    if (ok && rx_done.result()) {
        tx.startCounted(tx_done);
        ok = tx_done.wait(r.stop);
        if (ok) {
            rx.stopRx(rx_done);
            ok = rx_done.wait(r.stop);
        }
    }
    if (!ok) {
        tx.abortRunning();
        rx.abortRunning();
        tx.endTest();
        rx.endTest();
        noteStopped();
        return false;
    }
    const bool tx_ok = tx_done.result() && tx.failedSteps() == 0;
    const bool rx_ok = rx_done.result() && rx.failedSteps() == 0;
    bool pass = judge(rx_host, rx, rx_ok, &res);
    pass = (pass && judge(tx_host, tx, tx_ok, &res));
    if (!pass)
        return false;
    const int received = rx.getLastRxCount();
    const double per = RfCli::packetErrorRate(o.packets, received);
    res[QStringLiteral("sent")] = o.packets;
    res[QStringLiteral("received")] = received;
    res[QStringLiteral("per")] = RfCli::roundSignificant(per);
    if (o.read_rssi && received > 0)
        res[QStringLiteral("rssi_dbm")] = rssiValue(rx.debug_read_rssi);
    const bool within = o.max_per < 0 || per <= o.max_per;
    if (!within)
        failed = true;
    res[QStringLiteral("result")] = within ? QStringLiteral("pass") : QStringLiteral("fail");
    res[QStringLiteral("time_s")] = timer.nsecsElapsed() / 1e9;
    emitResult(res, keys);
    const QJsonValue rssi = res.value(QStringLiteral("rssi_dbm"));
    csv.addRow({QString::number(channel), QString::number(2402 + 2 * channel), RfCli::phyName(phy),
                QString::number(o.packets), QString::number(received), QString::number(per, 'f', 4),
                rssi.isDouble() ? QString::number(rssi.toDouble(), 'f', 2) : QString(),
                within ? QStringLiteral("pass") : QStringLiteral("fail")});
    return true;
}

int RfCliRun::Impl::runPer() {
    RfCliCsv csv;
    if (!o.csv_path.isEmpty()) {
        QString why;
        if (!csv.open(o.csv_path,
                      {"channel", "freq_mhz", "phy", "sent", "received", "per", "rssi_dbm", "result"},
                      &why)) {
            error(QStringLiteral("cannot write %1: %2").arg(o.csv_path, why));
            return EXIT_FAILED;
        }
    }
    RfCliHost tx_host(r.backend), rx_host(r.backend);
    if (!openHost(tx_host, o.tx_link, &capture_a) || !openHost(rx_host, o.rx_link, &capture_b)) {
        csv.finish();
        return exitCode();
    }
    CliTx tx(&tx_host);
    CliRx rx(&rx_host);
    bool go = true;
    for (int channel : o.channels) {
        for (int phy : o.phys) {
            go = perRow(tx, rx, tx_host, rx_host, channel, phy, csv);
            if (!go)
                break;
        }
        if (!go)
            break;
    }
    QString why;
    if (!csv.finish(&why)) {
        error(QStringLiteral("cannot write %1: %2").arg(o.csv_path, why));
        failed = true;
    }
    return exitCode();
}

RfCliRun::RfCliRun(const RfCliOptions& options, const std::atomic<bool>& s, std::shared_ptr<HidBackend> b,
                   FILE* o, FILE* e)
    : opt(options), stop(s), backend(std::move(b)), out(o), err(e) {}

int RfCliRun::run() {
    Impl impl(*this);
    int code = EXIT_USAGE;
    switch (opt.command) {
    case RfCliOptions::Tx:
        code = impl.runTx();
        break;
    case RfCliOptions::Rx:
        code = impl.runRx();
        break;
    case RfCliOptions::Carrier:
        code = impl.runCarrier();
        break;
    case RfCliOptions::Per:
        code = impl.runPer();
        break;
    case RfCliOptions::List:
        code = impl.runList();
        break;
    case RfCliOptions::None:
        break;
    }
    impl.writeCaptures(opt.command == RfCliOptions::Per);
    return code;
}
