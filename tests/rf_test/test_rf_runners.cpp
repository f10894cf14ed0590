// The three RF test runners against the simulated RF test board, over a real
// serial line (pseudo-terminal) and through the USB HID tunnel: command
// sequences, exact log entries, failures and thread handling.
#include "test_rf_runners_rig.h"

#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "rf_test/rf_carrier_test.h"
#include "rf_test/rf_rx_test.h"
#include "rf_test/rf_tx_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

namespace {

// Spaces are stripped before decoding, so "0A 00 01" becomes the three bytes 0x0A, 0x00, 0x01.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Stands where a timestamp sits in the expected entries. logHtml, tranHtml and maskTimeStamps give
// entries in this form, while log().html keeps the real stamp, as the regex in continuousTxAndStop
// checks.
const QString TS = "<font color=#969696>[T]</font>";
const QString OK = ">>> <font color=#00c800>Success!</font><br>";
const QString REPLY_FAILED = "<font color=#c80000>Reply failed!</font><br>";
const QString NO_REPLY = ">>> <font color=#c87f00>No reply for timeout!</font><br>";
const QString SEND_FAILED = ">>> <font color=#c80000>Send failed!</font><br>";

// Builds a command entry: a blue name, then one "<br>>>> " line per parameter in its own colour.
// For example, cmd("[X]", {{"Power: 7 dBm", "#cd00cd"}}) ends in "</font><br>>>> <font
// color=#cd00cd>Power: 7 dBm</font>".
QString cmd(const QString& name, const QList<QPair<QString, QString>>& params = {}) {
    QString html = TS + " <font color=#0000ff>" + name + "</font>";
    for (const auto& p : params)
        html += "<br>>>> <font color=" + p.second + ">" + p.first + "</font>";
    return html;
}

// An outgoing transfer entry, with the arrow HTML-escaped as "-&gt;:". The tests tell send entries
// from reply entries by this text.
QString sent(const QString& bytes) {
    return TS + "<font color=#ff7f00>-&gt;:</font> <font color=#0000ff>" + bytes + "</font>";
}

// An incoming transfer entry. The arrow colour defaults to #00cd00; the carrier runner's replies
// are expected with #006400.
QString got(const QString& bytes, const QString& arrow = "#00cd00") {
    return TS + "<font color=" + arrow + ">&lt;-:</font> <font color=#00cd00>" + bytes + "</font>";
}

const QString RESET_TX = "01 03 0C 00";
// The Reset reply. Its last byte is the status, 00 here; resetWithNonZeroStatus expects 0C in its
// place.
const QString RESET_RX = "04 0E 04 01 03 0C 00";

int countOf(const QStringList& list, const QString& value) {
    return static_cast<int>(std::count(list.begin(), list.end(), value));
}

// Opcodes of the packets the board received, as "0C03" etc.
QStringList opcodes(RfTestBoard& board) {
    // Takes bytes 1 and 2 of each packet as a little-endian 16-bit value and prints it as four
    // upper-case hex digits. RESET_TX, 01 03 0C 00, gives (0x0C << 8) | 0x03, which prints as
    // "0C03".
    QStringList out;
    for (const QByteArray& p : board.receivedPackets())
        out << QString("%1").arg((quint8(p[2]) << 8) | quint8(p[1]), 4, 16, QChar('0')).toUpper();
    return out;
}

// Runs each test that uses this data function twice, once over the pseudo-terminal and once
// through the HID tunnel.
void addTransports() {
    QTest::addColumn<QString>("transport");
    QTest::newRow("serial") << "serial";
    QTest::newRow("hid") << "hid";
}

} // namespace

class TestRfRunners : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The runners log through gol, so the core must exist before any runner is built. LGM_EN
        // makes the logged texts the English strings compared below.
        gol.initCore(QCoreApplication::instance());
        gol.language->setModel(LGM_EN);
    }
    void cleanupTestCase() { gol.reset(); }

    void continuousTxAndStop_data() { addTransports(); }
    void continuousTxAndStop();
    void countedTxRepeats_data() { addTransports(); }
    void countedTxRepeats();
    void countedTxEndReportFailed();
    void countedTxEndReportMissing();
    void endReportWait_data();
    void endReportWait();
    void shortPacketsPacedByInterval_data();
    void shortPacketsPacedByInterval();
    void deviceNoReplyMode();
    void resetWithNonZeroStatus_data() { addTransports(); }
    void resetWithNonZeroStatus();
    void badReplies_data();
    void badReplies();
    void carrierStartAndStop();
    void rxStop_data();
    void rxStop();
    void rxFullTrail();
    void rxStopFailureShown();
    void rxStopDuringStartWaits();
    void guiStopGivesUpOnBusyLink();
    void readRxCountOnce_data() { addTransports(); }
    void readRxCountOnce();
    void twoRunnersNeverInterleave_data() { addTransports(); }
    void twoRunnersNeverInterleave();
    void lostDeviceEndsSequence_data() { addTransports(); }
    void lostDeviceEndsSequence();
    void destroyDuringTest_data() { addTransports(); }
    void destroyDuringTest();
    void abortLongWaitThenStartAgain();
    void boardIdentityOverHid();
};

