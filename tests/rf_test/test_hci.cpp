// HCI packets and the eight test commands: packet bytes, parameter setters
// with their refusals, display texts, expected replies and reply checks.
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "rf_test/hci_commands.h"

#include <QCoreApplication>
#include <QtTest>

namespace {

// Spaces are removed before parsing, so rows can write bytes apart, the way they appear on the
// link.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The eight commands, fresh for each row, addressed by class name.
struct Commands {
    // Each data row builds its own Commands, so a setter row never sees state left by another row.
    HciResetCommand reset;
    HciLeTxV2 tx;
    HciLeRxV2 rx;
    HciLeEnd end;
    HciDebugConstantToneV1 tone;
    HciDebugReadRssi rssi;
    HciTxPower power;
    HciTxPacketCount count;

    // Returns null for an unknown name, since QMap::value gives a default-constructed pointer. The
    // map holds addresses of this object's members, so the pointer is good only while this
    // Commands lives.
    HciCommand* byName(const QString& name) {
        const QMap<QString, HciCommand*> all{{"reset", &reset}, {"tx", &tx},      {"rx", &rx},
                                             {"end", &end},     {"tone", &tone},  {"rssi", &rssi},
                                             {"power", &power}, {"count", &count}};
        return all.value(name);
    }

    // Applies a setter by name; the return value is the setter's answer.
    bool apply(const QString& cmd, const QString& setter, int value) {
        if (cmd == "tx") {
            if (setter == "setChannelValue")
                return tx.setChannelValue(value);
            if (setter == "setChannelFreq")
                return tx.setChannelFreq(value);
            if (setter == "setDataLen")
                return tx.setDataLen(value);
            if (setter == "setPacketPaload")
                return tx.setPacketPaload(value);
            if (setter == "setPhyIdx")
                return tx.setPhyIdx(value);
            if (setter == "setPhyVal")
                return tx.setPhyVal(value);
        } else if (cmd == "rx") {
            if (setter == "setChannelValue")
                return rx.setChannelValue(value);
            if (setter == "setChannelFreq")
                return rx.setChannelFreq(value);
            if (setter == "setPhyIdx")
                return rx.setPhyIdx(value);
            if (setter == "setPhyVal")
                return rx.setPhyVal(value);
            if (setter == "setModulationIndex")
                return rx.setModulationIndex(value);
        } else if (cmd == "tone") {
            if (setter == "setChannelValue")
                return tone.setChannelValue(value);
            if (setter == "setChannelFreq")
                return tone.setChannelFreq(value);
        } else if (cmd == "power") {
            if (setter == "setPower")
                return power.setPower(value);
            if (setter == "setPowerIdx")
                return power.setPowerIdx(value);
        } else if (cmd == "count") {
            if (setter == "setPacketCount")
                return count.setPacketCount(value);
        }
        qFatal("unknown setter %s.%s", qPrintable(cmd), qPrintable(setter));
        return false;
    }

    // A 'which' that matches no branch falls through to that command's last getter: the PHY text
    // for tx and the modulation text for rx. Any command other than tx, rx, tone or power gives
    // the packet count text.
    QString text(const QString& cmd, const QString& which) const {
        if (cmd == "tx") {
            if (which == "freq")
                return tx.getChannelFreqStr();
            if (which == "len")
                return tx.getDataLenStr();
            if (which == "payload")
                return tx.getPacketPaloadStr();
            return tx.getPhyStr();
        }
        if (cmd == "rx") {
            if (which == "freq")
                return rx.getChannelFreqStr();
            if (which == "phy")
                return rx.getPhyStr();
            return rx.getModulationIndexStr();
        }
        if (cmd == "tone")
            return tone.getChannelFreqStr();
        if (cmd == "power")
            return power.getPowerStr();
        return count.getPacketCountStr();
    }
};

} // namespace

class TestHci : public QObject {
    Q_OBJECT

private slots:
    // Sets up the shared core, including the language object the texts come from, and selects
    // English so the text columns match.
    void initTestCase() {
        gol.initCore(QCoreApplication::instance());
        gol.language->setModel(LGM_EN);
    }
    void cleanupTestCase() { gol.reset(); }

