#pragma once
#include "rf_test/hci_commands.h"
#include "rf_test/rf_base_test.h"

// Carrier test: an unmodulated constant tone on one channel until a Reset.
class RfCarrierTest : public RfBaseTest {
public:
    explicit RfCarrierTest(RfTestHost* host);
    ~RfCarrierTest() override;

    void setDevNoReply(bool mode) { dev_no_reply = mode; }
    bool getDevNoReply() const { return dev_no_reply.load(); }

    // GUI thread, returns at once: runs runCarrierTest on "run_carrier_thread".
    void startCarrierTest();
    // GUI thread, blocks: waits for the start sequence, then Reset.
    void stopCarrierTest();

    HciResetCommand reset;
    HciTxPower power;
    HciDebugConstantToneV1 carrier;

protected:
    Rgb rxArrowColor() const override { return Rgb{0, 100, 0}; }
    void runCarrierTest();
};