void TestRfRunners::continuousTxAndStop() {
    QFETCH(QString, transport);
    auto rig = RfRig::make(transport);
    QVERIFY(rig->ok());
    RfTxTest tx(rig.get());
    // Channel 19 shows as 2440 MHz (2402 + 2 × 19) and is sent as byte 0x13. The length of 37 is
    // sent as 0x25, and -45 dBm is sent as the signed byte 0xD3.
    QVERIFY(tx.le_tx_v2.setChannelValue(19));
    QVERIFY(tx.le_tx_v2.setDataLen(37));
    QVERIFY(tx.tx_power.setPower(-45));

    tx.startTxTest();
    // Eight entries means four commands, each with its result. The start must also have finished
    // before the log is compared.
    QVERIFY(RecordingHost::waitFor([&] { return rig->logHtml().size() >= 8 && !tx.isStartRunning(); }));
    const QStringList log = rig->logHtml();
    QCOMPARE(log, QStringList({
                      "<font color=#969696>[T]</font> <font color=#0000ff>[Reset Command]</font>",
                      OK,
                      cmd("[Tx Power Command]", {{"Power: -45 dBm", "#cd00cd"}}),
                      OK,
                      cmd("[Tx Packet Count Command]", {{"Keep sending until it stops", "#009acd"}}),
                      OK,
                      cmd("[LE Transmitter Test Command]", {{"Frequency: 2440 MHz", "#0000cd"},
                                                            {"Payload Length: 37 Bytes", "#cd6400"},
                                                            {"Payload Pattern: PRBS9", "#cd00cd"},
                                                            {"PHY: 1M PHY", "#00cd00"}}),
                      OK,
                  }));
    // Four commands, each answered by a reply ending in status 00. The packet count of four zero
    // bytes goes with the "Keep sending" entry, and 13 25 00 01 carries channel, length, PRBS9 and
    // 1M PHY.
    QCOMPARE(rig->tranHtml(),
             QStringList({sent(RESET_TX), got(RESET_RX), sent("01 C3 FF 01 D3"), got("04 0E 04 01 C3 FF 00"),
                          sent("01 D1 FF 04 00 00 00 00"), got("04 0E 04 01 D1 FF 00"),
                          sent("01 34 20 04 13 25 00 01"), got("04 0E 04 01 34 20 00")}));
    // Both logs start empty with the first entry, and only then.
    const QList<RigEntry> entries = rig->log() + rig->tranLog();
    QCOMPARE(rig->log().first().mode, 1);
    QCOMPARE(rig->tranLog().first().mode, 1);
    // Over both logs only two entries are mode 1, so only the first entry of each log clears it.
    QCOMPARE(std::count_if(entries.begin(), entries.end(), [](const RigEntry& e) { return e.mode == 1; }), 2);
    for (const RigEntry& e : entries)
        QCOMPARE(e.thread, QString("run_tx_thread"));
    // log() keeps the real stamp, with date and microseconds, unlike the masked [T] in logHtml.
    QVERIFY(QRegularExpression(R"(^<font color=#969696>\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\]</font> )")
                .match(rig->log().first().html)
                .hasMatch());
    QCOMPARE(rig->board().mode(), RfTestBoard::Mode::Tx);
    QCOMPARE(rig->txEnded(), 0); // the device transmits until stopped

    // stopTxTest is compared right after it returns, so its command and reply are complete by
    // then.
    rig->clearLogs();
    tx.stopTxTest();
    QCOMPARE(rig->logHtml(), QStringList({cmd("[LE Test End Command]"), OK}));
    QCOMPARE(rig->tranHtml(), QStringList({sent("01 1F 20 00"), got("04 0E 06 01 1F 20 00 00 00")}));
    // The stop's first entry has mode 0, so it adds to the logs instead of clearing them.
    QCOMPARE(rig->log().first().mode, 0);
    QCOMPARE(rig->board().mode(), RfTestBoard::Mode::Idle);
    QCOMPARE(rig->txEnded(), 0);
}