    void opCode();
    void commandPacketLimits();
    void eventPacketFromBytes_data();
    void eventPacketFromBytes();
    void initialPacketsAndReplies_data();
    void initialPacketsAndReplies();
    void setters_data();
    void setters();
    void displayLists();
    void plainReplyCheck_data();
    void plainReplyCheck();
    void leEndReplyCheck_data();
    void leEndReplyCheck();
    void rssiReport_data();
    void rssiReport();
    void rssiRejectedReplyKeepsReport();
    void sendUsedTimes_data();
    void sendUsedTimes();
    void packetInterval_data();
    void packetInterval();
    void keepSendingTextFollowsLanguage();
};

// The default opcode is Reset, 0x0C03, sent low byte first. An HCI opcode holds OGF in its top 6
// bits and OCF in its low 10: 0x0C03 >> 10 = 3 and 0x0C03 & 0x3FF = 3.
void TestHci::opCode() {
    HciCommandPacketOpCode op;
    QCOMPARE(op.getOcf(), int(HCI_Reset));
    QCOMPARE(op.getOgf(), int(BT_OGF_BASEBAND));
    QCOMPARE(op.getValue(), 0x0C03);
    QCOMPARE(op.getBytes(), hex("03 0C"));

    // 1024 needs 11 bits and 64 needs 7, each one past its field's range, so they are refused
    // along with -1.
    QVERIFY(!op.setOcf(1024));
    QVERIFY(!op.setOcf(-1));
    QVERIFY(!op.setOgf(64));
    QCOMPARE(op.getValue(), 0x0C03); // refused halves change nothing

    // 0xFFCB splits into OGF 0x3F (0xFFCB >> 10) and OCF 0x3CB (0xFFCB & 0x3FF).
    QVERIFY(op.setValue(0xFFCB));
    QCOMPARE(op.getOgf(), int(BT_OGF_VS));
    QCOMPARE(op.getOcf(), 0x3CB);
    // Bytes are read low byte first: 34 20 is 0x2034. A one-byte array is refused and leaves that
    // value in place.
    QVERIFY(op.setBytes(hex("34 20")));
    QCOMPARE(op.getOgf(), int(BT_OGF_LE));
    QCOMPARE(op.getOcf(), int(HCI_LE_TX_V2));
    QVERIFY(!op.setBytes(hex("34")));
    QCOMPARE(op.getValue(), 0x2034);
}

// 255 is the most parameters an 8-bit length can state. The whole packet is 1 type byte + 2 opcode
// bytes + 1 length byte + 255 = 259. A 256-byte set is refused and the length stays at 255.
void TestHci::commandPacketLimits() {
    HciCommandPacket packet(BT_OGF_LE, HCI_LE_RX_V1);
    QCOMPARE(packet.getPackType(), int(HCI_Command_packet));
    QVERIFY(packet.setParams(QByteArray(255, '\x7F')));
    QCOMPARE(packet.getCommandDataLen(), 259);
    QCOMPARE(packet.getCommandData().left(4), hex("01 1D 20 FF"));
    QVERIFY(!packet.setParams(QByteArray(256, '\0')));
    QCOMPARE(packet.getParamLen(), 255);
}

// An event frame is 04, an event code, a length, then exactly that many parameter bytes. The rows
// cover an exact fit, a length that is too long or too short, a type other than 04, a two-byte
// header and 256 bytes after an FF length.
void TestHci::eventPacketFromBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("params");
    QTest::newRow("reset reply") << hex("04 0E 04 01 03 0C 00") << true << hex("01 03 0C 00");
    QTest::newRow("no parameters") << hex("04 3E 00") << true << QByteArray();
    QTest::newRow("event code ignored") << hex("04 FF 01 AA") << true << hex("AA");
    QTest::newRow("255 parameters, 258 bytes")
        << (hex("04 0E FF") + QByteArray(255, '\x01')) << true << QByteArray(255, '\x01');
    QTest::newRow("two bytes") << hex("04 0E") << false << QByteArray();
    QTest::newRow("not an event") << hex("01 0E 01 00") << false << QByteArray();
    QTest::newRow("length too long") << hex("04 0E 05 01 03 0C 00") << false << QByteArray();
    QTest::newRow("length too short") << hex("04 0E 03 01 03 0C 00") << false << QByteArray();
    QTest::newRow("256 parameters") << (hex("04 0E FF") + QByteArray(256, '\x01')) << false << QByteArray();
}

