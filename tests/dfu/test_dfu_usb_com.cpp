/*
 * Checks DfuUsbCom's command builders and reply checkers byte for byte, using Qt's table-driven
 * tests. Each *_data slot lists rows of input and expected bytes, and the matching slot fetches
 * one row and compares. Builders must emit reports of at most 64 bytes and return an empty array
 * for refused input. Checkers are tried on right, wrong, short and padded replies, with multi-byte
 * numbers laid out little-endian.
 */
#include "dfu/dfu_usb_com.h"

#include <QtTest>

using Cmd = DfuUsbCom;

namespace {
// Turns a hex literal into bytes; QByteArray::fromHex skips characters that are not hex digits, so
// the spaces inside some literals below change nothing.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}
} // namespace

class TestDfuUsbCom : public QObject {
    Q_OBJECT
private slots:
    void builders_data();
    void builders();
    void checkVersionCmdRefusals();
    void boolCheckers_data();
    void boolCheckers();
    void versionReply_data();
    void versionReply();
    void checkVersionReply_data();
    void checkVersionReply();
    void finishResult_data();
    void finishResult();
};

void TestDfuUsbCom::builders_data() {
    QTest::addColumn<QByteArray>("built");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("connect") << Cmd::getConnectCmd() << hex("0a55");
    QTest::newRow("get version app") << Cmd::getGetVersionCmd(Cmd::APP_AREA) << hex("0a0001");
    QTest::newRow("get version controller") << Cmd::getGetVersionCmd(Cmd::CONTROLLER_AREA) << hex("0a0000");
    // The 22 bytes traced: 0a 01, then 0x00010000 as 00 00 01 00, the eight version bytes as
    // given, 0x1234 as 34 12 00 00, and 0xCBF43926 as 26 39 f4 cb, each number little-endian.
    QTest::newRow("check version") << Cmd::getCheckVersionCmd(0x00010000, hex("0102040308070605"), 0x1234,
                                                              0xCBF43926U)
                                   << hex("0a01000001000102040308070605341200002639f4cb");
    // Version bytes past the eighth are dropped, so this row expects the very same 22 bytes as the
    // previous one.
    QTest::newRow("check version uses 8 version bytes")
        << Cmd::getCheckVersionCmd(0x00010000, hex("0102040308070605ffff"), 0x1234, 0xCBF43926U)
        << hex("0a01000001000102040308070605341200002639f4cb");
    QTest::newRow("start") << Cmd::getDFUStartCmd() << hex("0a02");
    QTest::newRow("finish") << Cmd::getDFUFinishCmd() << hex("0a03");
    QTest::newRow("end restart") << Cmd::getDFUEndCmd() << hex("0a0400");
    QTest::newRow("end no action") << Cmd::getDFUEndCmd(1) << hex("0a0401");
    QTest::newRow("mouse off") << Cmd::getSetMouseEnableCmd(0) << hex("0a2000");
    QTest::newRow("mouse on") << Cmd::getSetMouseEnableCmd(1) << hex("0a2001");
    QTest::newRow("transfer empty") << Cmd::getDFUTransferCmd(QByteArray()) << hex("0a10");
    // Two header bytes plus 62 payload bytes fill a 64-byte report exactly; one more payload byte
    // makes the builder return an empty array.
    QTest::newRow("transfer 62") << Cmd::getDFUTransferCmd(QByteArray(62, 'x'))
                                 << hex("0a10") + QByteArray(62, 'x');
    QTest::newRow("transfer 63 refused") << Cmd::getDFUTransferCmd(QByteArray(63, 'x')) << QByteArray();
    QTest::newRow("cmd datas") << Cmd::getCmdDatas(0x33, hex("a1b2")) << hex("0a33a1b2");
}

void TestDfuUsbCom::builders() {
    QFETCH(QByteArray, built);
    QFETCH(QByteArray, expected);
    // Compared as spaced hex so a failing row prints readable bytes rather than raw characters.
    QCOMPARE(built.toHex(' '), expected.toHex(' '));
    // Every built command, including refused ones that come back empty, must fit one 64-byte
    // report.
    QVERIFY(built.size() <= 64);
}