void TestRfRunners::countedTxRepeats() {
    QFETCH(QString, transport);
    auto rig = RfRig::make(transport);
    QVERIFY(rig->ok());
    RfTxTest tx(rig.get());
    QVERIFY(tx.le_tx_v2.setDataLen(37));
    QVERIFY(tx.tx_packet_count.setPacketCount(100)); // 37.6 ms on air
    // Three repetitions; the whole start sequence, including the wait for the end report, appears
    // three times.
    rig->rf_tx_t_cont = 3;
    // The wait is 5 × 37.6 ms = 0.188 s.
    QVERIFY(qAbs(tx.getEndReportWait() - 0.188) < 1e-9);

    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->txEnded() == 1; }, 10000));
    const QStringList log = rig->logHtml();
    const QStringList group = {cmd("[Reset Command]"),
                               OK,
                               cmd("[Tx Power Command]", {{"Power: 7 dBm", "#cd00cd"}}),
                               OK,
                               cmd("[Tx Packet Count Command]", {{"Packet Count: 100", "#009acd"}}),
                               OK,
                               cmd("[LE Transmitter Test Command]", {{"Frequency: 2402 MHz", "#0000cd"},
                                                                     {"Payload Length: 37 Bytes", "#cd6400"},
                                                                     {"Payload Pattern: PRBS9", "#cd00cd"},
                                                                     {"PHY: 1M PHY", "#00cd00"}}),
                               OK,
                               cmd("[Wait LE Test End]"),
                               OK};
    QCOMPARE(log, group + group + group);
    // Per repetition four commands and replies; the end report is awaited
    // without a transfer entry.
    QCOMPARE(rig->tranHtml().size(), 3 * 8);
    const QList<RigEntry> entries = rig->log() + rig->tranLog();
    // Only two mode-1 entries across all three repetitions, so the later repetitions add to the
    // logs without clearing them.
    QCOMPARE(std::count_if(entries.begin(), entries.end(), [](const RigEntry& e) { return e.mode == 1; }), 2);
    QCOMPARE(rig->log().first().mode, 1);
    QCOMPARE(rig->endedResults(), QList<bool>({false}));
    // 12 packets = 3 repetitions × 4 commands. Waiting for the end report sends nothing to the
    // board.
    QCOMPARE(opcodes(rig->board()).size(), 12);
}

void TestRfRunners::countedTxEndReportFailed() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    // The failure status is attached to 0x201F, the LE Test End opcode that the end report
    // carries.
    faults.status = 0x01;
    faults.status_opcode = 0x201F;
    rig->board().setFaults(faults);
    RfTxTest tx(rig.get());
    QVERIFY(tx.tx_packet_count.setPacketCount(10));
    rig->rf_tx_t_cont = 3;
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->txEnded() == 1; }));
    const QStringList log = rig->logHtml();
    // A failed end report ends the run after one repetition, even though three were asked for: 8
    // entries plus the wait and its failure.
    QCOMPARE(log.size(), 10); // the first repetition only
    QCOMPARE(log.mid(8), QStringList({cmd("[Wait LE Test End]"), REPLY_FAILED}));
    QCOMPARE(opcodes(rig->board()).size(), 4);
}

// The wait for the end report lasts the computed time, then gives up.
void TestRfRunners::countedTxEndReportMissing() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    faults.no_end_report = true;
    rig->board().setFaults(faults);
    RfTxTest tx(rig.get());
    QVERIFY(tx.le_tx_v2.setDataLen(37));
    QVERIFY(tx.tx_packet_count.setPacketCount(100)); // waits 0.188 s
    // Two repetitions are asked for, yet the missing report ends the run after the first, as the
    // 10 entries show.
    rig->rf_tx_t_cont = 2;
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->txEnded() == 1; }));
    const QList<RigEntry> log = rig->log();
    QCOMPARE(log.size(), 10);
    QCOMPARE(maskTimeStamps(log.at(8).html), cmd("[Wait LE Test End]"));
    QCOMPARE(log.at(9).html, NO_REPLY);
    const qint64 waited = log.at(9).at_ms - log.at(8).at_ms;
    // The lower bound of 188 ms is the computed wait. The upper bound only leaves room for
    // scheduling delays.
    QVERIFY2(waited >= 188 && waited < 1500, qPrintable(QString::number(waited)));
}

// The board sends one test packet per interval, which for short packets is
// much longer than their air time; the host still waits long enough.
void TestRfRunners::shortPacketsPacedByInterval_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("len");
    QTest::addColumn<int>("phy");
    QTest::addColumn<int>("min_ms");
    // The minimum is the count times the 625 µs interval: 100 × 625 µs = 62.5 ms, and 1000 × 625
    // µs = 625 ms.
    QTest::newRow("100 x 0 bytes 1M") << 100 << 0 << 1 << 62;
    QTest::newRow("1000 x 20 bytes 2M") << 1000 << 20 << 2 << 625;
}

void TestRfRunners::shortPacketsPacedByInterval() {
    QFETCH(int, count);
    QFETCH(int, len);
    QFETCH(int, phy);
    QFETCH(int, min_ms);
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfTxTest tx(rig.get());
    QVERIFY(tx.le_tx_v2.setDataLen(len));
    QVERIFY(tx.le_tx_v2.setPhyVal(phy));
    QVERIFY(tx.tx_packet_count.setPacketCount(count));
    rig->rf_tx_t_cont = 1;
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->txEnded() == 1; }, 10000));
    const QList<RigEntry> log = rig->log();
    QCOMPARE(log.size(), 10);
    QCOMPARE(maskTimeStamps(log.at(8).html), cmd("[Wait LE Test End]"));
    QCOMPARE(log.at(9).html, OK);
    // Entry 6 is the LE Transmitter Test command, so the span covers the whole transmission up to
    // the reported end.
    const qint64 waited = log.at(9).at_ms - log.at(6).at_ms;
    QVERIFY2(waited >= min_ms, qPrintable(QString::number(waited)));
}

