// Fuzz target for the HCI event parsing of the RF test: arbitrary bytes as
// an event packet and as the reply of every command the runners check.
#include "rf_test/hci_commands.h"
#include "rf_test/hci_packet.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    HciEventPacket event;
    if (event.setFromBytes(bytes))
        event.getCommandData();
    HciResetCommand reset;
    reset.checkCmdReport(bytes);
    HciLeTxV2 tx;
    tx.checkCmdReport(bytes);
    HciLeRxV2 rx;
    rx.checkCmdReport(bytes);
    HciLeEnd end;
    end.checkCmdReport(bytes);
    HciDebugConstantToneV1 tone;
    tone.checkCmdReport(bytes);
    HciTxPower power;
    power.checkCmdReport(bytes);
    HciTxPacketCount count;
    count.checkCmdReport(bytes);
    HciDebugReadRssi rssi;
    if (rssi.checkCmdReport(bytes)) {
        rssi.getRssiOutStr();
        rssi.getRssiRawStr();
        rssi.getRssiSegStr();
    }
    return 0;
}
