// Parameter rules of the serial link: choice lists, setters, character time.
#include "serial_port/serial_port_ctrl.h"

#include <QtTest>

// Data-driven Qt test: each *_data slot fills a table whose rows run its same-named slot once per
// row, and every run builds a fresh SerialPortCtrl, so no row sees settings left by another.
class TestSerialPortParams : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void choiceLists();
    void rateLookups_data();
    void rateLookups();
    void settersRejectAndKeep_data();
    void settersRejectAndKeep();
    void rateFromText_data();
    void rateFromText();
    void charTime_data();
    void charTime();
};

void TestSerialPortParams::choiceLists() {
    SerialPortCtrl ctrl;
    // The 19 entries are the rates at indexes 0 to 17 plus a trailing "Customize" entry at 18, as
    // the rateLookups rows show; getPortRateNum must report the same count.
    QCOMPARE(SerialPortCtrl::port_baud_items.size(), 19);
    QCOMPARE(ctrl.getPortRateNum(), 19);
    QCOMPARE(SerialPortCtrl::parity_items, QStringList({"NONE", "ODD", "EVEN", "MARK", "SPACE"}));
    QCOMPARE(SerialPortCtrl::data_bits_items, QStringList({"5", "6", "7", "8"}));
    QCOMPARE(SerialPortCtrl::stop_bits_items, QStringList({"1", "1.5", "2"}));
    // Defaults: 115200 8N1, no port.
    QCOMPARE(ctrl.getPortRate(), 115200);
    QCOMPARE(ctrl.getParityIndex(), 0);
    // Index 3 of data_bits_items is "8", index 0 of parity_items is "NONE" and index 0 of
    // stop_bits_items is "1", which together give 8N1.
    QCOMPARE(ctrl.getDataBitsIndex(), 3);
    QCOMPARE(ctrl.getStopBitsIndex(), 0);
    QVERIFY(ctrl.getPortNum().isEmpty());
    QVERIFY(!ctrl.isOpen());
}

void TestSerialPortParams::rateLookups_data() {
    QTest::addColumn<int>("idx");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("first") << 0 << "110" << 110;
    QTest::newRow("115200") << 11 << "115200" << 115200;
    QTest::newRow("last rate") << 17 << "1000000" << 1000000;
    QTest::newRow("customize") << 18 << "Customize" << 0;
    // Indexes outside 0..18 do not fail; they give empty text and value 0. "Customize" also has
    // value 0 because it is not a rate.
    QTest::newRow("one past") << 19 << "" << 0;
    QTest::newRow("negative") << -1 << "" << 0;
}

void TestSerialPortParams::rateLookups() {
    QFETCH(int, idx);
    QFETCH(QString, text);
    QFETCH(int, value);
    SerialPortCtrl ctrl;
    QCOMPARE(ctrl.getIndexRateStr(idx), text);
    QCOMPARE(ctrl.getIndxRateValue(idx), value);
    // Empty text is skipped because the reverse lookup of "" yields 19, not the out-of-range index
    // of the row.
    if (!text.isEmpty())
        QCOMPARE(ctrl.findRateStrIndex(text), idx);
    // Text missing from the list returns the list size, 19, one past the end, which callers must
    // treat as not found.
    QCOMPARE(ctrl.findRateStrIndex("115201"), 19);
    QCOMPARE(ctrl.findRateStrIndex(""), 19);
}

void TestSerialPortParams::settersRejectAndKeep_data() {
    QTest::addColumn<QString>("setter");
    QTest::addColumn<int>("idx");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("parity even") << "parity" << 2 << true;
    QTest::newRow("parity space") << "parity" << 4 << true;
    // Rows probe both edges: parity accepts 0..4, data bits 0..3 and stop bits 0..2; -1 and one
    // past the end must be rejected.
    QTest::newRow("parity 5") << "parity" << 5 << false;
    QTest::newRow("parity -1") << "parity" << -1 << false;
    QTest::newRow("data bits 5") << "data" << 0 << true;
    QTest::newRow("data bits 4") << "data" << 4 << false;
    QTest::newRow("stop 2") << "stop" << 2 << true;
    QTest::newRow("stop -1") << "stop" << -1 << false;
    QTest::newRow("stop 3") << "stop" << 3 << false;
}