void TestRfRunners::endReportWait_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("len");
    QTest::addColumn<int>("phy");
    QTest::addColumn<double>("wait");
    // Every row fits the larger of five air times and two intervals per packet, with 0.01 s as the
    // floor. For example, 1000 × 376 µs × 5 = 1.88 s, and 2 × 1000 × 625 µs = 1.25 s.
    QTest::newRow("1000 x 37 bytes 1M") << 1000 << 37 << 1 << 1.88;
    QTest::newRow("1 x 0 bytes 1M: minimum") << 1 << 0 << 1 << 0.01;
    QTest::newRow("10 x 255 bytes S=8") << 10 << 255 << 3 << 0.852;
    // Short packets go out once per 625 us interval, longer than 5 air times.
    QTest::newRow("1000 x 20 bytes 2M: two intervals") << 1000 << 20 << 2 << 1.25;
    QTest::newRow("100 x 0 bytes 1M: two intervals") << 100 << 0 << 1 << 0.125;
    // Here five air times, 5 × 1000 × 256 µs = 1.28 s, beat two intervals of 1.25 s.
    QTest::newRow("1000 x 22 bytes 1M: 5 air times") << 1000 << 22 << 1 << 1.28;
}

void TestRfRunners::endReportWait() {
    QFETCH(int, count);
    QFETCH(int, len);
    QFETCH(int, phy);
    QFETCH(double, wait);
    // Every transfer fails, so the test confirms that getEndReportWait is a pure calculation from
    // the settings that needs no link.
    struct NoLink : RecordingHost {
        void clearRxBuffer() override {}
        bool sendData(const QByteArray&) override { return false; }
        RfReadResult readData(int, double) override { return {}; }
    } no_link;
    RfTxTest tx(&no_link);
    QVERIFY(tx.tx_packet_count.setPacketCount(count));
    QVERIFY(tx.le_tx_v2.setDataLen(len));
    QVERIFY(tx.le_tx_v2.setPhyVal(phy));
    QVERIFY(qAbs(tx.getEndReportWait() - wait) < 1e-9);
}

void TestRfRunners::deviceNoReplyMode() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    faults.no_reply = true;
    rig->board().setFaults(faults);
    RfTxTest tx(rig.get());
    // With no reply expected, the runner only sends, so the transfer log holds four send entries
    // and no replies.
    tx.setDevNoReply(true);
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->logHtml().size() >= 8 && !tx.isStartRunning(); }));
    const QStringList log = rig->logHtml();
    QCOMPARE(log.size(), 8);
    QCOMPARE(countOf(log, OK), 4);
    const QList<RigEntry> tran = rig->tranLog();
    QCOMPARE(tran.size(), 4);
    for (const RigEntry& e : tran)
        QVERIFY2(e.html.contains("-&gt;:"), qPrintable(e.html));
    for (int i = 1; i < tran.size(); ++i) // each step sleeps 100 ms instead of reading
        QVERIFY2(tran[i].at_ms - tran[i - 1].at_ms >= 100, qPrintable(QString::number(tran[i].at_ms)));
    // All four start commands still reach the board, in order, even though it answers none of
    // them.
    QCOMPARE(opcodes(rig->board()), QStringList({"0C03", "FFC3", "FFD1", "2034"}));
    QCOMPARE(rig->txEnded(), 0);

    // The stop reads nothing either.
    rig->clearLogs();
    tx.stopTxTest();
    QCOMPARE(rig->logHtml(), QStringList({cmd("[LE Test End Command]"), OK}));
    // The stop gets a send entry only, with no reply entry.
    QCOMPARE(rig->tranHtml(), QStringList({sent("01 1F 20 00")}));
}

void TestRfRunners::resetWithNonZeroStatus() {
    QFETCH(QString, transport);
    auto rig = RfRig::make(transport);
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    faults.status = 0x0C;
    faults.status_opcode = 0x0C03;
    rig->board().setFaults(faults);
    RfTxTest tx(rig.get());
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->txEnded() == 1; }));
    // A non-zero status in the Reset reply ends the sequence at once and reports the run as ended
    // with false.
    QCOMPARE(rig->logHtml(), QStringList({cmd("[Reset Command]"), REPLY_FAILED}));
    QCOMPARE(rig->tranHtml(), QStringList({sent(RESET_TX), got("04 0E 04 01 03 0C 0C")}));
    QCOMPARE(rig->endedResults(), QList<bool>({false}));
    // Gives any later command time to reach the board, so the check below would catch one sent
    // after the failure.
    QTest::qWait(50);
    QCOMPARE(opcodes(rig->board()), QStringList({"0C03"}));
}

