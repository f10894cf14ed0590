#pragma once
#include "rf_test/hci_commands.h"
#include "rf_test/rf_base_test.h"

// Receiver test: the device counts received test packets until LE Test End,
// whose reply gives the count; the RSSI can be read after it.
class RfRxTest : public RfBaseTest {
public:
    explicit RfRxTest(RfTestHost* host);
    ~RfRxTest() override;

    // GUI thread, returns at once: runs runRxTest(1) on "run_rx_thread".
    void startRxTest();
    // GUI thread, blocks: LE Test End, then Read RSSI when enabled and the
    // count is above 0. True when every step that ran succeeded. A stop that
    // comes during a start sequence or a count read waits for it first.
    bool setStopTest();
    // "Read Rx Cnt": stop, read and restart on "read_rx_count_thread";
    // does nothing while a count read is under way.
    void startReadRxCount();

    bool isReadCountRunning() const { return read_count_running.load(); }
    // Received packets of the last accepted LE Test End reply.
    int getLastRxCount() const { return last_rx_count.load(); }

    HciResetCommand reset;
    HciLeRxV2 le_rx_v2;
    HciDebugReadRssi debug_read_rssi;
    HciLeEnd le_end;

    std::atomic<bool> read_rssi_enable{true};
    std::atomic<bool> only_view_read_enable{true};

protected:
    void writeCommandEntry(const RfStep& step) override;
    void writeResultEntry(const RfStep& step, RfStepOutcome outcome, const QString& result_text) override;

    bool runRxTest(int first);
    bool stopSteps();
    bool setLeEnd();
    bool setReadRssi();
    void readRxCount();

private:
    std::atomic<bool> read_count_running{false};
    std::atomic<int> last_rx_count{0};
};
