/*
 * Checks the packet rules of RfSignalCollectionContrl with no board attached. It covers the
 * channel range and per-channel time setters, the start and stop commands it builds, and how it
 * judges command reports, raw frames and collection reports. A frame is 0x5A, a command code, a
 * parameter count, the parameters, and a one-byte sum of all earlier bytes. The helpers below
 * build expected packets by that rule, so the expectations do not come from the class under test.
 * Each check is data-driven: a _data slot lists rows, and the matching slot replays every row on a
 * fresh controller.
 */
#include "rf_signal_collection/rf_signal_collection_contrl.h"

#include <QtTest>

namespace {
// Spaces are dropped before decoding, so packets can be written as spaced byte pairs: "5A 01"
// gives the two bytes 0x5A and 0x01.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A collection report built by hand (not by the class under test).
QByteArray report(int n, const QByteArray& values) {
    // Head 0x5A and code 0x02, then the count n written as given, so a row can make the count
    // disagree with the values.
    QByteArray pack = hex("5A 02");
    pack.append(static_cast<char>(n));
    pack.append(values);
    // The checksum is the low byte of the sum of every byte before it, head included: for 5A 02 01
    // C4 the sum is 0x5A+0x02+0x01+0xC4 = 0x121, so the checksum is 0x21.
    unsigned sum = 0;
    for (char c : pack)
        sum += static_cast<quint8>(c);
    pack.append(static_cast<char>(sum & 0xFF));
    return pack;
}
} // namespace

class TestRfSignalCollectionContrl : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rangeSetters_data();
    void rangeSetters();
    void onceChannelTime_data();
    void onceChannelTime();
    void startCommand_data();
    void startCommand();
    void fixedPackets();
    void commandReports_data();
    void commandReports();
    void decodePack_data();
    void decodePack();
    void collectionReport_data();
    void collectionReport();
};

// Each row: initial range, then a list of (op, idx) steps; op 's' start, 'e' end.
void TestRfSignalCollectionContrl::rangeSetters_data() {
    QTest::addColumn<int>("from_start");
    QTest::addColumn<int>("from_end");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    // A start above the end makes the old end the new start: 20..30 with start 35 gives 30..35.
    QTest::newRow("start past end swaps") << 20 << 30 << "s35" << 30 << 35;
    // After 30..35, end 25 is below the start 30, so the old start becomes the new end: 25..30.
    QTest::newRow("then end below start swaps") << 20 << 30 << "s35 e25" << 25 << 30;
    QTest::newRow("end inside range") << 20 << 30 << "e25" << 20 << 25;
    // Indexes outside 0..39 leave both ends unchanged, on either setter.
    QTest::newRow("start 40 ignored") << 20 << 30 << "s40" << 20 << 30;
    QTest::newRow("end -1 ignored") << 20 << 30 << "e-1" << 20 << 30;
    QTest::newRow("start -1 ignored") << 20 << 30 << "s-1" << 20 << 30;
    QTest::newRow("end 40 ignored") << 20 << 30 << "e40" << 20 << 30;
    QTest::newRow("start equal to end") << 20 << 30 << "s30" << 30 << 30;
    QTest::newRow("end equal to start") << 20 << 30 << "e20" << 20 << 20;
    // e39 comes first so that s0 never meets a smaller end, and both edges of 0..39 are accepted.
    QTest::newRow("edges 0 and 39") << 20 << 30 << "e39 s0" << 0 << 39;
    QTest::newRow("start below range") << 20 << 30 << "s5" << 5 << 30;
}

void TestRfSignalCollectionContrl::rangeSetters() {
    QFETCH(int, from_start);
    QFETCH(int, from_end);
    QFETCH(QString, steps);
    RfSignalCollectionContrl ctrl;
    QCOMPARE(ctrl.startChannel(), 0);
    QCOMPARE(ctrl.endChannel(), 39);
    // Both starting values lie inside 0..39, so these calls take effect as given; the compares
    // below confirm this before any step runs.
    ctrl.setEndChannel(from_end);
    ctrl.setStartChannel(from_start);
    QCOMPARE(ctrl.startChannel(), from_start);
    QCOMPARE(ctrl.endChannel(), from_end);
    for (const QString& step : steps.split(' ', Qt::SkipEmptyParts)) {
        // Each step is an op letter followed by a signed index: "e-1" gives idx -1.
        const int idx = step.mid(1).toInt();
        if (step[0] == 's')
            ctrl.setStartChannel(idx);
        else
            ctrl.setEndChannel(idx);
        // The ordering start <= end must hold after every single step, not only at the end of the
        // row.
        QVERIFY(ctrl.startChannel() <= ctrl.endChannel());
    }
    QTEST(ctrl.startChannel(), "start");
    QTEST(ctrl.endChannel(), "end");
}

void TestRfSignalCollectionContrl::onceChannelTime_data() {
    QTest::addColumn<int>("ctime");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("kept");
    QTest::newRow("0 default") << 0 << true << 0;
    QTest::newRow("20") << 20 << true << 20;
    QTest::newRow("255") << 255 << true << 255;
    // The accepted range is 0..255, the one byte the time takes in the start command.
    QTest::newRow("256 refused") << 256 << false << 7;
    QTest::newRow("-1 refused") << -1 << false << 7;
}

