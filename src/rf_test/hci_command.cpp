/*
 * Builds each test command's expected Command Complete reply once, at construction, and accepts a
 * reply only when its bytes match exactly. It also maps the 40 LE channels to frequency labels for
 * the channel setters.
 */
#include "rf_test/hci_command.h"

namespace {

QStringList makeChannelItems() {
    QStringList items;
    for (int i = 0; i < 40; ++i)
        items << QStringLiteral("%1 MHz").arg(2402 + 2 * i);
    return items;
}

} // namespace

HciCommand::HciCommand(int ogf, int ocf, const QByteArray& params, int return_len)
    : HciCommandPacket(ogf, ocf, params) {
    QByteArray expected;
    expected.append('\x01'); // command packets the controller accepts next
    expected.append(op_code.getBytes());
    expected.append('\x00'); // status: success
    expected.append(QByteArray(return_len, '\0'));
    report_data = HciEventPacket(HCI_EVT_COMMAND_COMPLETE, expected);
}

bool HciCommand::checkCmdReport(const QByteArray& rx_data) const {
    return rx_data == report_data.getCommandData();
}

QByteArray HciCommand::getReportHead() const {
    // The seven bytes are type, event code, length, packet count, the two opcode bytes and status.
    return report_data.getCommandData().left(7);
}

const QStringList& HciCommand::channelItems() {
    static const QStringList items = makeChannelItems();
    return items;
}

bool HciCommand::setChannelValueAt(int idx, int channel) {
    if (channel < 0 || channel > 39)
        return false;
    setParamAt(idx, static_cast<quint8>(channel));
    return true;
}

bool HciCommand::setChannelFreqAt(int idx, int freq_mhz) {
    if (freq_mhz < 2402 || freq_mhz > 2480)
        return false;
    // Integer division rounds odd frequencies down: 2403 MHz gives channel 0, and 2480 MHz gives
    // 39.
    return setChannelValueAt(idx, (freq_mhz - 2402) / 2);
}

QString HciCommand::channelFreqStrAt(int idx) const {
    // A stored byte above 39 leaves only the prefix, because value() returns an empty string.
    return QStringLiteral("Frequency: ") + channelItems().value(paramAt(idx));
}