// The event starts with code 0x0E and parameter 99, so a refused set shows up as 99 left in place.
// The code stays 0x0E even for input carrying FF, so setFromBytes takes only the parameters. On
// success the length is 3 header bytes plus the parameters.
void TestHci::eventPacketFromBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, ok);
    QFETCH(QByteArray, params);
    HciEventPacket event(0x0E, hex("99"));
    QCOMPARE(event.setFromBytes(bytes), ok);
    QCOMPARE(event.getParams(), ok ? params : hex("99"));
    QCOMPARE(event.getEventCode(), 0x0E);
    if (ok)
        QCOMPARE(event.getCommandDataLen(), 3 + params.size());
}

// Each reply is a Command Complete event: 04 0E, a parameter length, 01, the command's opcode low
// byte first, status 00, then any return bytes. These are zero for LE End's two-byte count and
// Read RSSI's seven bytes, so their lengths are 06 (1+2+1+2) and 0B (1+2+1+7).
void TestHci::initialPacketsAndReplies_data() {
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("Reset") << "reset" << hex("01 03 0C 00") << hex("04 0E 04 01 03 0C 00");
    QTest::newRow("LE Tx v2") << "tx" << hex("01 34 20 04 00 10 00 01") << hex("04 0E 04 01 34 20 00");
    QTest::newRow("LE Rx v2") << "rx" << hex("01 33 20 03 00 01 00") << hex("04 0E 04 01 33 20 00");
    QTest::newRow("LE End") << "end" << hex("01 1F 20 00") << hex("04 0E 06 01 1F 20 00 00 00");
    QTest::newRow("tone") << "tone" << hex("01 CB FF 01 00") << hex("04 0E 04 01 CB FF 00");
    QTest::newRow("Read RSSI") << "rssi" << hex("01 CA FF 00")
                               << hex("04 0E 0B 01 CA FF 00 00 00 00 00 00 00 00");
    QTest::newRow("Tx power +7") << "power" << hex("01 C3 FF 01 07") << hex("04 0E 04 01 C3 FF 00");
    QTest::newRow("packet count 0") << "count" << hex("01 D1 FF 04 00 00 00 00")
                                    << hex("04 0E 04 01 D1 FF 00");
}

void TestHci::initialPacketsAndReplies() {
    QFETCH(QString, cmd);
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, reply);
    Commands c;
    const HciCommand* command = c.byName(cmd);
    // Both the packet bytes and the stated length must match, so a length kept apart from the data
    // is caught too.
    QCOMPARE(command->getCommandData(), packet);
    QCOMPARE(command->getCommandDataLen(), packet.size());
    QCOMPARE(command->report_data.getCommandData(), reply);
    QCOMPARE(command->report_data.getCommandDataLen(), reply.size());
    QCOMPARE(command->report_data.getEventCode(), HCI_EVT_COMMAND_COMPLETE);
}