void TestRfRunners::badReplies_data() {
    QTest::addColumn<QString>("transport");
    QTest::addColumn<int>("garbage");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("delay_ms");
    QTest::addColumn<int>("truncate");
    QTest::addColumn<QString>("result");
    // On serial, garbage before the reply gives Reply failed!, while a stray HID report gives No
    // reply. A reply split into 3 writes 20 ms apart still succeeds. Both a missing last byte and
    // a reply after 1300 ms end in a timeout.
    QTest::newRow("serial garbage before the reply") << "serial" << 3 << 1 << 0 << 0 << REPLY_FAILED;
    QTest::newRow("serial reply in 3 writes") << "serial" << 0 << 3 << 0 << 0 << OK;
    QTest::newRow("serial reply one byte short") << "serial" << 0 << 1 << 0 << 1 << NO_REPLY;
    QTest::newRow("serial reply too late") << "serial" << 0 << 1 << 1300 << 0 << NO_REPLY;
    QTest::newRow("hid stray report before the reply") << "hid" << 3 << 1 << 0 << 0 << NO_REPLY;
    QTest::newRow("hid reply too late") << "hid" << 0 << 1 << 1300 << 0 << NO_REPLY;
}

void TestRfRunners::badReplies() {
    QFETCH(QString, transport);
    QFETCH(int, garbage);
    QFETCH(int, pieces);
    QFETCH(int, delay_ms);
    QFETCH(int, truncate);
    QFETCH(QString, result);
    auto rig = RfRig::make(transport);
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    faults.garbage_before = garbage;
    faults.split_pieces = pieces;
    faults.split_delay_ms = 20;
    faults.reply_delay_ms = delay_ms;
    faults.truncate_by = truncate;
    rig->board().setFaults(faults);
    RfCarrierTest carrier(rig.get());
    carrier.startCarrierTest();
    // Success is awaited as the three carrier commands with their results, that is 6 entries.
    // Failure is awaited as the end signal.
    const bool expect_ok = result == OK;
    QVERIFY2(RecordingHost::waitFor([&] {
                 return expect_ok ? rig->logHtml().size() >= 6 && !carrier.isStartRunning()
                                  : rig->carrierEnded() == 1;
             }),
             qPrintable((rig->logHtml() + rig->tranHtml()).join('\n')));
    const QStringList log = rig->logHtml();
    QCOMPARE(log.at(1), result);
    if (!expect_ok) {
        QCOMPARE(log.size(), 2);
        // Only the Reset ever reached the board, so a bad reply stops the carrier sequence before
        // its second command.
        QCOMPARE(rig->board().receivedPackets().size(), 1);
    } else {
        QCOMPARE(countOf(log, OK), 3);
    }
}

void TestRfRunners::carrierStartAndStop() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    faults.reply_delay_ms = 40; // the stop comes during the start sequence
    rig->board().setFaults(faults);
    RfCarrierTest carrier(rig.get());
    QVERIFY(carrier.carrier.setChannelValue(20));
    // Power index 40 shows as -5 dBm and is sent as byte FB, and channel 20 as 2442 MHz and byte
    // 0x14.
    QVERIFY(carrier.power.setPowerIdx(40));
    carrier.startCarrierTest();
    QVERIFY(RecordingHost::waitFor([&] { return carrier.isStartRunning(); }));
    carrier.stopCarrierTest(); // waits for the start sequence to end first
    QCOMPARE(rig->logHtml(),
             QStringList({cmd("[Reset Command]"), OK, cmd("[Power Command]", {{"Power: -5 dBm", "#cd00cd"}}),
                          OK, cmd("[Carrier Command]", {{"Frequency: 2442 MHz", "#0000cd"}}), OK,
                          cmd("[Reset Command]"), OK}));
    // The stop sends Reset, so RESET_TX and its reply appear twice.
    QCOMPARE(rig->tranHtml(),
             QStringList({sent(RESET_TX), got(RESET_RX, "#006400"), sent("01 C3 FF 01 FB"),
                          got("04 0E 04 01 C3 FF 00", "#006400"), sent("01 CB FF 01 14"),
                          got("04 0E 04 01 CB FF 00", "#006400"), sent(RESET_TX), got(RESET_RX, "#006400")}));
    QCOMPARE(rig->log().at(6).mode, 0); // the stop's Reset keeps the logs
    QCOMPARE(rig->log().at(0).thread, QString("run_carrier_thread"));
    QCOMPARE(rig->board().mode(), RfTestBoard::Mode::Idle);
    QCOMPARE(rig->carrierEnded(), 0);
}

void TestRfRunners::rxStop_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<bool>("rssi_enable");
    QTest::addColumn<int>("default_every");
    QTest::addColumn<QString>("rssi_text"); // empty: no Read RSSI sent
    // A rate of 0 keeps the count at 0, and with a zero count no Read RSSI is sent even when it is
    // enabled. default_every 1 makes the board answer with a default value instead of a reading.
    QTest::newRow("count 0: no Read RSSI") << 0 << true << 0 << "";
    QTest::newRow("RSSI reading off") << 100000 << false << 0 << "";
    QTest::newRow("RSSI read") << 100000 << true << 0 << "RSSI OUT: -60.00 dBm";
    QTest::newRow("RSSI default value") << 100000 << true << 1 << "RSSI OUT: default value 0x0248";
}