void TestRfSignalCollectionContrl::onceChannelTime() {
    QFETCH(int, ctime);
    RfSignalCollectionContrl ctrl;
    // A non-default 7 is set first, so the refused rows can show that the old value survives
    // instead of falling back to a default.
    QVERIFY(ctrl.setOnceChannelTime(7));
    QTEST(ctrl.setOnceChannelTime(ctime), "ok");
    QTEST(ctrl.onceChannelTime(), "kept");
}

void TestRfSignalCollectionContrl::startCommand_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("ctime");
    QTest::addColumn<QByteArray>("cmd");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("report_len");
    // The parameters are start, end and time: 0x5A+0x02+0x27 = 0x83. The report is n+4 bytes
    // (head, code, count, n values, checksum), so 40 channels give 44.
    QTest::newRow("full range default time") << 0 << 39 << 0 << hex("5A 00 02 00 27 00 83") << 40 << 44;
    QTest::newRow("10..20, 5 ms") << 10 << 20 << 5 << hex("5A 00 02 0A 14 05 7F") << 11 << 15;
    QTest::newRow("single channel") << 7 << 7 << 0 << hex("5A 00 02 07 07 00 6A") << 1 << 5;
    // 0x5A+0x02+0x27+0x27+0xFF = 425, and its low byte 0xA9 shows that the sum is taken modulo
    // 256.
    QTest::newRow("checksum wraps") << 39 << 39 << 255 << hex("5A 00 02 27 27 FF A9") << 1 << 5;
}

void TestRfSignalCollectionContrl::startCommand() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(int, n);
    QFETCH(int, ctime);
    RfSignalCollectionContrl ctrl;
    ctrl.setStartChannel(start);
    ctrl.setEndChannel(end);
    QVERIFY(ctrl.setOnceChannelTime(ctime));
    QTEST(ctrl.getStartCmd(), "cmd");
    QCOMPARE(ctrl.channelCount(), n);
    QTEST(ctrl.getCollectionPackLen(), "report_len");
    QByteArray head = hex("5A 02");
    head.append(static_cast<char>(n));
    // The expected head of a collection report is 5A 02 followed by the channel count, here built
    // by hand.
    QCOMPARE(ctrl.getColloctionHeadVal(), head);
}

void TestRfSignalCollectionContrl::fixedPackets() {
    // These are static, so no controller is needed. A start or stop report is head, code, count 1,
    // one result byte and the checksum: 5 bytes.
    QCOMPARE(RfSignalCollectionContrl::getStopCmd(), hex("5A 01 00 5B"));
    QCOMPARE(RfSignalCollectionContrl::getStartCmdReportHead(), hex("5A 00 01"));
    QCOMPARE(RfSignalCollectionContrl::getStopCmdReportHead(), hex("5A 01 01"));
    QCOMPARE(RfSignalCollectionContrl::getCmdReportHead(2), hex("5A 02 01"));
    QCOMPARE(RfSignalCollectionContrl::getStartCmdReportLen(), 5);
    QCOMPARE(RfSignalCollectionContrl::getStopCmdReportLen(), 5);
    QCOMPARE(RfSignalCollectionContrl::buildCmdPack(hex("01 00")), hex("5A 01 00 5B"));
    // With no inner bytes, the packet is the head followed by its own sum, 0x5A.
    QCOMPARE(RfSignalCollectionContrl::buildCmdPack(QByteArray()), hex("5A 5A"));
}

void TestRfSignalCollectionContrl::commandReports_data() {
    QTest::addColumn<QByteArray>("rpt");
    QTest::addColumn<bool>("start_ok");
    QTest::addColumn<bool>("stop_ok");
    // Result 0x55 is success: 0x5A+0x00+0x01+0x55 = 0xB0. The code byte tells a start report from
    // a stop report.
    QTest::newRow("start success") << hex("5A 00 01 55 B0") << true << false;
    QTest::newRow("stop success") << hex("5A 01 01 55 B1") << false << true;
    // 0xAA is a refusal with a valid checksum 0x05, so the refusal comes from the result byte
    // alone.
    QTest::newRow("start refused") << hex("5A 00 01 AA 05") << false << false;
    QTest::newRow("stop refused") << hex("5A 01 01 AA 06") << false << false;
    // Any result other than 0x55 is refused, even with a valid checksum (0xAF).
    QTest::newRow("other result byte") << hex("5A 00 01 54 AF") << false << false;
    QTest::newRow("checksum off by one") << hex("5A 00 01 55 B1") << false << false;
    QTest::newRow("wrong head") << hex("5B 00 01 55 B1") << false << false;
    QTest::newRow("truncated") << hex("5A 00 01 55") << false << false;
    // The report length must be exact, so one extra byte fails.
    QTest::newRow("trailing byte") << hex("5A 00 01 55 B0 00") << false << false;
    // A valid frame with code 0x02 counts as neither a start nor a stop report.
    QTest::newRow("collection report") << hex("5A 02 01 C4 21") << false << false;
    QTest::newRow("empty") << QByteArray() << false << false;
}

