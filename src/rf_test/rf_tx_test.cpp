/*
 * Runs the LE transmitter test on a worker thread, in one of two modes chosen by the packet count.
 * A count of 0 sends the start sequence (Reset, Tx power, packet count, LE Transmitter Test) once
 * and leaves the test running until stopTxTest sends LE Test End. Any other count repeats that
 * sequence rf_tx_t_cont times, and after each round it waits for the end report that the device
 * sends by itself. Each command step holds the host's command-step lock, so its bytes never
 * interleave with another runner's.
 */
#include "rf_test/rf_tx_test.h"

#include <algorithm>

RfTxTest::RfTxTest(RfTestHost* h) : RfBaseTest(h) {}

// The destructor joins the worker first, because the worker uses this object's members.
RfTxTest::~RfTxTest() {
    joinWorkers();
}

void RfTxTest::startTxTest() {
    startWorker(QStringLiteral("run_tx_thread"), [this] { runTxTest(); });
}

void RfTxTest::stopTxTest() {
    // The stop waits until any running start sequence has finished, so LE Test End is never sent
    // in the middle of it.
    waitWhile(start_running);
    setStopTest();
}

double RfTxTest::getEndReportWait() const {
    // The wait is the per-packet wait multiplied by the packet count. For example, 0.001 s times
    // 1000 packets gives 1.0 s. A count of 0 gives 0, which the 0.01 s floor raises.
    return std::max(0.01, le_tx_v2.getPacketWait() * tx_packet_count.getPacketCount());
}

void RfTxTest::runTxTest() {
    if (tx_packet_count.getPacketCount() == 0)
        keepSendTest();
    else
        autoOverModeTest();
}

void RfTxTest::keepSendTest() {
    // The flag is raised only while the start sequence runs. On success, nothing is reported,
    // because the test keeps running until the user stops it.
    start_running = true;
    const bool ok = runStartSteps(1);
    clearFlag(start_running);
    if (!ok)
        host->setStopTxTest(false);
}

void RfTxTest::autoOverModeTest() {
    const double wait = getEndReportWait();
    // The count is clamped to 1..65535, so a 0 or out-of-range value still runs at least one
    // round.
    const int times = std::clamp(host->rf_tx_t_cont.load(), 1, 65535);
    for (int i = 0; i < times && !isAborting(); ++i) {
        // The first flag is 1 only for the first round's Reset. Any failed step or missing report
        // ends the loop, and so does an abort.
        if (!runStartSteps(i == 0 ? 1 : 0) || !checkEndReport(wait))
            break;
    }
    // The stop is reported however the loop ended, so the panel always shows the test as stopped.
    host->setStopTxTest(false);
}

bool RfTxTest::runStartSteps(int first) {
    // The no-reply mode is read once, so all four steps use the same mode even if it changes
    // during the run.
    const bool no_reply = dev_no_reply;
    const RfStep steps[] = {
        commandStep(QStringLiteral("[Reset Command]"), reset, first),
        commandStep(QStringLiteral("[Tx Power Command]"), tx_power, 0,
                    {{tx_power.getPowerStr(), Rgb{205, 0, 205}}}),
        commandStep(QStringLiteral("[Tx Packet Count Command]"), tx_packet_count, 0,
                    {{tx_packet_count.getPacketCountStr(), Rgb{0, 154, 205}}}),
        commandStep(QStringLiteral("[LE Transmitter Test Command]"), le_tx_v2, 0,
                    {{le_tx_v2.getChannelFreqStr(), Rgb{0, 0, 205}},
                     {le_tx_v2.getDataLenStr(), Rgb{205, 100, 0}},
                     {le_tx_v2.getPacketPaloadStr(), Rgb{205, 0, 205}},
                     {le_tx_v2.getPhyStr(), Rgb{0, 205, 0}}}),
    };
    for (const RfStep& step : steps) {
        if (runStep(step, no_reply) != RfStepOutcome::Success)
            return false;
    }
    return true;
}

bool RfTxTest::checkEndReport(double wait) {
    // The device sends this report on its own, so the receive buffer is not
    // emptied first: the report may already be waiting in it.
    RfStep step;
    step.name = QStringLiteral("[Wait LE Test End]");
    // The lock is deferred and taken through lockStep. If it cannot be taken, the step is reported
    // as SendFailed and nothing is read.
    std::unique_lock<std::timed_mutex> lock(host->commandStepLock(), std::defer_lock);
    const bool locked = lockStep(lock);
    writeCommandEntry(step);
    RfStepOutcome outcome = RfStepOutcome::NoReply;
    if (!locked) {
        outcome = RfStepOutcome::SendFailed;
    } else if (dev_no_reply) {
        outcome = sleepFor(wait) ? RfStepOutcome::Success : RfStepOutcome::NoReply;
    } else {
        const RfReadResult rx = readReply(le_end.report_data.getCommandDataLen(), wait);
        // The transfer log shows no entry for this report, but a packet
        // capture must hold every event the board sent.
        if (rx.ok) {
            host->captureHci(rx.data, true, 0);
            outcome = le_end.checkCmdReport(rx.data).ok ? RfStepOutcome::Success : RfStepOutcome::ReplyFailed;
        }
    }
    // The lock is released before the outcome is logged, so other runners are not held up while
    // the log is written.
    if (lock.owns_lock())
        lock.unlock();
    noteOutcome(step, outcome);
    writeResultEntry(step, outcome, QString());
    return outcome == RfStepOutcome::Success;
}

bool RfTxTest::setStopTest() {
    RfStep step;
    step.name = QStringLiteral("[LE Test End Command]");
    step.data = le_end.getCommandData();
    step.reply_len = le_end.report_data.getCommandDataLen();
    // The end command gets a fixed 2 s for its report, and the step counts as successful only when
    // checkCmdReport accepts the reply.
    step.timeout_s = 2.0;
    step.check = [this](const QByteArray& rx, QString*) { return le_end.checkCmdReport(rx).ok; };
    return runStep(step, dev_no_reply) == RfStepOutcome::Success;
}