void TestRfRunners::rxStop() {
    QFETCH(int, rate);
    QFETCH(bool, rssi_enable);
    QFETCH(int, default_every);
    QFETCH(QString, rssi_text);
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    rig->board().setRxRate(rate);
    rig->board().setRssiDefaultEvery(default_every);
    RfRxTest rx(rig.get());
    rx.read_rssi_enable = rssi_enable;
    rx.startRxTest();
    // Four transfer entries are the Reset and LE Receiver commands with their replies.
    QVERIFY(RecordingHost::waitFor([&] { return rig->tranLog().size() >= 4 && !rx.isStartRunning(); }));
    // Lets the board count packets at the given rate before the stop reads the count.
    QTest::qWait(30);
    QVERIFY(rx.setStopTest());

    // Only the read information: the start empties the log, the stop shows
    // the count and the RSSI.
    const QList<RigEntry> log = rig->log();
    QVERIFY(log.size() >= 2);
    // The start writes one empty mode-1 entry that clears the log. After that, only the read
    // results appear.
    QCOMPARE(log.at(0).html, QString());
    QCOMPARE(log.at(0).mode, 1);
    const QString count_entry = maskTimeStamps(log.at(1).html);
    QVERIFY2(count_entry.startsWith(">>> <font color=#00cd00>Rx Count: ") &&
                 count_entry.endsWith("</font><br>"),
             qPrintable(count_entry));
    // The count is 0 exactly when the board's rate is 0; getLastRxCount keeps the same value.
    QCOMPARE(count_entry == ">>> <font color=#00cd00>Rx Count: 0</font><br>", rate == 0);
    QCOMPARE(rx.getLastRxCount() > 0, rate > 0);
    QStringList expected_ops = {"0C03", "2033", "201F"};
    if (!rssi_text.isEmpty()) {
        expected_ops << "FFCA";
        QCOMPARE(log.size(), 3);
        QCOMPARE(log.at(2).html, ">>> <font color=#0000ff>" + rssi_text + "</font><br>");
    } else {
        QCOMPARE(log.size(), 2);
    }
    QCOMPARE(opcodes(rig->board()), expected_ops);
    // Every opcode has a send entry and a reply entry.
    QCOMPARE(rig->tranLog().size(), expected_ops.size() * 2);
    QCOMPARE(rig->rxEnded(), 0);
}

void TestRfRunners::rxFullTrail() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    rig->board().setRxRate(0);
    RfRxTest rx(rig.get());
    // Turning this off makes the runner log every command, not only what it reads.
    rx.only_view_read_enable = false;
    QVERIFY(rx.le_rx_v2.setPhyIdx(2));
    QVERIFY(rx.le_rx_v2.setModulationIndex(1));
    rx.startRxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->tranLog().size() >= 4 && !rx.isStartRunning(); }));
    QVERIFY(rx.setStopTest());
    QCOMPARE(
        rig->logHtml(),
        QStringList(
            {cmd("[Reset Command]"), OK,
             cmd("[LE Receiver Command]", {{"Frequency: 2402 MHz", "#0000cd"},
                                           {"PHY: Coded PHY", "#cd6400"},
                                           {"Modulation Index: Stable Modulation Index", "#cd00cd"}}),
             OK, cmd("[LE Test End Command]"),
             ">>> <font color=#00c800>Success!</font><br>>>> <font color=#00cd00>Rx Count: 0</font><br>"}));
    QCOMPARE(rig->log().first().mode, 1);
    // 33 20 03 00 03 01 is parameter length 3, channel 0 (2402 MHz), Coded PHY as 03, and
    // modulation index 01.
    QCOMPARE(rig->tranHtml().at(2), sent("01 33 20 03 00 03 01"));
}

void TestRfRunners::rxStopFailureShown() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfRxTest rx(rig.get());
    rx.startRxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->tranLog().size() >= 4 && !rx.isStartRunning(); }));
    RfBoardFaults faults;
    faults.status = 0x0C;
    faults.status_opcode = 0x201F;
    // The fault is set after the start, so only the stop's LE Test End reply carries status 0x0C.
    rig->board().setFaults(faults);
    QVERIFY(!rx.setStopTest());
    QCOMPARE(rig->logHtml(),
             QStringList({"", "<font color=#0000ff>LE Test End Command</font><br>" + REPLY_FAILED}));
    QCOMPARE(opcodes(rig->board()), QStringList({"0C03", "2033", "201F"}));
    QCOMPARE(rig->rxEnded(), 0); // a failed stop is only logged
}

void TestRfRunners::rxStopDuringStartWaits() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    faults.reply_delay_ms = 40;
    rig->board().setFaults(faults);
    rig->board().setRxRate(0);
    RfRxTest rx(rig.get());
    rx.startRxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rx.isStartRunning(); }));
    // The stop waits for the slow start to finish, so the three commands stay in order and the
    // board ends idle.
    QVERIFY(rx.setStopTest());
    QCOMPARE(opcodes(rig->board()), QStringList({"0C03", "2033", "201F"}));
    QCOMPARE(rig->board().mode(), RfTestBoard::Mode::Idle);
    QCOMPARE(rig->rxEnded(), 0);
}