// Each row applies one setter to a fresh command and compares the whole packet afterwards, so a
// refused value must leave the default packet byte for byte.
void TestHci::setters_data() {
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("packet"); // the whole packet afterwards
    QTest::addColumn<QString>("which");     // text to check ("" none)
    QTest::addColumn<QString>("text");

    // Accepted values, with the packet examples.
    QTest::newRow("tx channel 19") << "tx"
                                   << "setChannelValue" << 19 << true << hex("01 34 20 04 13 10 00 01")
                                   << "freq"
                                   << "Frequency: 2440 MHz";
    // A frequency maps to channel (freq - 2402) / 2 in integer division: 2403 gives channel 0,
    // shown as 2402 MHz, and 2480 gives 39 (0x27). 2401 and 2481 are refused.
    QTest::newRow("tx freq 2403 -> ch 0")
        << "tx"
        << "setChannelFreq" << 2403 << true << hex("01 34 20 04 00 10 00 01") << "freq"
        << "Frequency: 2402 MHz";
    QTest::newRow("tx freq 2480 -> ch 39")
        << "tx"
        << "setChannelFreq" << 2480 << true << hex("01 34 20 04 27 10 00 01") << "freq"
        << "Frequency: 2480 MHz";
    QTest::newRow("tx length 37") << "tx"
                                  << "setDataLen" << 37 << true << hex("01 34 20 04 00 25 00 01") << "len"
                                  << "Payload Length: 37 Bytes";
    QTest::newRow("tx length 255") << "tx"
                                   << "setDataLen" << 255 << true << hex("01 34 20 04 00 FF 00 01") << "len"
                                   << "Payload Length: 255 Bytes";
    QTest::newRow("tx payload 7") << "tx"
                                  << "setPacketPaload" << 7 << true << hex("01 34 20 04 00 10 07 01")
                                  << "payload"
                                  << "Payload Pattern: 01010101";
    // For tx the PHY index is the position in phy_items, and the byte sent is one more: index 3,
    // Coded S=2, is sent as 04. A PHY value is sent as it is, so value 3 shows as S=8.
    QTest::newRow("tx phy idx 3 -> S=2")
        << "tx"
        << "setPhyIdx" << 3 << true << hex("01 34 20 04 00 10 00 04") << "phy"
        << "PHY: Coded PHY(S=2)";
    QTest::newRow("tx phy val 3 -> S=8")
        << "tx"
        << "setPhyVal" << 3 << true << hex("01 34 20 04 00 10 00 03") << "phy"
        << "PHY: Coded PHY(S=8)";
    QTest::newRow("rx channel 39") << "rx"
                                   << "setChannelValue" << 39 << true << hex("01 33 20 03 27 01 00") << "freq"
                                   << "Frequency: 2480 MHz";
    // The rx list has three entries, so index 2 is Coded PHY, sent as 03. Index 3 is refused
    // below.
    QTest::newRow("rx phy idx 2") << "rx"
                                  << "setPhyIdx" << 2 << true << hex("01 33 20 03 00 03 00") << "phy"
                                  << "PHY: Coded PHY";
    QTest::newRow("rx stable modulation")
        << "rx"
        << "setModulationIndex" << 1 << true << hex("01 33 20 03 00 01 01") << "modu"
        << "Modulation Index: Stable Modulation Index";
    QTest::newRow("tone freq 2441 -> ch 19")
        << "tone"
        << "setChannelFreq" << 2441 << true << hex("01 CB FF 01 13") << "freq"
        << "Frequency: 2440 MHz";
    // Power is sent as a signed byte: -45 is 0xD3 (256 - 45). The index counts up from -45, so
    // index 52 is +7 and index 0 is -45. The default is +7.
    QTest::newRow("power -45") << "power"
                               << "setPower" << -45 << true << hex("01 C3 FF 01 D3") << "power"
                               << "Power: -45 dBm";
    QTest::newRow("power 0") << "power"
                             << "setPower" << 0 << true << hex("01 C3 FF 01 00") << "power"
                             << "Power: 0 dBm";
    QTest::newRow("power idx 52 -> +7") << "power"
                                        << "setPowerIdx" << 52 << true << hex("01 C3 FF 01 07") << "power"
                                        << "Power: 7 dBm";
    QTest::newRow("power idx 0 -> -45") << "power"
                                        << "setPowerIdx" << 0 << true << hex("01 C3 FF 01 D3") << "power"
                                        << "Power: -45 dBm";
    // After the length come four bytes: two zero bytes that stay as they are, then the count low
    // byte first, with 1000 = 0x03E8 giving E8 03.
    QTest::newRow("count 1000") << "count"
                                << "setPacketCount" << 1000 << true << hex("01 D1 FF 04 00 00 E8 03")
                                << "count"
                                << "Packet Count: 1000";
    QTest::newRow("count 65535") << "count"
                                 << "setPacketCount" << 65535 << true << hex("01 D1 FF 04 00 00 FF FF")
                                 << "count"
                                 << "Packet Count: 65535";

    // Refusals: false and the initial packet unchanged.
    const QByteArray tx0 = hex("01 34 20 04 00 10 00 01");
    const QByteArray rx0 = hex("01 33 20 03 00 01 00");
    // Refusals keep the default packet. The rx phy idx 3 and power 8 rows also check the text, to
    // show it still reads the default after the refusal.
    QTest::newRow("tx channel 40") << "tx"
                                   << "setChannelValue" << 40 << false << tx0 << ""
                                   << "";
    QTest::newRow("tx channel -1") << "tx"
                                   << "setChannelValue" << -1 << false << tx0 << ""
                                   << "";
    QTest::newRow("tx freq 2481") << "tx"
                                  << "setChannelFreq" << 2481 << false << tx0 << ""
                                  << "";
    QTest::newRow("tx freq 2401") << "tx"
                                  << "setChannelFreq" << 2401 << false << tx0 << ""
                                  << "";
    QTest::newRow("tx length 256") << "tx"
                                   << "setDataLen" << 256 << false << tx0 << ""
                                   << "";
    QTest::newRow("tx payload 8") << "tx"
                                  << "setPacketPaload" << 8 << false << tx0 << ""
                                  << "";
    QTest::newRow("tx phy idx 4") << "tx"
                                  << "setPhyIdx" << 4 << false << tx0 << ""
                                  << "";
    QTest::newRow("tx phy val 0") << "tx"
                                  << "setPhyVal" << 0 << false << tx0 << ""
                                  << "";
    QTest::newRow("rx phy idx 3") << "rx"
                                  << "setPhyIdx" << 3 << false << rx0 << "phy"
                                  << "PHY: 1M PHY";
    QTest::newRow("rx phy val 4") << "rx"
                                  << "setPhyVal" << 4 << false << rx0 << ""
                                  << "";
    QTest::newRow("rx modulation 2") << "rx"
                                     << "setModulationIndex" << 2 << false << rx0 << ""
                                     << "";
    QTest::newRow("tone channel 40") << "tone"
                                     << "setChannelValue" << 40 << false << hex("01 CB FF 01 00") << ""
                                     << "";
    QTest::newRow("power 8") << "power"
                             << "setPower" << 8 << false << hex("01 C3 FF 01 07") << "power"
                             << "Power: 7 dBm";
    QTest::newRow("power -46") << "power"
                               << "setPower" << -46 << false << hex("01 C3 FF 01 07") << ""
                               << "";
    QTest::newRow("power idx 53") << "power"
                                  << "setPowerIdx" << 53 << false << hex("01 C3 FF 01 07") << ""
                                  << "";
    QTest::newRow("count 65536") << "count"
                                 << "setPacketCount" << 65536 << false << hex("01 D1 FF 04 00 00 00 00") << ""
                                 << "";
    QTest::newRow("count -1") << "count"
                              << "setPacketCount" << -1 << false << hex("01 D1 FF 04 00 00 00 00") << ""
                              << "";
}