void TestRfSignalCollectionContrl::commandReports() {
    QFETCH(QByteArray, rpt);
    QTEST(RfSignalCollectionContrl::checkStartReport(rpt), "start_ok");
    QTEST(RfSignalCollectionContrl::checkStopReport(rpt), "stop_ok");
}

void TestRfSignalCollectionContrl::decodePack_data() {
    QTest::addColumn<QByteArray>("pack");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("inner");
    QTest::newRow("stop command") << hex("5A 01 00 5B") << true << hex("01 00");
    // inner is the frame without head and checksum; its count byte 01 matches the one parameter
    // 55.
    QTest::newRow("start report") << hex("5A 00 01 55 B0") << true << hex("00 01 55");
    QTest::newRow("too short") << hex("5A 00 5A") << false << QByteArray();
    // The count is 1 but no parameter follows.
    QTest::newRow("length byte too large") << hex("5A 01 01 5C") << false << QByteArray();
    // The checksum 0xAF is correct, so only the count 0 against one parameter makes this frame
    // fail.
    QTest::newRow("length byte too small") << hex("5A 00 00 55 AF") << false << QByteArray();
    QTest::newRow("bad checksum") << hex("5A 01 00 5C") << false << QByteArray();
    QTest::newRow("bad head") << hex("A5 01 00 A6") << false << QByteArray();
    // The host's own start command breaks the frame rule (length 2, three
    // parameters), so the frame check must refuse it.
    QTest::newRow("start command") << hex("5A 00 02 00 27 00 83") << false << QByteArray();
}

void TestRfSignalCollectionContrl::decodePack() {
    QFETCH(QByteArray, pack);
    const RfDecodeResult res = RfSignalCollectionContrl::decodePack(pack);
    QTEST(res.ok, "ok");
    QTEST(res.inner, "inner");
}

void TestRfSignalCollectionContrl::collectionReport_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QByteArray>("rpt");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QVector<int>>("values");
    // Values are signed bytes: 0x7F is 127, 0xFF is -1 and 0x80 is -128.
    QTest::newRow("signed bytes") << 0 << 3 << report(4, hex("7F 00 FF 80")) << true
                                  << QVector<int>{127, 0, -1, -128};
    // 0xC4 is -60; this is the frame whose checksum is worked out by hand in report().
    QTest::newRow("single channel") << 12 << 12 << hex("5A 02 01 C4 21") << true << QVector<int>{-60};
    QByteArray full(40, static_cast<char>(0xB0));
    QTest::newRow("full range") << 0 << 39 << report(40, full) << true << QVector<int>(40, -80);
    QByteArray bad_sum = report(4, hex("C4 C4 C4 C4"));
    // Raising the checksum by one leaves the frame valid in every other respect.
    bad_sum[bad_sum.size() - 1] = static_cast<char>(bad_sum.back() + 1);
    QTest::newRow("checksum off by one") << 0 << 3 << bad_sum << false << QVector<int>{};
    // Five values come against the four channels of the 0..3 range.
    QTest::newRow("other range") << 0 << 3 << report(5, hex("C4 C4 C4 C4 C4")) << false << QVector<int>{};
    // Count byte 5 against four values and the four channels expected.
    QTest::newRow("length byte disagrees")
        << 0 << 3 << report(5, hex("C4 C4 C4 C4")) << false << QVector<int>{};
    QByteArray other_code = report(4, hex("C4 C4 C4 C4"));
    other_code[1] = 0x03;
    // The checksum is raised by one to match the changed code byte, so only the code is wrong.
    other_code[other_code.size() - 1] = static_cast<char>(other_code.back() + 1);
    QTest::newRow("other code") << 0 << 3 << other_code << false << QVector<int>{};
    QByteArray other_head = report(4, hex("C4 C4 C4 C4"));
    // The head changes without a checksum update, so both the head and the sum are wrong in this
    // row.
    other_head[0] = 0x5B;
    QTest::newRow("other head") << 0 << 3 << other_head << false << QVector<int>{};
    // Range 0..0 expects 5 bytes, the same length as a start report, so the length alone cannot
    // refuse it.
    QTest::newRow("start report") << 0 << 0 << hex("5A 00 01 55 B0") << false << QVector<int>{};
}

void TestRfSignalCollectionContrl::collectionReport() {
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QByteArray, rpt);
    RfSignalCollectionContrl ctrl;
    // Start is set before end; every row keeps start <= end, so no swap happens.
    ctrl.setStartChannel(start);
    ctrl.setEndChannel(end);
    const RfCollectionValues res = ctrl.checkAndGetCollectionVal(rpt);
    QTEST(res.ok, "ok");
    // A refused report must give an empty list, not a partial one.
    QTEST(res.values, "values");
}

// No QApplication is created, since these tests use no widgets.
QTEST_APPLESS_MAIN(TestRfSignalCollectionContrl)
#include "test_rf_signal_collection_contrl.moc"
