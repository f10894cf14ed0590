#pragma once
#include "rf_test/hci_packet.h"

#include <QString>
#include <QStringList>

// Command Complete, the reply every test command expects.
constexpr int HCI_EVT_COMMAND_COMPLETE = 0x0E;

// A command packet together with the reply it expects: a Command Complete
// event with 1 allowed packet, the command's opcode, status 0 and, where the
// command returns more, placeholders for its return values.
class HciCommand : public HciCommandPacket {
public:
    HciCommand(int ogf, int ocf, const QByteArray& params = QByteArray(), int return_len = 0);

    // Accepted only when the bytes equal the expected reply exactly, so a
    // non-zero status or a wrong length fails.
    bool checkCmdReport(const QByteArray& rx_data) const;
    // The expected reply's fixed head: event, length, count, opcode, status.
    QByteArray getReportHead() const;

    HciEventPacket report_data;

    // Shared display lists of the test parameters.
    static const QStringList& channelItems();

protected:
    // Channel parameters (TX, RX and tone) live in one parameter byte.
    bool setChannelValueAt(int idx, int channel);
    bool setChannelFreqAt(int idx, int freq_mhz);
    QString channelFreqStrAt(int idx) const;
};