// apply's answer must equal accepted. The packet is always compared, and the text only when the
// row names one.
void TestHci::setters() {
    QFETCH(QString, cmd);
    QFETCH(QString, setter);
    QFETCH(int, value);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, packet);
    QFETCH(QString, which);
    QFETCH(QString, text);
    Commands c;
    QCOMPARE(c.apply(cmd, setter, value), accepted);
    QCOMPARE(c.byName(cmd)->getCommandData(), packet);
    if (!which.isEmpty())
        QCOMPARE(c.text(cmd, which), text);
}

// These are the option lists the dialog offers. There are 40 channels from 2402 to 2480 MHz in 2
// MHz steps (index 19 is 2440), and the tone command shares that list. Lengths run from 0 to 255.
// The payload patterns are listed in the order of the byte sent, since payload 7 showed 01010101
// above. Power runs from -45 to 7 dBm, with index 45 at 0 dBm.
void TestHci::displayLists() {
    QCOMPARE(HciLeTxV2::channel_items.size(), 40);
    QCOMPARE(HciLeTxV2::channel_items.first(), QString("2402 MHz"));
    QCOMPARE(HciLeTxV2::channel_items.at(19), QString("2440 MHz"));
    QCOMPARE(HciLeRxV2::channel_items.last(), QString("2480 MHz"));
    QCOMPARE(HciDebugConstantToneV1::channel_items, HciLeTxV2::channel_items);
    QCOMPARE(HciLeTxV2::data_len_items.size(), 256);
    QCOMPARE(HciLeTxV2::data_len_items.first(), QString("0 Bytes"));
    QCOMPARE(HciLeTxV2::data_len_items.last(), QString("255 Bytes"));
    QCOMPARE(HciLeTxV2::payload_items, QStringList({"PRBS9", "11110000", "10101010", "PRBS15", "11111111",
                                                    "00000000", "00001111", "01010101"}));
    QCOMPARE(HciLeTxV2::phy_items, QStringList({"1M PHY", "2M PHY", "Coded PHY(S=8)", "Coded PHY(S=2)"}));
    QCOMPARE(HciLeRxV2::phy_items, QStringList({"1M PHY", "2M PHY", "Coded PHY"}));
    QCOMPARE(HciLeRxV2::modu_items, QStringList({"Standard Modulation Index", "Stable Modulation Index"}));
    QCOMPARE(HciTxPower::power_items.size(), 53);
    QCOMPARE(HciTxPower::power_items.first(), QString("-45 dBm"));
    QCOMPARE(HciTxPower::power_items.at(45), QString("0 dBm"));
    QCOMPARE(HciTxPower::power_items.last(), QString("7 dBm"));

    // The defaults match the initial packets: channel 0, a 16-byte payload (the 10 in the tx
    // packet), PRBS9, 1M PHY, standard modulation and +7 dBm.
    Commands c; // initial description texts
    QCOMPARE(c.tx.getChannelFreqStr(), QString("Frequency: 2402 MHz"));
    QCOMPARE(c.tx.getDataLenStr(), QString("Payload Length: 16 Bytes"));
    QCOMPARE(c.tx.getPacketPaloadStr(), QString("Payload Pattern: PRBS9"));
    QCOMPARE(c.tx.getPhyStr(), QString("PHY: 1M PHY"));
    QCOMPARE(c.rx.getModulationIndexStr(), QString("Modulation Index: Standard Modulation Index"));
    QCOMPARE(c.power.getPowerStr(), QString("Power: 7 dBm"));
}

