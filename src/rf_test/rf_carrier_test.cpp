/*
 * Runs the carrier test on a worker: a Reset that also empties the logs, then TX power, then the
 * constant-tone command, each through runStep under the host's step lock. A stop first waits for
 * that start sequence to leave the link, then sends its own Reset, which ends the tone.
 */
#include "rf_test/rf_carrier_test.h"

RfCarrierTest::RfCarrierTest(RfTestHost* h) : RfBaseTest(h) {}

RfCarrierTest::~RfCarrierTest() {
    // Joins the start worker while reset, power and carrier still exist, because each step's check
    // refers to its command object.
    joinWorkers();
}

void RfCarrierTest::startCarrierTest() {
    startWorker(QStringLiteral("run_carrier_thread"), [this] { runCarrierTest(); });
}

void RfCarrierTest::stopCarrierTest() {
    waitWhile(start_running);
    // A reset is what ends the tone on the device.
    runStep(commandStep(QStringLiteral("[Reset Command]"), reset), dev_no_reply);
}

void RfCarrierTest::runCarrierTest() {
    start_running = true;
    // Read once, so that all three steps of one start use the same reply mode.
    const bool no_reply = dev_no_reply;
    const RfStep steps[] = {
        commandStep(QStringLiteral("[Reset Command]"), reset, 1),
        commandStep(QStringLiteral("[Power Command]"), power, 0, {{power.getPowerStr(), Rgb{205, 0, 205}}}),
        commandStep(QStringLiteral("[Carrier Command]"), carrier, 0,
                    {{carrier.getChannelFreqStr(), Rgb{0, 0, 205}}}),
    };
    bool ok = true;
    for (const RfStep& step : steps) {
        ok = runStep(step, no_reply) == RfStepOutcome::Success;
        if (!ok)
            break;
    }
    clearFlag(start_running);
    // Only a failed sequence reports to the host; a successful one leaves the tone on until
    // stopCarrierTest.
    if (!ok)
        host->setStopCarrierTest(false);
}
