#include "rf_test/rf_carrier_test.h"

RfCarrierTest::RfCarrierTest(RfTestHost* h) : RfBaseTest(h) {}

RfCarrierTest::~RfCarrierTest() {
    joinWorkers();
}

void RfCarrierTest::startCarrierTest() {
    startWorker(QStringLiteral("run_carrier_thread"), [this] { runCarrierTest(); });
}

void RfCarrierTest::stopCarrierTest() {
    waitWhile(start_running);
    // A reset is what ends the tone on the device.
    RfStep step;
    step.name = QStringLiteral("[Reset Command]");
    step.data = reset.getCommandData();
    step.check = [this](const QByteArray& rx, QString*) { return reset.checkCmdReport(rx); };
    runStep(step, dev_no_reply);
}

void RfCarrierTest::runCarrierTest() {
    start_running = true;
    const bool no_reply = dev_no_reply;
    RfStep step;
    step.name = QStringLiteral("[Reset Command]");
    step.data = reset.getCommandData();
    step.first = 1;
    step.check = [this](const QByteArray& rx, QString*) { return reset.checkCmdReport(rx); };
    bool ok = runStep(step, no_reply) == RfStepOutcome::Success;
    if (ok) {
        step.name = QStringLiteral("[Power Command]");
        step.params = {{power.getPowerStr(), Rgb{205, 0, 205}}};
        step.data = power.getCommandData();
        step.first = 0;
        step.check = [this](const QByteArray& rx, QString*) { return power.checkCmdReport(rx); };
        ok = runStep(step, no_reply) == RfStepOutcome::Success;
    }
    if (ok) {
        step.name = QStringLiteral("[Carrier Command]");
        step.params = {{carrier.getChannelFreqStr(), Rgb{0, 0, 205}}};
        step.data = carrier.getCommandData();
        step.check = [this](const QByteArray& rx, QString*) { return carrier.checkCmdReport(rx); };
        ok = runStep(step, no_reply) == RfStepOutcome::Success;
    }
    start_running = false;
    if (!ok)
        host->setStopCarrierTest(false);
}
