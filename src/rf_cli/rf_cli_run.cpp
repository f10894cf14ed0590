/*
 * Runs one parsed command against boards and writes its results. RfCliRun::run hands the command
 * to an Impl method. Each method opens an RfCliHost on the shared backend and drives a runner
 * (CliTx, CliRx, CliCarrier, or RfPerSweep for per) through Completion waits that watch the stop
 * flag. It prints one record per test, as compact JSON or key=value text. Impl gathers failure,
 * lost-link, usage and stop flags, which exitCode() turns into the result; the btsnoop captures
 * are written after the command returns.
 */
#include "rf_cli/rf_cli_run.h"

#include "rf_cli/rf_cli_csv.h"
#include "rf_cli/rf_cli_host.h"
#include "rf_cli/rf_cli_runners.h"
#include "rf_cli/rf_per_sweep.h"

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

using RfCli::btsnoopPathFor;
using RfCli::CliCarrier;
using RfCli::CliRx;
using RfCli::CliTx;
using RfCli::Completion;
using RfCli::failureText;
using RfCli::kWaitSliceMs;
using RfCli::rssiValue;

} // namespace

namespace RfCli {

// Only the listed keys are printed, in list order, and absent ones are skipped. Whole numbers
// print without decimals and other numbers with four: {channel:12, time_s:1.23456} gives
// "channel=12 time_s=1.2346". Booleans print as yes/no, null as "-", and strings with spaces are
// quoted.
QString textLine(const QJsonObject& result, const QStringList& keys) {
    QStringList parts;
    for (const QString& key : keys) {
        const QJsonValue v = result.value(key);
        if (v.isUndefined())
            continue;
        QString text;
        if (v.isDouble()) {
            const double d = v.toDouble();
            // A double equal to its 64-bit integer value is whole, so 2426.0 prints as "2426".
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

// One per run(). It shares the run's options and streams, and its flags accumulate over every
// record of the command. capture_a serves the single link or per's transmitter; capture_b serves
// per's receiver.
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

    // Every record gets the schema field. In text mode only the listed keys appear, so schema
    // shows only in JSON. The flush makes each line visible as soon as it is written.
    void emitResult(QJsonObject result, const QStringList& keys) {
        result[QStringLiteral("schema")] = RfCli::JSON_SCHEMA;
        const QByteArray line = o.json ? QJsonDocument(result).toJson(QJsonDocument::Compact)
                                       : RfCli::textLine(result, keys).toUtf8();
        std::fprintf(r.out, "%s\n", line.constData());
        std::fflush(r.out);
    }

    // The capture is attached only when a btsnoop path was given. An ambiguous match (several
    // boards) marks a usage error; any other failure to open marks a lost link.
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
        // A lost link is reported even when the sequence returned ok, and a result counts as a
        // pass only when it was ok and the link is still there. The error field and the failed
        // flag are set only when ok is false.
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
        // failed is set so the exit code reports a failure unless a usage error or a lost link
        // outranks it.
        stopped = true;
        failed = true;
        error(QStringLiteral("stopped; the test was ended on the board"));
        // The index follows the order of RfCliOptions::Command: None, Tx, Rx, Carrier, Per. Any
        // other value gets an empty name from value().
        static const QStringList names{QString(), QStringLiteral("tx"), QStringLiteral("rx"),
                                       QStringLiteral("carrier"), QStringLiteral("per")};
        QJsonObject res;
        res[QStringLiteral("test")] = names.value(o.command);
        res[QStringLiteral("result")] = QStringLiteral("stopped");
        res[QStringLiteral("error")] = QStringLiteral("stopped by the user; the test was ended on the board");
        emitResult(res, {QStringLiteral("test"), QStringLiteral("result"), QStringLiteral("error")});
    }

    QJsonObject baseResult(const QString& test, const RfCliHost& host, int channel) const {
        QJsonObject res;
        res[QStringLiteral("test")] = test;
        res[QStringLiteral("link")] = host.name();
        res[QStringLiteral("channel")] = channel;
        // Example: channel 12 gives 2402 + 24 = 2426 MHz.
        res[QStringLiteral("freq_mhz")] = 2402 + 2 * channel;
        return res;
    }

    int exitCode() const {
        // Precedence: usage error, then lost link, then failure, then pass.
        if (usage_error)
            return EXIT_USAGE;
        if (link_lost)
            return EXIT_LINK;
        return failed ? EXIT_FAILED : EXIT_PASS;
    }

    // per writes two files, named by btsnoopPathFor with "tx" and "rx"; other commands write one,
    // with an empty tag. A write failure is only reported and does not change the exit code.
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
    bool perRow(RfPerSweep& sweep, int channel, int phy, RfCliCsv& csv);
};

// Opens the link and applies the settings once, then repeats the test. The loop ends after the
// first failing run; each run resets the outcomes before starting again.
int RfCliRun::Impl::runTx() {
    RfCliHost host(r.backend);
    if (!openHost(host, o.link, &capture_a))
        return exitCode();
    CliTx tx(&host);
    RfCli::applyTx(tx, o, o.channels.first(), o.phys.first());
    static const QStringList keys{"test",      "link",    "channel", "freq_mhz", "length", "payload", "phy",
                                  "power_dbm", "packets", "run",     "result",   "time_s", "error"};
    Completion done;
    // A continuous test runs once, whatever --repeat says.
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
        // Only for continuous transmission: the completion marks the start, then the test is held
        // for time_s and ended on the board. If the start failed, the hold is skipped and judge()
        // reports the failure.
        if (ok && done.result() && o.packets == 0) {
            ok = hold(o.time_s);
            if (ok)
                tx.endTest();
        }
        // A false wait or hold is handled as a stop. The running sequence is aborted and the test
        // ended on the board before the stopped record is written.
        if (!ok) {
            tx.abortRunning();
            tx.endTest();
            noteStopped();
            return exitCode();
        }
        const bool pass = judge(host, tx, done.result() && tx.failedSteps() == 0, &res);
        res[QStringLiteral("result")] = pass ? QStringLiteral("pass") : QStringLiteral("fail");
        // Wall time from just before the start to after the end, in seconds.
        res[QStringLiteral("time_s")] = timer.nsecsElapsed() / 1e9;
        emitResult(res, keys);
    }
    return exitCode();
}

// Starts the receiver, holds it for time_s, then stops it and waits for the count. A stop at any
// of these steps aborts the test and ends it on the board.
int RfCliRun::Impl::runRx() {
    RfCliHost host(r.backend);
    if (!openHost(host, o.link, &capture_a))
        return exitCode();
    CliRx rx(&host);
    RfCli::applyRx(rx, o, o.channels.first(), o.phys.first());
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
    // The count is recorded even when the test failed.
    res[QStringLiteral("received")] = rx.getLastRxCount();
    // RSSI is read only when asked for, after a passing test that received something.
    if (o.read_rssi && rx.getLastRxCount() > 0 && pass)
        res[QStringLiteral("rssi_dbm")] = rssiValue(rx.debug_read_rssi);
    res[QStringLiteral("result")] = pass ? QStringLiteral("pass") : QStringLiteral("fail");
    res[QStringLiteral("time_s")] = timer.nsecsElapsed() / 1e9;
    emitResult(res, keys);
    return exitCode();
}

// Sets the channel, power and no-reply mode on the runner, starts the tone, holds it for time_s,
// and ends it only if the start succeeded.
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
    // endTest runs before judge(), so its steps count in failedSteps().
    if (done.result())
        carrier.endTest();
    const bool pass = judge(host, carrier, done.result() && carrier.failedSteps() == 0, &res);
    res[QStringLiteral("result")] = pass ? QStringLiteral("pass") : QStringLiteral("fail");
    res[QStringLiteral("time_s")] = timer.nsecsElapsed() / 1e9;
    emitResult(res, keys);
    return exitCode();
}