// A reply passes only on an exact byte match with the expected reply. One byte short or extra, a
// nonzero status, another command's opcode, an empty array or event code 0F all fail.
void TestHci::plainReplyCheck_data() {
    QTest::addColumn<QString>("cmd");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("reset exact") << "reset" << hex("04 0E 04 01 03 0C 00") << true;
    QTest::newRow("reset status 01") << "reset" << hex("04 0E 04 01 03 0C 01") << false;
    QTest::newRow("reset short") << "reset" << hex("04 0E 04 01 03 0C") << false;
    QTest::newRow("reset long") << "reset" << hex("04 0E 04 01 03 0C 00 00") << false;
    QTest::newRow("reset other opcode") << "reset" << hex("04 0E 04 01 34 20 00") << false;
    QTest::newRow("empty") << "reset" << QByteArray() << false;
    QTest::newRow("tx exact") << "tx" << hex("04 0E 04 01 34 20 00") << true;
    QTest::newRow("rx exact") << "rx" << hex("04 0E 04 01 33 20 00") << true;
    QTest::newRow("tone exact") << "tone" << hex("04 0E 04 01 CB FF 00") << true;
    QTest::newRow("power exact") << "power" << hex("04 0E 04 01 C3 FF 00") << true;
    QTest::newRow("power status 12") << "power" << hex("04 0E 04 01 C3 FF 12") << false;
    QTest::newRow("count exact") << "count" << hex("04 0E 04 01 D1 FF 00") << true;
    QTest::newRow("count garbled event") << "count" << hex("04 0F 04 01 D1 FF 00") << false;
}