void TestDfuUsbCom::checkVersionCmdRefusals() {
    const QByteArray v = hex("0102040308070605");
    // A valid call yields 22 bytes; each later call breaks one input: seven version bytes, a
    // negative first value, or a zero or negative third value, and each gives an empty array.
    QCOMPARE(Cmd::getCheckVersionCmd(0, v, 1, 0).size(), 22);
    QVERIFY(Cmd::getCheckVersionCmd(0, v.left(7), 1, 0).isEmpty());
    QVERIFY(Cmd::getCheckVersionCmd(-1, v, 1, 0).isEmpty());
    QVERIFY(Cmd::getCheckVersionCmd(0, v, 0, 0).isEmpty());
    QVERIFY(Cmd::getCheckVersionCmd(0, v, -5, 0).isEmpty());
}

void TestDfuUsbCom::boolCheckers_data() {
    QTest::addColumn<QString>("checker");
    QTest::addColumn<QByteArray>("rpt");
    QTest::addColumn<int>("arg");
    QTest::addColumn<bool>("ok");
    // Each row names the checker to call, the reply, the argument some checkers compare against,
    // and the expected verdict; trailing bytes are tolerated, while a wrong first byte or too few
    // bytes fails.
    QTest::newRow("connect") << "connect" << hex("0a55") << 0 << true;
    QTest::newRow("connect longer") << "connect" << hex("0a550000ff") << 0 << true;
    QTest::newRow("connect wrong id") << "connect" << hex("0b55") << 0 << false;
    QTest::newRow("connect short") << "connect" << hex("0a") << 0 << false;
    QTest::newRow("connect empty") << "connect" << QByteArray() << 0 << false;
    QTest::newRow("start report") << "start" << hex("0a02") << 0 << true;
    QTest::newRow("start report other cmd") << "start" << hex("0a03") << 0 << false;
    // The result checker needs a third byte, where 00 means success and any other value, such as
    // 01, failure.
    QTest::newRow("start result ok") << "start_result" << hex("0a0200") << 0 << true;
    QTest::newRow("start result fail") << "start_result" << hex("0a0201") << 0 << false;
    QTest::newRow("start result short") << "start_result" << hex("0a02") << 0 << false;
    // 261 is 0x0105, carried little-endian as 05 01; the rows after show that a reply with no
    // sector bytes, or only one, is accepted whatever number is asked for.
    QTest::newRow("sector 261") << "transfer" << hex("0a100501") << 261 << true;
    QTest::newRow("sector 261 not 5") << "transfer" << hex("0a100501") << 5 << false;
    QTest::newRow("sector 0 padded") << "transfer" << hex("0a1000000000") << 0 << true;
    QTest::newRow("sector without number") << "transfer" << hex("0a10") << 7 << true;
    QTest::newRow("sector half number") << "transfer" << hex("0a1007") << 7 << true;
    QTest::newRow("sector wrong cmd") << "transfer" << hex("0a110000") << 0 << false;
    QTest::newRow("finish report") << "finish" << hex("0a03") << 0 << true;
    QTest::newRow("finish report wrong") << "finish" << hex("0a02") << 0 << false;
    QTest::newRow("end") << "end" << hex("0a0400") << 0 << true;
    QTest::newRow("end wrong") << "end" << hex("0a4400") << 0 << false;
    // The mouse checker compares the third byte with the state that was asked for.
    QTest::newRow("mouse 0") << "mouse" << hex("0a2000") << 0 << true;
    QTest::newRow("mouse 1 for 0") << "mouse" << hex("0a2001") << 0 << false;
    QTest::newRow("mouse 1") << "mouse" << hex("0a2001") << 1 << true;
    QTest::newRow("mouse short") << "mouse" << hex("0a20") << 1 << false;
}

void TestDfuUsbCom::boolCheckers() {
    QFETCH(QString, checker);
    QFETCH(QByteArray, rpt);
    QFETCH(int, arg);
    QFETCH(bool, ok);
    bool got = false;
    // Dispatches on the row's checker name; a name with no branch fails the row instead of
    // silently comparing false.
    if (checker == "connect")
        got = Cmd::checkConnectReport(rpt);
    else if (checker == "start")
        got = Cmd::checkDFUStartReport(rpt);
    else if (checker == "start_result")
        got = Cmd::checkDFUStartResult(rpt);
    else if (checker == "transfer")
        got = Cmd::checkDFUTransferReport(rpt, arg);
    else if (checker == "finish")
        got = Cmd::checkDFUFinishReport(rpt);
    else if (checker == "end")
        got = Cmd::checkDFUEndReport(rpt);
    else if (checker == "mouse")
        got = Cmd::checkSetMouseEnable(rpt, arg);
    else
        QFAIL("unknown checker");
    QCOMPARE(got, ok);
}