// A stop on the GUI thread must not block for long while another runner
// holds the link (here a counted test waiting for its end report).
void TestRfRunners::guiStopGivesUpOnBusyLink() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfTxTest tx(rig.get());
    QVERIFY(tx.tx_packet_count.setPacketCount(2000));
    QVERIFY(tx.le_tx_v2.setDataLen(255));
    QVERIFY(tx.le_tx_v2.setPhyVal(3)); // 34 s on air, 170 s of waiting
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->logHtml().contains(cmd("[Wait LE Test End]")); }));
    RfCarrierTest carrier(rig.get());
    rig->clearLogs();
    QElapsedTimer timer;
    timer.start();
    carrier.stopCarrierTest();
    // The bound is the GUI lock wait plus 2 s to allow for scheduling.
    QVERIFY(timer.elapsed() < RfBaseTest::GUI_LOCK_WAIT_MS + 2000);
    QCOMPARE(rig->logHtml(), QStringList({cmd("[Reset Command]"), SEND_FAILED}));
    QCOMPARE(rig->tranLog().size(), 1); // the send entry of what could not be sent
    // The board received only the four commands of the Tx start.
    QCOMPARE(opcodes(rig->board()).size(), 4);
}

void TestRfRunners::readRxCountOnce() {
    QFETCH(QString, transport);
    auto rig = RfRig::make(transport);
    QVERIFY(rig->ok());
    rig->board().setRxRate(100000);
    rig->board().setRssiDefaultEvery(0);
    RfRxTest rx(rig.get());
    rx.startRxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->tranLog().size() >= 4 && !rx.isStartRunning(); }));
    RfBoardFaults faults;
    faults.reply_delay_ms = 100; // keeps the first count read busy
    rig->board().setFaults(faults);

    rx.startReadRxCount();
    QVERIFY(rx.isReadCountRunning());
    rx.startReadRxCount(); // starts nothing
    QVERIFY(RecordingHost::waitFor([&] { return !rx.isReadCountRunning(); }));
    // Reading the count sends LE Test End, then Read RSSI, then Reset and LE Receiver again. That
    // is why the board is back in Rx afterwards.
    QCOMPARE(opcodes(rig->board()), QStringList({"0C03", "2033", "201F", "FFCA", "0C03", "2033"}));
    const QList<RigEntry> log = rig->log();
    QCOMPARE(log.size(), 3); // cleared once, then count and RSSI
    QCOMPARE(log.at(1).thread, QString("read_rx_count_thread"));
    QCOMPARE(maskTimeStamps(log.at(2).html),
             QString(">>> <font color=#0000ff>RSSI OUT: -60.00 dBm</font><br>"));
    const QList<RigEntry> entries = rig->log() + rig->tranLog();
    // The count read does not clear the logs: the only mode-1 entries are the ones from the start.
    QCOMPARE(std::count_if(entries.begin(), entries.end(), [](const RigEntry& e) { return e.mode == 1; }), 2);
    QCOMPARE(rig->board().mode(), RfTestBoard::Mode::Rx); // counting again from zero
    QCOMPARE(rig->rxEnded(), 0);
    QVERIFY(rx.setStopTest());
}

void TestRfRunners::twoRunnersNeverInterleave() {
    QFETCH(QString, transport);
    auto rig = RfRig::make(transport);
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    faults.reply_delay_ms = 15; // wide window for a step of the other runner
    rig->board().setFaults(faults);
    RfTxTest tx(rig.get());
    RfCarrierTest carrier(rig.get());
    tx.startTxTest();
    carrier.startCarrierTest();
    QVERIFY(RecordingHost::waitFor([&] {
        // Seven successes: four from the Tx start and three from the carrier start.
        return countOf(rig->logHtml(), OK) == 7 && !tx.isStartRunning() && !carrier.isStartRunning();
    }));
    QCOMPARE(rig->logHtml().size(), 14);
    // overlapCount reports 0, so the board never saw the two runners' commands overlap.
    QCOMPARE(rig->board().overlapCount(), 0);
    QCOMPARE(rig->txEnded() + rig->carrierEnded(), 0);
    // Every command's send entry is followed by its own reply, never by the
    // other runner's bytes.
    const QList<RigEntry> tran = rig->tranLog();
    QCOMPARE(tran.size(), 14);
    for (int i = 0; i < tran.size(); i += 2) {
        QVERIFY(tran[i].html.contains("-&gt;:"));
        QVERIFY(tran[i + 1].html.contains("&lt;-:"));
        // A reply entry is logged by the same thread as the send entry before it. Pairing by
        // position therefore also checks the thread.
        QCOMPARE(tran[i + 1].thread, tran[i].thread);
    }
}