void TestHci::plainReplyCheck() {
    QFETCH(QString, cmd);
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    Commands c;
    QCOMPARE(c.byName(cmd)->checkCmdReport(reply), ok);
}

// LE End's reply carries a 16-bit packet count, low byte first, after the status: E8 03 is 1000.
// Whenever the reply is refused the count reads 0, whatever bytes it carried.
void TestHci::leEndReplyCheck_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("count");
    QTest::newRow("1000 packets") << hex("04 0E 06 01 1F 20 00 E8 03") << true << 1000;
    QTest::newRow("no packets") << hex("04 0E 06 01 1F 20 00 00 00") << true << 0;
    QTest::newRow("65535 packets") << hex("04 0E 06 01 1F 20 00 FF FF") << true << 65535;
    QTest::newRow("status 01") << hex("04 0E 06 01 1F 20 01 E8 03") << false << 0;
    QTest::newRow("8 bytes") << hex("04 0E 06 01 1F 20 00 E8") << false << 0;
    QTest::newRow("10 bytes") << hex("04 0E 06 01 1F 20 00 E8 03 00") << false << 0;
    QTest::newRow("other opcode") << hex("04 0E 06 01 03 0C 00 E8 03") << false << 0;
}

void TestHci::leEndReplyCheck() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QFETCH(int, count);
    const HciLeEndResult result = HciLeEnd().checkCmdReport(reply);
    QCOMPARE(result.ok, ok);
    QCOMPARE(result.count, count);
}

// Each row's seven bytes follow the reply header. The first two, low byte first, give the output
// in quarter dB: 0x3F10 shows -60.00, 0x3F0F one unit less shows -60.25, and 0x4004 is 244 units
// above 0x3F10 and shows 1.00. Raw and seg follow as two bytes each, then one gain byte. 0x0248 is
// shown as a default value rather than as dBm.
void TestHci::rssiReport_data() {
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("seg");
    QTest::addColumn<int>("gain");
    QTest::newRow("-60 dBm") << hex("10 3F 34 12 CD AB 1A") << "RSSI OUT: -60.00 dBm"
                             << "RSSI RAW: 0x1234"
                             << "RSSI SEG: 0xABCD" << 0x1A;
    QTest::newRow("default value") << hex("48 02 00 00 03 00 00") << "RSSI OUT: default value 0x0248"
                                   << "RSSI RAW: 0x0000"
                                   << "RSSI SEG: 0x0003" << 0;
    QTest::newRow("quarter dB") << hex("0F 3F 00 00 00 00 FF") << "RSSI OUT: -60.25 dBm"
                                << "RSSI RAW: 0x0000"
                                << "RSSI SEG: 0x0000" << 255;
    QTest::newRow("positive") << hex("04 40 00 00 00 00 00") << "RSSI OUT: 1.00 dBm"
                              << "RSSI RAW: 0x0000"
                              << "RSSI SEG: 0x0000" << 0;
}

void TestHci::rssiReport() {
    QFETCH(QByteArray, report);
    QFETCH(QString, out);
    QFETCH(QString, raw);
    QFETCH(QString, seg);
    QFETCH(int, gain);
    HciDebugReadRssi rssi;
    QVERIFY(rssi.checkCmdReport(hex("04 0E 0B 01 CA FF 00") + report));
    QCOMPARE(rssi.getRssiOutStr(), out);
    QCOMPARE(rssi.getRssiRawStr(), raw);
    QCOMPARE(rssi.getRssiSegStr(), seg);
    QCOMPARE(rssi.getReport().gain, gain);
}