void TestDfuUsbCom::versionReply_data() {
    QTest::addColumn<QByteArray>("rpt");
    QTest::addColumn<int>("area");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("version");
    // A version reply is 0a 00, the area byte, then eight version bytes, eleven in all; the area
    // byte must equal the asked area, extra bytes are allowed, and ten bytes or another command
    // byte give false with an empty version.
    QTest::newRow("controller") << hex("0a000001020403080706 05") << 0 << true << hex("0102040308070605");
    QTest::newRow("same reply for app") << hex("0a00000102040308070605") << 1 << false << QByteArray();
    QTest::newRow("app, padded") << hex("0a000101020403080706050000") << 1 << true << hex("0102040308070605");
    QTest::newRow("10 bytes") << hex("0a0000010204030807 06") << 0 << false << QByteArray();
    QTest::newRow("wrong cmd") << hex("0a01000102040308070605") << 0 << false << QByteArray();
}

void TestDfuUsbCom::versionReply() {
    QFETCH(QByteArray, rpt);
    QFETCH(int, area);
    QFETCH(bool, ok);
    QFETCH(QByteArray, version);
    const auto [got_ok, got_version] = Cmd::checkGetVersionReport(rpt, area);
    QCOMPARE(got_ok, ok);
    QCOMPARE(got_version, version);
}

void TestDfuUsbCom::checkVersionReply_data() {
    QTest::addColumn<QByteArray>("rpt");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("area");
    // Here the reply is 0a 01, a status byte where 00 accepts, then the area byte that is handed
    // back; a nonzero status or a missing area byte gives false with area 0.
    QTest::newRow("accept app") << hex("0a010001") << true << 1;
    QTest::newRow("accept controller") << hex("0a010000ffff") << true << 0;
    QTest::newRow("refusal") << hex("0a010501") << false << 0;
    QTest::newRow("no area byte") << hex("0a0100") << false << 0;
    QTest::newRow("wrong cmd") << hex("0a020001") << false << 0;
}

void TestDfuUsbCom::checkVersionReply() {
    QFETCH(QByteArray, rpt);
    QFETCH(bool, ok);
    QFETCH(int, area);
    const auto [got_ok, got_area] = Cmd::checkCheckVersionReport(rpt);
    QCOMPARE(got_ok, ok);
    QCOMPARE(got_area, area);
}

void TestDfuUsbCom::finishResult_data() {
    QTest::addColumn<QByteArray>("rpt");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("crc");
    // A finish result is 0a 03, a result byte, then the CRC in four little-endian bytes, seven in
    // all: 26 39 f4 cb reads back as 0xCBF43926.
    QTest::newRow("success") << hex("0a03002639f4cb") << true << 0xCBF43926U;
    // With a nonzero result the CRC is still read and returned beside false; only short or
    // wrong-command replies give 0.
    QTest::newRow("result 1") << hex("0a03012639f4cb") << false << 0xCBF43926U;
    QTest::newRow("short") << hex("0a030026") << false << 0U;
    QTest::newRow("six bytes") << hex("0a03002639f4") << false << 0U;
    QTest::newRow("wrong cmd") << hex("0a02002639f4cb") << false << 0U;
    QTest::newRow("padded") << hex("0a0300785634120000") << true << 0x12345678U;
}

void TestDfuUsbCom::finishResult() {
    QFETCH(QByteArray, rpt);
    QFETCH(bool, ok);
    QFETCH(quint32, crc);
    const auto [got_ok, got_crc] = Cmd::checkDFUFinishResult(rpt);
    QCOMPARE(got_ok, ok);
    QCOMPARE(got_crc, crc);
}

QTEST_GUILESS_MAIN(TestDfuUsbCom)
#include "test_dfu_usb_com.moc"
