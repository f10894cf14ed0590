/*
 * Runs the receiver test. A start sequence of Reset and LE Receiver runs on a worker, and a stop
 * sends LE Test End, whose reply carries the received count, then Read RSSI when that is enabled
 * and the count is above zero. A count read stops, reads and restarts the test on its own worker.
 * start_running and read_count_running mark those sequences, and a stop waits on both, so only one
 * sequence uses the link at a time. With only read information shown, command entries and
 * successes without a result are left out of the log.
 */
#include "rf_test/rf_rx_test.h"

RfRxTest::RfRxTest(RfTestHost* h) : RfBaseTest(h) {}

RfRxTest::~RfRxTest() {
    joinWorkers();
}

void RfRxTest::startRxTest() {
    startWorker(QStringLiteral("run_rx_thread"), [this] { runRxTest(1); });
}

bool RfRxTest::setStopTest() {
    // Only one command step may use the link at a time, and a count read
    // restarts the test after its own stop: let both finish first so that
    // this LE Test End really ends the test on the device.
    waitWhile(start_running);
    waitWhile(read_count_running);
    return stopSteps();
}

void RfRxTest::startReadRxCount() {
    // exchange sets the flag and returns its old value, so a second click during a count read
    // starts no second worker.
    if (read_count_running.exchange(true))
        return;
    startWorker(QStringLiteral("read_rx_count_thread"), [this] { readRxCount(); });
}

void RfRxTest::readRxCount() {
    waitWhile(start_running);
    // Restarts only when the stop succeeded and the runner is not aborting, so a failed stop or an
    // abort leaves the test ended.
    if (stopSteps() && !isAborting())
        runRxTest(0);
    // Cleared only after the restart, so a stop waiting on this flag sends its LE Test End to the
    // restarted test.
    clearFlag(read_count_running);
}

bool RfRxTest::runRxTest(int first) {
    start_running = true;
    // The receiver steps ignore dev_no_reply and always read their replies.
    bool ok = runStep(commandStep(QStringLiteral("[Reset Command]"), reset, first), false) ==
              RfStepOutcome::Success;
    if (ok) {
        const RfStep step = commandStep(QStringLiteral("[LE Receiver Command]"), le_rx_v2, 0,
                                        {{le_rx_v2.getChannelFreqStr(), Rgb{0, 0, 205}},
                                         {le_rx_v2.getPhyStr(), Rgb{205, 100, 0}},
                                         {le_rx_v2.getModulationIndexStr(), Rgb{205, 0, 205}}});
        ok = runStep(step, false) == RfStepOutcome::Success;
    }
    clearFlag(start_running);
    if (!ok)
        host->setRxStopTest(false);
    return ok;
}

bool RfRxTest::stopSteps() {
    if (!setLeEnd())
        return false;
    // Without a positive count from this LE Test End, Read RSSI is skipped and the stop still
    // counts as successful.
    if (!read_rssi_enable || last_rx_count <= 0)
        return true;
    return setReadRssi();
}

bool RfRxTest::setLeEnd() {
    RfStep step;
    step.name = QStringLiteral("[LE Test End Command]");
    step.data = le_end.getCommandData();
    step.reply_len = le_end.report_data.getCommandDataLen();
    step.timeout_s = 2.0;
    // Reset before the step, so a reply that fails its check leaves a count of 0 and Read RSSI is
    // skipped.
    last_rx_count = 0;
    step.check = [this](const QByteArray& rx, QString* text) {
        const HciLeEndResult res = le_end.checkCmdReport(rx);
        if (!res.ok)
            return false;
        last_rx_count = res.count;
        *text = Font::formatColor(QStringLiteral("Rx Count: %1").arg(res.count), Rgb{0, 205, 0});
        return true;
    };
    return runStep(step, false) == RfStepOutcome::Success;
}

bool RfRxTest::setReadRssi() {
    RfStep step;
    step.name = QStringLiteral("[Read RSSI Command]");
    step.data = debug_read_rssi.getCommandData();
    step.reply_len = debug_read_rssi.report_data.getCommandDataLen();
    step.timeout_s = 2.0;
    step.check = [this](const QByteArray& rx, QString* text) {
        if (!debug_read_rssi.checkCmdReport(rx))
            return false;
        *text = Font::formatColor(debug_read_rssi.getRssiOutStr(), Rgb{0, 0, 255});
        return true;
    };
    return runStep(step, false) == RfStepOutcome::Success;
}

void RfRxTest::writeCommandEntry(const RfStep& step) {
    if (!only_view_read_enable) {
        RfBaseTest::writeCommandEntry(step);
        return;
    }
    // With only the read information shown, a first step still starts the
    // message log afresh.
    if (step.first == 1)
        host->setToLogView(QString(), 1);
}

void RfRxTest::writeResultEntry(const RfStep& step, RfStepOutcome outcome, const QString& result_text) {
    const bool only_view = only_view_read_enable;
    const bool success = outcome == RfStepOutcome::Success;
    // In the read-only view, a success with nothing to report writes no entry at all.
    if (only_view && success && result_text.isEmpty())
        return;
    QString html;
    if (!success) {
        html = Font::formatColor(step.plainName(), Rgb{0, 0, 255}) + QStringLiteral("<br>") +
               resultText(outcome);
    } else if (only_view) {
        html = QStringLiteral(">>> ") + result_text;
    } else {
        html = resultText(outcome);
        if (!result_text.isEmpty())
            html += QStringLiteral("<br>>>> ") + result_text;
    }
    host->setToLogView(html + QStringLiteral("<br>"), 0);
}