// The three replies fail on length (13 and 15 bytes) or on status 01. The report accepted first
// must still read -60.00 dBm afterwards, so a failed check leaves the parsed values in place.
void TestHci::rssiRejectedReplyKeepsReport() {
    HciDebugReadRssi rssi;
    QVERIFY(rssi.checkCmdReport(hex("04 0E 0B 01 CA FF 00 10 3F 00 00 00 00 00")));
    const QByteArray rejected[] = {
        hex("04 0E 0B 01 CA FF 00 48 02 00 00 00 00"),       // 13 bytes
        hex("04 0E 0B 01 CA FF 00 48 02 00 00 00 00 00 00"), // 15 bytes
        hex("04 0E 0B 01 CA FF 01 48 02 00 00 00 00 00"),    // status 01
    };
    for (const QByteArray& reply : rejected)
        QVERIFY(!rssi.checkCmdReport(reply));
    QCOMPARE(rssi.getRssiOutStr(), QString("RSSI OUT: -60.00 dBm"));
}

// Air time per packet in seconds. At 1M, 37 bytes takes 376 µs and 0 bytes takes 80 µs, so each
// payload byte adds 8 µs ((376 - 80) / 37).
void TestHci::sendUsedTimes_data() {
    QTest::addColumn<int>("phy");
    QTest::addColumn<int>("len");
    QTest::addColumn<double>("seconds");
    QTest::newRow("1M 37") << 1 << 37 << 0.000376;
    QTest::newRow("1M 0") << 1 << 0 << 0.00008;
    QTest::newRow("2M 255") << 2 << 255 << 0.00106;
    QTest::newRow("S=8 255") << 3 << 255 << 0.01704;
    QTest::newRow("S=2 37") << 4 << 37 << 0.001054;
}

void TestHci::sendUsedTimes() {
    QFETCH(int, phy);
    QFETCH(int, len);
    QFETCH(double, seconds);
    HciLeTxV2 tx;
    QVERIFY(tx.setPhyVal(phy));
    QVERIFY(tx.setDataLen(len));
    // The results are doubles, so they are compared within 1e-12 rather than exactly.
    QVERIFY(qAbs(tx.getSendUsedTimes() - seconds) < 1e-12);
}

// The interval is air time plus 249 µs, rounded up to whole 625 µs slots. At 1M, 37 bytes gives
// 376 + 249 = 625, one slot, while 38 bytes gives 384 + 249 = 633, two slots. 2M at 255 gives 1060
// + 249 = 1309, three slots (1875 µs). S=8 at 255 gives 17040 + 249 = 17289, 28 slots (17500 µs).
void TestHci::packetInterval_data() {
    QTest::addColumn<int>("phy");
    QTest::addColumn<int>("len");
    QTest::addColumn<double>("interval");
    QTest::newRow("1M 0: one slot") << 1 << 0 << 0.000625;
    QTest::newRow("1M 37: 376+249 fits one slot") << 1 << 37 << 0.000625;
    QTest::newRow("1M 38: two slots") << 1 << 38 << 0.00125;
    QTest::newRow("2M 255") << 2 << 255 << 0.001875;
    QTest::newRow("S=8 255") << 3 << 255 << 0.0175;
}

void TestHci::packetInterval() {
    QFETCH(int, phy);
    QFETCH(int, len);
    QFETCH(double, interval);
    HciLeTxV2 tx;
    QVERIFY(tx.setPhyVal(phy));
    QVERIFY(tx.setDataLen(len));
    QVERIFY(qAbs(tx.getPacketInterval() - interval) < 1e-12);
}

// A count of 0 shows a "keep sending" text looked up in the current language, so it changes with
// setModel. English is set back at the end so later functions see English texts.
void TestHci::keepSendingTextFollowsLanguage() {
    HciTxPacketCount count;
    QCOMPARE(count.getPacketCountStr(), QString("Keep sending until it stops"));
    gol.language->setModel(LGM_CN);
    QCOMPARE(count.getPacketCountStr(), gol.language->getLanguageStr(LGM_CN, RF_TX_PKN0_STR));
    QVERIFY(count.getPacketCountStr() != QString("Keep sending until it stops"));
    gol.language->setModel(LGM_EN);
}

QTEST_GUILESS_MAIN(TestHci)
#include "test_hci.moc"