void TestSerialPortParams::settersRejectAndKeep() {
    QFETCH(QString, setter);
    QFETCH(int, idx);
    QFETCH(bool, accepted);
    SerialPortCtrl ctrl;
    // Taken before the setter so a rejected call can be shown to leave the derived character time
    // untouched too.
    const double before = ctrl.getCharTime();
    bool ok = false;
    int now = -1;
    if (setter == "parity") {
        ok = ctrl.setParity(idx);
        now = ctrl.getParityIndex();
    } else if (setter == "data") {
        ok = ctrl.setDataBits(idx);
        now = ctrl.getDataBitsIndex();
    } else {
        ok = ctrl.setStopBits(idx);
        now = ctrl.getStopBitsIndex();
    }
    QCOMPARE(ok, accepted);
    if (accepted) {
        QCOMPARE(now, idx);
    } else {
        // The defaults checked in choiceLists: data bits index 3, parity and stop bits index 0.
        const int defaults = setter == "data" ? 3 : 0;
        QCOMPARE(now, defaults);
        QCOMPARE(ctrl.getCharTime(), before);
    }
}

void TestSerialPortParams::rateFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("rate");
    QTest::newRow("number") << "9600" << true << 9600;
    QTest::newRow("odd rate") << "12345" << true << 12345;
    // A rejected text leaves the default 115200 in place, so the bit time checked below is still
    // 1/115200.
    QTest::newRow("not a number") << "abc" << false << 115200;
    QTest::newRow("fraction") << "9600.5" << false << 115200;
    QTest::newRow("empty") << "" << false << 115200;
    // Zero, negative, fractional and empty text are all refused, so only positive whole numbers
    // become a rate.
    QTest::newRow("zero") << "0" << false << 115200;
    QTest::newRow("negative") << "-9600" << false << 115200;
}

void TestSerialPortParams::rateFromText() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(int, rate);
    SerialPortCtrl ctrl;
    QCOMPARE(ctrl.setPortRate(text), accepted);
    QCOMPARE(ctrl.getPortRate(), rate);
    // QCOMPARE on doubles compares fuzzily, so the bit time must equal 1/rate up to rounding.
    QCOMPARE(ctrl.getBitTime(), 1.0 / rate);
}

void TestSerialPortParams::charTime_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataIdx");
    QTest::addColumn<int>("stopIdx");
    // Bits per character are 1 start bit, the data bits, 1 parity bit unless parity is NONE, and
    // the stop bits: 7O1.5 gives 1+7+1+1.5 = 10.5, 5S1 gives 1+5+1+1 = 8, 8E2 gives 1+8+1+2 = 12.
    QTest::addColumn<double>("bits");
    QTest::newRow("8N1") << 115200 << 0 << 3 << 0 << 10.0;
    QTest::newRow("8E2") << 115200 << 2 << 3 << 2 << 12.0;
    QTest::newRow("7O1.5") << 9600 << 1 << 2 << 1 << 10.5;
    QTest::newRow("5S1") << 300 << 4 << 0 << 0 << 8.0;
}

void TestSerialPortParams::charTime() {
    QFETCH(int, baud);
    QFETCH(int, parity);
    QFETCH(int, dataIdx);
    QFETCH(int, stopIdx);
    QFETCH(double, bits);
    SerialPortCtrl ctrl;
    // The integer overload of setPortRate, unlike the text overload used in rateFromText.
    QVERIFY(ctrl.setPortRate(baud));
    QVERIFY(ctrl.setParity(parity));
    QVERIFY(ctrl.setDataBits(dataIdx));
    QVERIFY(ctrl.setStopBits(stopIdx));
    // The data bits value is the index plus 5, because the choice list starts at "5".
    QCOMPARE(ctrl.getDataBits(), 5 + dataIdx);
    QCOMPARE(ctrl.getBitTime(), 1.0 / baud);
    QCOMPARE(ctrl.getCharTime(), bits / baud);
}

// Runs with a QCoreApplication and no GUI; the .moc include is needed because the Q_OBJECT class
// is declared in this source file.
QTEST_GUILESS_MAIN(TestSerialPortParams)
#include "test_serial_port_params.moc"