void TestRfRunners::lostDeviceEndsSequence() {
    QFETCH(QString, transport);
    auto rig = RfRig::make(transport);
    QVERIFY(rig->ok());
    RfBoardFaults faults;
    faults.vanish_at_command = 2; // gone while Tx Power waits for its reply
    rig->board().setFaults(faults);
    RfTxTest tx(rig.get());
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->txEnded() == 1; }));
    const QStringList log = rig->logHtml();
    // Four entries: Reset and its success, then Tx Power and its failure. Which failure appears
    // depends on the transport, so either is accepted.
    QCOMPARE(log.size(), 4);
    QCOMPARE(log.at(1), OK);
    QVERIFY2(log.at(3) == NO_REPLY || log.at(3) == SEND_FAILED, qPrintable(log.at(3)));
    QCOMPARE(opcodes(rig->board()), QStringList({"0C03", "FFC3"}));

    // A stop on a lost device fails but returns.
    rig->clearLogs();
    // Gives the lost link time to settle before the stop runs.
    QTest::qWait(50);
    tx.stopTxTest();
    const QStringList stop_log = rig->logHtml();
    QCOMPARE(stop_log.size(), 2);
    QVERIFY2(stop_log.at(1) == SEND_FAILED || stop_log.at(1) == NO_REPLY, qPrintable(stop_log.at(1)));
}

void TestRfRunners::destroyDuringTest() {
    QFETCH(QString, transport);
    auto rig = RfRig::make(transport);
    QVERIFY(rig->ok());
    {
        // A counted test that would wait more than an hour for its end report.
        auto tx = std::make_unique<RfTxTest>(rig.get());
        // 60000 packets of 255 bytes on S=8 make the end-report wait longer than an hour.
        QVERIFY(tx->tx_packet_count.setPacketCount(60000));
        QVERIFY(tx->le_tx_v2.setDataLen(255));
        QVERIFY(tx->le_tx_v2.setPhyVal(3));
        tx->startTxTest();
        QVERIFY(RecordingHost::waitFor([&] { return rig->logHtml().contains(cmd("[Wait LE Test End]")); }));
        QElapsedTimer timer;
        timer.start();
        // Destroying the runner must end its wait within 3 s.
        tx.reset();
        QVERIFY(timer.elapsed() < 3000);
    }
    {
        // Slow replies: destroyed in the middle of the start sequences.
        RfBoardFaults faults;
        faults.reply_delay_ms = 150;
        rig->board().setFaults(faults);
        auto carrier = std::make_unique<RfCarrierTest>(rig.get());
        auto rx = std::make_unique<RfRxTest>(rig.get());
        carrier->startCarrierTest();
        rx->startRxTest();
        // The count read is started while the rx start sequence is still running.
        rx->startReadRxCount();
        QTest::qWait(50);
        // Both runners are destroyed while their commands are still in flight; this part passes as
        // long as destruction returns.
        carrier.reset();
        rx.reset();
    }
}

void TestRfRunners::abortLongWaitThenStartAgain() {
    auto rig = RfRig::make("serial");
    QVERIFY(rig->ok());
    RfTxTest tx(rig.get());
    QVERIFY(tx.tx_packet_count.setPacketCount(60000));
    QVERIFY(tx.le_tx_v2.setPhyVal(3));
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return rig->logHtml().contains(cmd("[Wait LE Test End]")); }));
    QElapsedTimer timer;
    timer.start();
    // Abort must return within 2 s and end the run with the end signal.
    tx.abortRunning();
    QVERIFY(timer.elapsed() < 2000);
    QVERIFY(RecordingHost::waitFor([&] { return rig->txEnded() == 1; }));

    // The link is free again and the runner starts afresh.
    rig->clearLogs();
    // A count of 0 means continuous transmission: four commands and no wait for an end report.
    // txEnded therefore stays at 1 from the abort.
    QVERIFY(tx.tx_packet_count.setPacketCount(0));
    tx.startTxTest();
    QVERIFY(RecordingHost::waitFor([&] { return countOf(rig->logHtml(), OK) == 4 && !tx.isStartRunning(); }));
    QCOMPARE(rig->txEnded(), 1);
}

void TestRfRunners::boardIdentityOverHid() {
    HidRig rig;
    QVERIFY(rig.ok());
    rig.device->setVersion(1, 2, 3, 4);
    rig.device->setMac(hex("C1 C2 C3 C4 C5 C6"), hex("D1 D2 D3 D4 D5 D6"));
    // Goes straight to the HID tunnel without a runner. The version parts 1, 2, 3 and 4 come back
    // as 01, 02, 03 00 and 04 00 00 00.
    HidReadResult version = rig.usb->send_and_read(hex("0A 00 01"), 100);
    QCOMPARE(version.status, 1);
    QCOMPARE(version.data.left(11), hex("0A 00 01 01 02 03 00 04 00 00 00"));
    HidReadResult mac = rig.usb->send_and_read(hex("0A 35"), 100);
    QCOMPARE(mac.data.left(8), hex("0A 35 C1 C2 C3 C4 C5 C6"));
    // Makes the device leave query 0x36 unanswered; passing -1 afterwards makes it answer that
    // query again.
    rig.device->setIdentityNoReply(0x36);
    QCOMPARE(rig.usb->send_and_read(hex("0A 36"), 100).status, HidDeviceControl::kNoReply);
    rig.device->setIdentityNoReply(-1);
    HidReadResult pair = rig.usb->send_and_read(hex("0A 36"), 100);
    QCOMPARE(pair.data.left(8), hex("0A 36 D1 D2 D3 D4 D5 D6"));
}

QTEST_GUILESS_MAIN(TestRfRunners)
#include "test_rf_runners.moc"
