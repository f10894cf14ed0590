/*
 * Defines the concrete test commands on top of HciCommand. Each one keeps its settings in fixed
 * parameter byte positions, written through range-checked setters and read back through paramAt.
 * Static display lists are shared by all instances, and the string getters index them with the
 * stored byte, so a panel can show the current choice. LE End and Read RSSI supply their own reply
 * checks. These checks accept any value in the return fields and extract it, instead of demanding
 * the zero placeholders. The transmitter command also derives air time and packet pacing from its
 * data length and PHY.
 */
#include "rf_test/hci_commands.h"

#include <algorithm>
#include <cmath>

#include "gol.h"
#include "language/languge.h"

namespace {

QStringList makeDataLenItems() {
    QStringList items;
    for (int i = 0; i < 256; ++i)
        items << QStringLiteral("%1 Bytes").arg(i);
    return items;
}

QStringList makePowerItems() {
    QStringList items;
    for (int dbm = -45; dbm <= 7; ++dbm)
        items << QStringLiteral("%1 dBm").arg(dbm);
    return items;
}

int le16(const QByteArray& bytes, int at) {
    // Little-endian: the bytes 0x10 0x27 give 0x2710 = 10000. The caller must supply at least at +
    // 2 bytes, because nothing is bounds-checked here.
    return static_cast<quint8>(bytes[at]) | (static_cast<quint8>(bytes[at + 1]) << 8);
}

// A 16-bit register value as the log shows it: four upper-case hex digits.
QString hex16(int value) {
    // Example: 0x248 becomes "0248".
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

const QStringList& HciLeTxV2::channel_items = HciCommand::channelItems();
const QStringList HciLeTxV2::data_len_items = makeDataLenItems();
// setPacketPaload stores the list index as the parameter byte, so reordering this list changes the
// bytes sent.
const QStringList HciLeTxV2::payload_items = {QStringLiteral("PRBS9"),    QStringLiteral("11110000"),
                                              QStringLiteral("10101010"), QStringLiteral("PRBS15"),
                                              QStringLiteral("11111111"), QStringLiteral("00000000"),
                                              QStringLiteral("00001111"), QStringLiteral("01010101")};
// The PHY byte is the list index + 1. setPhyVal bounds it by the list size, so these four entries
// allow bytes 1 to 4.
const QStringList HciLeTxV2::phy_items = {QStringLiteral("1M PHY"), QStringLiteral("2M PHY"),
                                          QStringLiteral("Coded PHY(S=8)"), QStringLiteral("Coded PHY(S=2)")};
const QStringList& HciLeRxV2::channel_items = HciCommand::channelItems();
const QStringList HciLeRxV2::phy_items = {QStringLiteral("1M PHY"), QStringLiteral("2M PHY"),
                                          QStringLiteral("Coded PHY")};
const QStringList HciLeRxV2::modu_items = {QStringLiteral("Standard Modulation Index"),
                                           QStringLiteral("Stable Modulation Index")};
const QStringList& HciDebugConstantToneV1::channel_items = HciCommand::channelItems();
const QStringList HciTxPower::power_items = makePowerItems();

HciResetCommand::HciResetCommand() : HciCommand(BT_OGF_BASEBAND, HCI_Reset) {}

// ---- LE Transmitter Test v2 ----

HciLeTxV2::HciLeTxV2() : HciCommand(BT_OGF_LE, HCI_LE_TX_V2, QByteArray::fromHex("00100001")) {}

bool HciLeTxV2::setChannelValue(int channel) {
    return setChannelValueAt(0, channel);
}

bool HciLeTxV2::setChannelFreq(int freq_mhz) {
    return setChannelFreqAt(0, freq_mhz);
}

bool HciLeTxV2::setDataLen(int len) {
    if (len < 0 || len > 255)
        return false;
    // Byte 1 holds the payload length, and the full 0 to 255 range fits in one byte.
    setParamAt(1, static_cast<quint8>(len));
    return true;
}

bool HciLeTxV2::setPacketPaload(int idx) {
    if (idx < 0 || idx >= payload_items.size())
        return false;
    setParamAt(2, static_cast<quint8>(idx));
    return true;
}

bool HciLeTxV2::setPhyIdx(int idx) {
    // Index 0 of phy_items corresponds to PHY byte 1.
    return setPhyVal(idx + 1);
}

bool HciLeTxV2::setPhyVal(int phy) {
    if (phy < 1 || phy > phy_items.size())
        return false;
    setParamAt(3, static_cast<quint8>(phy));
    return true;
}

QString HciLeTxV2::getChannelFreqStr() const {
    return channelFreqStrAt(0);
}

QString HciLeTxV2::getDataLenStr() const {
    return QStringLiteral("Payload Length: ") + data_len_items.value(getDataLen());
}

QString HciLeTxV2::getPacketPaloadStr() const {
    return QStringLiteral("Payload Pattern: ") + payload_items.value(getPacketPaload());
}

QString HciLeTxV2::getPhyStr() const {
    // A stored PHY byte of 0, or one above the list size, leaves only the prefix.
    return QStringLiteral("PHY: ") + phy_items.value(getPhyVal() - 1);
}

double HciLeTxV2::getSendUsedTimes() const {
    const int len = getDataLen();
    int us = 0;
    // Example: 37 bytes on PHY 1 gives 80 + 8 * 37 = 376 us. PHY byte 4 uses 16 us per byte, while
    // byte 3 and any other value fall to the 64 us per byte branch.
    switch (getPhyVal()) {
    case 1:
        us = 80 + 8 * len;
        break;
    case 2:
        us = 40 + 4 * len;
        break;
    case 4:
        us = 462 + 16 * len;
        break;
    default:
        us = 720 + 64 * len;
        break;
    }
    return us / 1000000.0;
}

double HciLeTxV2::getPacketInterval() const {
    // Rounding back to whole microseconds keeps the slot arithmetic below in integers.
    const int air_us = static_cast<int>(std::lround(getSendUsedTimes() * 1e6));
    // Adding 249 and then 624 before dividing rounds up to whole 625 us slots. Example: 376 us
    // gives 1249 / 625 = 1 slot, or 625 us, while 400 us gives 1273 / 625 = 2 slots, or 1250 us.
    const int slots = (air_us + 249 + 624) / 625;
    return slots * 625 / 1000000.0;
}

double HciLeTxV2::getPacketWait() const {
    // Example: an air time of 376 us gives max(1.88 ms, 1.25 ms) = 1.88 ms.
    return std::max(5 * getSendUsedTimes(), 2 * getPacketInterval());
}

// ---- LE Receiver Test v2 ----

HciLeRxV2::HciLeRxV2() : HciCommand(BT_OGF_LE, HCI_LE_RX_V2, QByteArray::fromHex("000100")) {}

bool HciLeRxV2::setChannelValue(int channel) {
    return setChannelValueAt(0, channel);
}

bool HciLeRxV2::setChannelFreq(int freq_mhz) {
    return setChannelFreqAt(0, freq_mhz);
}

bool HciLeRxV2::setPhyIdx(int idx) {
    return setPhyVal(idx + 1);
}

bool HciLeRxV2::setPhyVal(int phy) {
    if (phy < 1 || phy > phy_items.size())
        return false;
    // The receiver keeps its PHY in byte 1, and the three list entries allow bytes 1 to 3.
    setParamAt(1, static_cast<quint8>(phy));
    return true;
}

bool HciLeRxV2::setModulationIndex(int idx) {
    if (idx < 0 || idx >= modu_items.size())
        return false;
    // Byte 2 holds the modulation index, 0 or 1, as the list position.
    setParamAt(2, static_cast<quint8>(idx));
    return true;
}

QString HciLeRxV2::getChannelFreqStr() const {
    return channelFreqStrAt(0);
}

QString HciLeRxV2::getPhyStr() const {
    return QStringLiteral("PHY: ") + phy_items.value(getPhyVal() - 1);
}

QString HciLeRxV2::getModulationIndexStr() const {
    return QStringLiteral("Modulation Index: ") + modu_items.value(getModulationIndex());
}

// ---- LE Test End ----

HciLeEnd::HciLeEnd() : HciCommand(BT_OGF_LE, HCI_LE_END, QByteArray(), 2) {}

HciLeEndResult HciLeEnd::checkCmdReport(const QByteArray& rx_data) const {
    // Only the length and the fixed head are compared, so the two return bytes may hold any value.
    if (rx_data.size() != report_data.getCommandDataLen() || !rx_data.startsWith(getReportHead()))
        return {};
    // Bytes 7 and 8, after the status byte, carry the packet count low byte first. Example: a
    // reply ending 0x64 0x00 gives a count of 100.
    return {true, le16(rx_data, 7)};
}

// ---- Constant tone ----

HciDebugConstantToneV1::HciDebugConstantToneV1() : HciCommand(BT_OGF_VS, 0x3CB, QByteArray(1, '\0')) {}

bool HciDebugConstantToneV1::setChannelValue(int channel) {
    return setChannelValueAt(0, channel);
}

bool HciDebugConstantToneV1::setChannelFreq(int freq_mhz) {
    return setChannelFreqAt(0, freq_mhz);
}

QString HciDebugConstantToneV1::getChannelFreqStr() const {
    return channelFreqStrAt(0);
}

// ---- Read RSSI ----

HciDebugReadRssi::HciDebugReadRssi() : HciCommand(BT_OGF_VS, 0x3CA, QByteArray(), 7) {}

bool HciDebugReadRssi::checkCmdReport(const QByteArray& rx_data) {
    // The expected length is 3 + 1 + 2 + 1 + 7 = 14 bytes, and the head covers everything up to
    // the status byte.
    if (rx_data.size() != report_data.getCommandDataLen() || !rx_data.startsWith(getReportHead()))
        return false;
    std::lock_guard<std::mutex> lock(report_mutex);
    // Bytes 7 to 13 hold the seven report bytes that follow the status byte.
    report_bytes = rx_data.mid(7, 7);
    return true;
}

HciRssiReport HciDebugReadRssi::getReport() const {
    std::lock_guard<std::mutex> lock(report_mutex);
    HciRssiReport report;
    // report_bytes starts as 7 zeros and is replaced only by 7 bytes from a length-checked reply,
    // so these reads stay in range.
    report.rssi_out = le16(report_bytes, 0);
    report.rssi_raw = le16(report_bytes, 2);
    report.rssi_seg = le16(report_bytes, 4);
    report.gain = static_cast<quint8>(report_bytes[6]);
    return report;
}

QString HciDebugReadRssi::getRssiOutStr() const {
    const int value = getReport().rssi_out;
    if (value == RSSI_DEFAULT_VALUE)
        return QStringLiteral("RSSI OUT: default value 0x") + hex16(value);
    // The value counts quarter dB above an offset of 16384. Example: 16004 gives (16004 - 16384) /
    // 4 = -95.00 dBm.
    return QStringLiteral("RSSI OUT: ") + QString::asprintf("%.2f dBm", (value - 16384) / 4.0);
}

QString HciDebugReadRssi::getRssiRawStr() const {
    return QStringLiteral("RSSI RAW: 0x") + hex16(getReport().rssi_raw);
}

QString HciDebugReadRssi::getRssiSegStr() const {
    return QStringLiteral("RSSI SEG: 0x") + hex16(getReport().rssi_seg);
}

// ---- Transmit power ----

HciTxPower::HciTxPower() : HciCommand(BT_OGF_VS, 0x3C3, QByteArray(1, '\x07')) {}

bool HciTxPower::setPower(int dbm) {
    if (dbm < -45 || dbm > 7)
        return false;
    // The mask keeps the two's-complement byte, so -45 is stored as 0xD3, and getPower casts it
    // back through qint8.
    setParamAt(0, static_cast<quint8>(dbm & 0xFF));
    return true;
}

bool HciTxPower::setPowerIdx(int idx) {
    if (idx < 0 || idx >= power_items.size())
        return false;
    // Index 0 is -45 dBm and index 52 is +7 dBm, matching the list built from -45 upward.
    return setPower(idx - 45);
}

QString HciTxPower::getPowerStr() const {
    // Adding 45 turns dBm back into a list index, and a stored byte outside -45 to 7 leaves only
    // the prefix.
    return QStringLiteral("Power: ") + power_items.value(getPower() + 45);
}

// ---- Transmit packet count ----

HciTxPacketCount::HciTxPacketCount() : HciCommand(BT_OGF_VS, 0x3D1, QByteArray(4, '\0')) {}

bool HciTxPacketCount::setPacketCount(int count) {
    if (count < 0 || count > 0xFFFF)
        return false;
    // The count lives in bytes 2 and 3, low byte first, while bytes 0 and 1 stay zero. Example:
    // 300 is stored as 0x2C 0x01.
    setParamAt(2, static_cast<quint8>(count & 0xFF));
    setParamAt(3, static_cast<quint8>((count >> 8) & 0xFF));
    return true;
}

int HciTxPacketCount::getPacketCount() const {
    return paramAt(2) | (paramAt(3) << 8);
}

QString HciTxPacketCount::getPacketCountStr() const {
    const int count = getPacketCount();
    // A count of zero shows the language text instead of a number, or an empty string when no
    // language is loaded.
    if (count > 0)
        return QStringLiteral("Packet Count: %1").arg(count);
    return gol.language ? gol.language->getStr(RF_TX_PKN0_STR) : QString();
}