// Runs one channel/PHY point and prints its collected errors first. Stopped, Lost and Failed
// return false, which ends the sweep. A completed point that missed its limit marks the run as
// failed but is still printed and added to the CSV, and the sweep goes on.
bool RfCliRun::Impl::perRow(RfPerSweep& sweep, int channel, int phy, RfCliCsv& csv) {
    RfPerPoint point;
    QStringList errors;
    const RfPerSweep::End end = sweep.runPoint(channel, phy, r.stop, &point, &errors);
    for (const QString& text : qAsConst(errors))
        error(text);
    switch (end) {
    case RfPerSweep::End::Stopped:
        noteStopped();
        return false;
    case RfPerSweep::End::Lost:
        link_lost = true;
        failed = true;
        return false;
    case RfPerSweep::End::Failed:
        failed = true;
        return false;
    case RfPerSweep::End::Done:
        break;
    }
    if (!point.pass)
        failed = true;
    emitResult(point.json(), RfPerSweep::textKeys());
    csv.addRow(point.csvCells());
    return true;
}

int RfCliRun::Impl::runPer() {
    RfCliCsv csv;
    // The CSV is opened before any board, so a path that cannot be written ends the run with a
    // failure and no radio traffic.
    if (!o.csv_path.isEmpty()) {
        QString why;
        if (!csv.open(o.csv_path, RfPerSweep::csvHeader(), &why)) {
            error(QStringLiteral("cannot write %1: %2").arg(o.csv_path, why));
            return EXIT_FAILED;
        }
    }
    RfCliHost tx_host(r.backend), rx_host(r.backend);
    // The receiver is opened only if the transmitter opened; csv.finish() still closes the file
    // that was opened.
    if (!openHost(tx_host, o.tx_link, &capture_a) || !openHost(rx_host, o.rx_link, &capture_b)) {
        csv.finish();
        return exitCode();
    }
    // The lambdas capture the local hosts by reference, so the sweep is used only inside this
    // function.
    RfPerSweep sweep(o, {&tx_host, [&tx_host] { return tx_host.isLost(); }, tx_host.name()},
                     {&rx_host, [&rx_host] { return rx_host.isLost(); }, rx_host.name()});
    for (const auto& p : RfPerSweep::points(o)) {
        if (!perRow(sweep, p.first, p.second, csv))
            break;
    }
    QString why;
    // A failure to finish the CSV fails the run even if every point passed.
    if (!csv.finish(&why)) {
        error(QStringLiteral("cannot write %1: %2").arg(o.csv_path, why));
        failed = true;
    }
    return exitCode();
}

RfCliRun::RfCliRun(const RfCliOptions& options, const std::atomic<bool>& s, std::shared_ptr<HidBackend> b,
                   FILE* o, FILE* e)
    : opt(options), stop(s), backend(std::move(b)), out(o), err(e) {}

// A fresh Impl per call, so the flags start clear. None maps to the usage exit. Captures are
// written after every command, including stopped and failed ones, with two files for per.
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
