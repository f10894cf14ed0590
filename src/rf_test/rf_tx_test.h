#pragma once
#include "rf_test/hci_commands.h"
#include "rf_test/rf_base_test.h"

// Transmitter test: continuous (packet count 0, stopped by the user) or
// counted (N packets, repeated rf_tx_t_cont times, ends by itself).
class RfTxTest : public RfBaseTest {
public:
    explicit RfTxTest(RfTestHost* host);
    ~RfTxTest() override;

    void setDevNoReply(bool mode) { dev_no_reply = mode; }
    bool getDevNoReply() const { return dev_no_reply.load(); }

    // GUI thread, returns at once: runs runTxTest on "run_tx_thread".
    void startTxTest();
    // GUI thread, blocks: waits for the start sequence, then LE Test End.
    void stopTxTest();

    // Seconds to wait for the device's own end report of a counted test.
    double getEndReportWait() const;

    HciResetCommand reset;
    HciTxPower tx_power;
    HciTxPacketCount tx_packet_count;
    HciLeTxV2 le_tx_v2;
    HciLeEnd le_end;

protected:
    void runTxTest();
    void keepSendTest();
    void autoOverModeTest();
    // Sends Reset, power, packet count and the test; true when all succeeded.
    bool runStartSteps(int first);
    bool checkEndReport(double wait);
    bool setStopTest();
};
