#pragma once
// The RF test tab's runners as the command-line program and the sweep drive
// them: each command sequence runs on the runner's own worker thread, one
// sequence at a time, and the caller waits for it in short slices so that a
// stop can cut the wait short.
#include "rf_test/rf_carrier_test.h"
#include "rf_test/rf_rx_test.h"
#include "rf_test/rf_tx_test.h"

#include <QJsonValue>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

struct RfCliOptions;

namespace RfCli {

constexpr int kWaitSliceMs = 20;

// Where a worker of a runner tells its caller it is done.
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

// "Reset Command: no reply in time": the step that failed last and how.
QString failureText(const RfBaseTest& runner);

// The dBm of the last Read RSSI, or null for the chip's default value.
QJsonValue rssiValue(const HciDebugReadRssi& cmd);

// The run's settings on the transmitter and receiver commands for one point.
void applyTx(CliTx& tx, const RfCliOptions& o, int channel, int phy);
void applyRx(CliRx& rx, const RfCliOptions& o, int channel, int tx_phy);

} // namespace RfCli
