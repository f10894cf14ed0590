// lmq-rf as a user runs it, against simulated RF test boards on virtual
// serial ports that share a simulated air, and in process through the HID
// seam. Captures are read back by tshark.
#include "rf_cli/rf_cli_options.h"
#include "rf_cli/rf_cli_run.h"
#include "rf_test_board/rf_test_board_hid.h"
#include "rf_test_board/rf_test_board_serial.h"
#include "rssi_board/rssi_board_sim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// Outcome of one lmq-rf run: code stays -1 when the run timed out and becomes -2 when the process
// did not exit normally.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run runRf(const QStringList& args, int timeout_ms = 60000) {
    QProcess p;
    p.start(LMQ_RF_EXE, args);
    Run r;
    // A run past the timeout is killed and reaped, then returned with code -1 and empty output.
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// key=value fields of one result line.
QMap<QString, QString> fields(const QString& line) {
    QMap<QString, QString> f;
    for (const QString& part : line.split(' ', Qt::SkipEmptyParts)) {
        const int eq = part.indexOf('=');
        // Parts with no '=' or starting with '=' are skipped, and a repeated key keeps its last
        // value.
        if (eq > 0)
            f[part.left(eq)] = part.mid(eq + 1);
    }
    return f;
}

// Splits on commas with no quote handling, which suits the plain numeric rows these tests read; a
// missing file gives no rows, and blank lines are dropped.
QList<QStringList> readCsv(const QString& path) {
    QFile file(path);
    QList<QStringList> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            rows << QString::fromUtf8(line).split(',');
    return rows;
}

// Two boards on one air; the receiver misses `loss` of what it hears, and
// half of channel 2.
struct AirPair {
    RfTestBoardSerial a, b;
    // Both boards join the air before their ports open. With loss 0.1, channel 2 loses 1 - 0.9 ×
    // 0.5 = 0.55.
    explicit AirPair(const QString& air, double loss = 0.0) {
        a.board().joinAir(air, 7);
        b.board().joinAir(air, 11);
        b.board().air().setLoss(loss);
        b.board().air().setChannelLoss(2, 0.5);
        a.open();
        b.open();
    }
};

} // namespace

// Runs the built lmq-rf, board and RSSI programs as child processes against simulated boards;
// hidSeamSweep instead calls RfCliRun in process.
class TestRfCliProgram : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void txRxCarrierRun();
    void perSweepMatchesLosses();
    void refusesBeforeSending_data();
    void refusesBeforeSending();
    void exitCodes_data();
    void exitCodes();
    void vanishMidSweepKeepsFinishedRows();
    void ctrlCEndsTestOnBoard();
    void ctrlCInJsonKeepsRecords();
    void btsnoopDecodes();
    void hidSeamSweep();
    void hidAcrossProcesses();
    void hidNeverPicksSilently();
    void rssiCollectToCsv();
    void rssiStreamUntilStopped();
    void wrongBytesCostOneCommand_data();
    void wrongBytesCostOneCommand();
    void rssiJsonUntilStopped();

private:
    // Holds the airs and the CSV and capture files for the whole run.
    QTemporaryDir air_dir;
};

void TestRfCliProgram::initTestCase() {
    QVERIFY(air_dir.isValid());
    // Every air the tests create lives under this temporary folder, so each run starts from a
    // fresh one.
    RfAir::setBaseDir(air_dir.path());
}

void TestRfCliProgram::txRxCarrierRun() {
    AirPair pair(QStringLiteral("run"));
    const QString a = pair.a.portName(), b = pair.b.portName();
    // A continuous transmitter on A while B receives on the same channel.
    QProcess tx;
    // --packets 0 transmits without a count for 1.5 s, long enough to cover the receiver's window.
    tx.start(LMQ_RF_EXE, {"tx", "--port", a, "--channel", "7", "--packets", "0", "--time", "1.5"});
    QVERIFY(tx.waitForStarted());
    // The pause lets the transmitter get going before the receiver's 0.5 s count begins.
    QTest::qWait(300);
    const Run rx = runRf({"rx", "--port", b, "--channel", "7", "--time", "0.5", "--json"});
    QVERIFY(tx.waitForFinished(10000));
    QCOMPARE(tx.exitCode(), 0);
    const QMap<QString, QString> tx_line = fields(QString::fromUtf8(tx.readAllStandardOutput()).trimmed());
    QCOMPARE(tx_line["test"], QString("tx"));
    // Channel 7 is 2402 + 2 × 7 = 2416 MHz; channel 39 below gives 2480.
    QCOMPARE(tx_line["freq_mhz"], QString("2416"));
    QCOMPARE(tx_line["result"], QString("pass"));

    QCOMPARE(rx.code, 0);
    const QJsonObject rx_obj = QJsonDocument::fromJson(rx.out.toUtf8()).object();
    QCOMPARE(rx_obj["schema"].toInt(), 1);
    QCOMPARE(rx_obj["test"].toString(), QString("rx"));
    QCOMPARE(rx_obj["result"].toString(), QString("pass"));
    // 0.5 s at one packet per 625 us is 800 packets.
    QVERIFY2(qAbs(rx_obj["received"].toInt() - 800) < 40, qPrintable(rx.out));
    QCOMPARE(rx_obj["rssi_dbm"].toDouble(), -60.0);

    const Run carrier = runRf({"carrier", "--port", a, "--channel", "39", "--power", "0", "--time", "0.1"});
    QCOMPARE(carrier.code, 0);
    QVERIFY(carrier.out.contains("test=carrier"));
    QVERIFY(carrier.out.contains("freq_mhz=2480"));
    // The board keeps the power the carrier run set.
    QCOMPARE(pair.a.board().txPower(), 0);
    QCOMPARE(pair.a.board().mode(), RfTestBoard::Mode::Idle); // the tone ended with a reset

    const Run counted = runRf({"tx", "--port", a, "--packets", "50", "--repeat", "3", "--phy", "2M"});
    QCOMPARE(counted.code, 0);
    // Each of the three repeats prints its own pass line, and the last one is numbered run=3.
    QCOMPARE(counted.out.count("result=pass"), 3);
    QVERIFY(counted.out.contains("run=3"));
}

void TestRfCliProgram::perSweepMatchesLosses() {
    const double loss = 0.1;
    AirPair pair(QStringLiteral("sweep"), loss);
    const QString csv = air_dir.filePath("sweep.csv");
    const int packets = 400;
    // Three channels by four PHYs make twelve rows after the header.
    const Run r = runRf({"per", "--tx", pair.a.portName(), "--rx", pair.b.portName(), "--channels", "1-3",
                         "--phys", "1M,2M,S8,S2", "--packets", QString::number(packets), "--csv", csv});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QList<QStringList> rows = readCsv(csv);
    QCOMPARE(rows.size(), 1 + 3 * 4);
    QCOMPARE(rows[0].join(','), QString("channel,freq_mhz,phy,sent,received,per,rssi_dbm,result"));
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList& row = rows[i];
        const int channel = row[0].toInt();
        // Channel 2 gets the extra half loss and expects 0.55, the others 0.1; at 400 packets, 5σ
        // for 0.1 is 5 × 0.015 = 0.075.
        const double expected = channel == 2 ? 1 - (1 - loss) * 0.5 : loss;
        // Within five standard deviations of a binomial count.
        const double sigma = std::sqrt(expected * (1 - expected) / packets);
        QVERIFY2(qAbs(row[5].toDouble() - expected) < 5 * sigma + 1e-9, qPrintable(row.join(',')));
        QCOMPARE(row[3], QString::number(packets));
        // The per column must agree with that row's own sent and received columns.
        QCOMPARE(row[5].toDouble(), 1.0 - row[4].toDouble() / packets);
        QCOMPARE(row[7], QString("pass"));
    }
    QStringList phys;
    // The first channel's four rows follow the --phys order, so the PHY varies fastest.
    for (int i = 1; i <= 4; ++i)
        phys << rows[i][2];
    QCOMPARE(phys.join(','), QString("1M,2M,S8,S2"));
    // Result lines go to standard output as well as the CSV, one per row.
    QCOMPARE(r.out.count("test=per"), 12);
}

void TestRfCliProgram::refusesBeforeSending_data() {
    QTest::addColumn<QString>("options");
    QTest::newRow("channel 40") << "--channel 40";
    QTest::newRow("length 256") << "--length 256";
    QTest::newRow("phy 5") << "--phy 5";
    QTest::newRow("power -46") << "--power -46";
}

void TestRfCliProgram::refusesBeforeSending() {
    QFETCH(QString, options);
    RfTestBoardSerial board;
    QVERIFY(board.open());
    // Each bad option comes with a board that would answer, so only the parse can stop the run.
    const Run r = runRf(QStringList{"tx", "--port", board.portName()} + options.split(' '));
    // Exit code 2 marks a usage error; nothing reaches standard output, and after a 50 ms wait the
    // board has received no packets.
    QCOMPARE(r.code, 2);
    QVERIFY(r.err.startsWith("lmq-rf: "));
    QVERIFY(r.out.isEmpty());
    QTest::qWait(50);
    QVERIFY(board.board().receivedPackets().isEmpty());
}

void TestRfCliProgram::exitCodes_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Codes: 0 pass, 1 a board fault or a PER over --max-per, 2 usage, 3 a link that cannot be
    // used.
    QTest::newRow("pass") << ""
                          << "" << 0 << "";
    QTest::newRow("unknown port") << "noport"
                                  << "" << 3 << "cannot open the serial port";
    QTest::newRow("board never answers") << "silent"
                                         << "" << 1 << "Reset Command: no reply in time";
    QTest::newRow("garbage replies") << "garbage"
                                     << "" << 1 << "reply refused";
    QTest::newRow("failure status") << "status"
                                    << "" << 1 << "LE Transmitter Test Command: reply refused";
    // With 10% loss on the air, 0.05 is exceeded and 0.3 is not.
    QTest::newRow("PER above max") << ""
                                   << "--max-per 0.05" << 1 << "";
    QTest::newRow("PER within max") << ""
                                    << "--max-per 0.3" << 0 << "";
    QTest::newRow("usage") << ""
                           << "--phys 3M" << 2 << "PHYs are";
}

void TestRfCliProgram::exitCodes() {
    QFETCH(QString, fault);
    QFETCH(QString, options);
    QFETCH(int, code);
    QFETCH(QString, message);
    // Each row gets its own air, named from its data tag with the spaces removed.
    AirPair pair(QStringLiteral("codes-%1").arg(QTest::currentDataTag()).remove(' '), 0.1);
    RfBoardFaults f;
    if (fault == "silent")
        f.no_reply = true;
    if (fault == "garbage")
        f.garbage_before = 3;
    // The failure status is tied to the transmitter-test command, which the expected message
    // names.
    if (fault == "status") {
        f.status = 0x12;
        f.status_opcode = 0x2034;
    }
    pair.a.board().setFaults(f);
    // The noport row points --tx at a path that does not exist in the test folder.
    const QString tx = fault == "noport" ? air_dir.filePath("no-such-port") : pair.a.portName();
    QStringList args{"per", "--tx", tx, "--rx", pair.b.portName(), "--channels", "0", "--packets", "200"};
    if (!options.isEmpty())
        args += options.split(' ');
    const Run r = runRf(args);
    QCOMPARE(r.code, code);
    if (!message.isEmpty())
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    // A passing run writes nothing to standard error.
    if (code == 0)
        QVERIFY(r.err.isEmpty());
}

void TestRfCliProgram::vanishMidSweepKeepsFinishedRows() {
    AirPair pair(QStringLiteral("vanish"));
    RfBoardFaults f;
    // Each row sends the transmitter 4 commands; the board goes at the 10th.
    f.vanish_at_command = 10;
    pair.a.board().setFaults(f);
    const QString csv = air_dir.filePath("vanish.csv");
    const Run r = runRf({"per", "--tx", pair.a.portName(), "--rx", pair.b.portName(), "--channels", "0-9",
                         "--packets", "100", "--csv", csv});
    QCOMPARE(r.code, 3);
    QVERIFY2(r.err.contains("the link was lost"), qPrintable(r.err));
    const QList<QStringList> rows = readCsv(csv);
    // Commands 1 to 8 finish the first two rows and the third row fails at its second command, so
    // only two rows and the header remain.
    QCOMPARE(rows.size(), 1 + 2);
    for (const QStringList& row : rows)
        QCOMPARE(row.size(), 8);
    // No file named after the CSV, hidden or not, is left behind in the folder.
    QVERIFY(QDir(air_dir.path()).entryList({"vanish.csv.*"}, QDir::Files | QDir::Hidden).isEmpty());
}

void TestRfCliProgram::ctrlCEndsTestOnBoard() {
    RfTestBoardSerial board;
    QVERIFY(board.open());
    QProcess rx;
    rx.start(LMQ_RF_EXE, {"rx", "--port", board.portName(), "--time", "60"});
    QVERIFY(rx.waitForStarted());
    // The signal goes only once the board is in Rx mode, so there is a running test to end.
    QTRY_COMPARE_WITH_TIMEOUT(board.board().mode(), RfTestBoard::Mode::Rx, 5000);
    ::kill(static_cast<pid_t>(rx.processId()), SIGINT);
    QVERIFY(rx.waitForFinished(5000));
    QCOMPARE(rx.exitStatus(), QProcess::NormalExit);
    // Ctrl+C still means a normal exit, with code 1.
    QCOMPARE(rx.exitCode(), 1);
    QVERIFY(rx.readAllStandardError().contains("stopped; the test was ended on the board"));
    QCOMPARE(board.board().mode(), RfTestBoard::Mode::Idle);
    // The last bytes the board took must be this command, the one that ends the test on the board.
    QCOMPARE(board.board().receivedPackets().last(), QByteArray::fromHex("011F2000"));
}

// A sweep cut short by Ctrl+C: every row finished before it stands, whole,
// and a last record says the run stopped.
void TestRfCliProgram::ctrlCInJsonKeepsRecords() {
    AirPair pair(QStringLiteral("stop-json"), 0.1);
    QProcess per;
    per.start(LMQ_RF_EXE, {"per", "--tx", pair.a.portName(), "--rx", pair.b.portName(), "--channels", "0-39",
                           "--packets", "400", "--json"});
    QVERIFY(per.waitForStarted());
    QByteArray out;
    // Output builds up across polls until at least two records are in, so the stop lands
    // mid-sweep.
    QTRY_VERIFY_WITH_TIMEOUT((out += per.readAllStandardOutput()).count('\n') >= 2, 20000);
    ::kill(static_cast<pid_t>(per.processId()), SIGINT);
    QVERIFY(per.waitForFinished(5000));
    QCOMPARE(per.exitCode(), 1);
    out += per.readAllStandardOutput();
    // Output ends on a newline, so no record was cut off.
    QVERIFY(out.endsWith('\n'));
    const QList<QByteArray> lines = out.trimmed().split('\n');
    // At least two channel rows and the stop record, and fewer than the 40 channel rows plus one.
    QVERIFY2(lines.size() >= 3 && lines.size() < 41, out.constData());
    for (int i = 0; i < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonObject rec = QJsonDocument::fromJson(lines[i], &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, lines[i].constData());
        QCOMPARE(rec["schema"].toInt(), 1);
        QCOMPARE(rec["test"].toString(), QString("per"));
        if (i + 1 < lines.size()) {
            // Channels run 0 to 39 in order, so record i is channel i.
            QCOMPARE(rec["channel"].toInt(), i);
            QCOMPARE(rec["result"].toString(), QString("pass"));
            // At most 6 significant digits: 400 packets give steps of 0.0025.
            const QByteArray per_text = lines[i].mid(lines[i].indexOf("\"per\":") + 6).split(',').first();
            // Eight characters hold "0." and six digits; 0.1025 needs only six, while an unrounded
            // binary value would run much longer.
            QVERIFY2(per_text.size() <= 8, lines[i].constData());
        } else {
            QCOMPARE(rec["result"].toString(), QString("stopped"));
            QVERIFY(rec["error"].toString().contains("stopped"));
        }
    }
    // The stop also ends the test on the transmitter board.
    QCOMPARE(pair.a.board().mode(), RfTestBoard::Mode::Idle);
}

void TestRfCliProgram::btsnoopDecodes() {
    AirPair pair(QStringLiteral("snoop"));
    const QString tx_cap = air_dir.filePath("tx.btsnoop"), rx_cap = air_dir.filePath("rx.btsnoop");
    // Twenty counted packets on channel 19, captured to a btsnoop file.
    QCOMPARE(
        runRf({"tx", "--port", pair.a.portName(), "--channel", "19", "--packets", "20", "--btsnoop", tx_cap})
            .code,
        0);
    // A board off the air counts at its own rate, so the RSSI is read too.
    RfTestBoardSerial plain;
    QVERIFY(plain.open());
    QCOMPARE(
        runRf({"rx", "--port", plain.portName(), "--channel", "19", "--time", "0.1", "--btsnoop", rx_cap})
            .code,
        0);
    // Command title as the reader names it, and its opcode.
    using Commands = QList<QPair<QString, QString>>;
    const QList<QPair<QString, Commands>> files{{tx_cap,
                                                 {{"Reset", "0x0c03"},
                                                  {"Vendor Command 0xffc3", "0xffc3"},
                                                  {"Vendor Command 0xffd1", "0xffd1"},
                                                  {"LE Transmitter Test [v2]", "0x2034"}}},
                                                {rx_cap,
                                                 {{"Reset", "0x0c03"},
                                                  {"LE Receiver Test [v2]", "0x2033"},
                                                  {"LE Test End", "0x201f"},
                                                  {"Vendor Command 0xffca", "0xffca"}}}};
    for (const auto& file : files) {
        QProcess tshark;
        // -V prints every field of every frame, which the counts below read.
        tshark.start("tshark", {"-r", file.first, "-V"});
        QVERIFY(tshark.waitForFinished(60000));
        QCOMPARE(tshark.exitCode(), 0);
        const QString text = QString::fromUtf8(tshark.readAllStandardOutput());
        QVERIFY(!text.contains("Malformed"));
        // Every frame must be H4-encapsulated.
        QCOMPARE(text.count("Encapsulation type: Bluetooth H4"), text.count("Frame Number: "));
        // Each expected command appears exactly once, and each is marked as sent.
        QCOMPARE(text.count("Bluetooth HCI Command - "), file.second.size());
        QCOMPARE(text.count("[Direction: Sent"), file.second.size());
        for (const auto& cmd : file.second) {
            QVERIFY2(text.contains("Bluetooth HCI Command - " + cmd.first + "\n"), qPrintable(cmd.first));
            // The command and its Command Complete event carry the opcode.
            const QRegularExpression opcode("Command Opcode: [^\n]*\\(" + cmd.second + "\\)\n");
            QVERIFY2(text.count(opcode) >= 2, qPrintable(cmd.second));
        }
        const int events = text.count("Bluetooth HCI Event - Command Complete");
        QVERIFY(events >= file.second.size());
        // Vendor replies carry no status the reader knows; the others succeed.
        QVERIFY(text.count("Status: Success (0x00)") >= 3);
        // No status line other than Success may appear anywhere in the capture.
        QVERIFY(!text.contains(QRegularExpression("Status: (?!Success)")));
    }
    // The counted test's own end report is in the transmitter capture.
    QProcess fields;
    // Field output lists the event opcodes, used here to find the end report.
    fields.start("tshark", {"-r", tx_cap, "-T", "fields", "-e", "bthci_evt.opcode"});
    QVERIFY(fields.waitForFinished(60000));
    QVERIFY(fields.readAllStandardOutput().contains("0x201f"));
}

void TestRfCliProgram::hidSeamSweep() {
    // In process: two simulated HID boards behind a simulated backend, with no serial ports or
    // child process.
    auto backend = std::make_shared<SimHidBackend>();
    auto a = std::make_shared<RfTestBoardHid>(0x1234, 0x0001);
    auto b = std::make_shared<RfTestBoardHid>(0x1234, 0x0002);
    a->board().joinAir("hid", 3);
    b->board().joinAir("hid", 5);
    b->board().air().setLoss(0.2);
    backend->addDevice(a);
    backend->addDevice(b);

    const RfCliParse parse = RfCli::parseArguments({"per", "--tx", "hid:1234:0001", "--rx", "hid:1234:0002",
                                                    "--channels", "10,20", "--packets", "300", "--json"});
    QVERIFY(parse.ok);
    char* buf = nullptr;
    size_t len = 0;
    // open_memstream collects the run's standard output in memory; buf and len are valid after
    // fclose, and buf must then be freed.
    FILE* out = open_memstream(&buf, &len);
    std::atomic<bool> stop{false};
    // stop stays false, so the run is never asked to halt.
    const int code = RfCliRun(parse.options, stop, backend, out, stderr).run();
    std::fclose(out);
    const QString text = QString::fromUtf8(buf, static_cast<int>(len));
    std::free(buf);
    QCOMPARE(code, 0);
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // One JSON line per channel, for 10 and 20.
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines) {
        const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
        // With loss 0.2 at 300 packets σ is about 0.023, so each row must land within about 0.115
        // of 0.2.
        const double sigma = std::sqrt(0.2 * 0.8 / 300);
        QVERIFY2(qAbs(row["per"].toDouble() - 0.2) < 5 * sigma, qPrintable(line));
    }
    // The commands really went through the tunnel: output reports 0A 30 + HCI.
    QVERIFY(a->writtenReports().first().startsWith(QByteArray::fromHex("0A3001030C00")));

    // And a lost device mid-run is exit code 3.
    const RfCliParse tx = RfCli::parseArguments({"tx", "--hid", "1234:0001", "--packets", "2000"});
    QVERIFY(tx.ok);
    // The device is removed 200 ms in while 2000 packets are still going; join waits for the
    // thread before the result is checked.
    std::thread unplug([&] {
        QThread::msleep(200);
        backend->removeDevice(a);
    });
    // The lost run's output is thrown away.
    FILE* null_out = std::fopen("/dev/null", "w");
    const int lost = RfCliRun(tx.options, stop, backend, null_out, null_out).run();
    unplug.join();
    std::fclose(null_out);
    QCOMPARE(lost, 3);
}

void TestRfCliProgram::hidAcrossProcesses() {
    // Board programs as a user starts them: serial ports in a private folder,
    // USB HID tunnels in the virtual HID device folder, one air.
    QTemporaryDir ports;
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString air = "hid-air-" + tag;
    // Waits until the board program prints its Ctrl+C line, which is taken as the sign that it is
    // ready.
    auto startBoard = [&](QProcess& p, const QString& name, const QStringList& extra) {
        p.start(LMQ_RF_BOARD_EXE,
                QStringList{"--name", name, "--dir", ports.path(), "--air", air, "--hid", name + "-" + tag} +
                    extra);
        QVERIFY(p.waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += p.readAllStandardOutput()).contains("Ctrl+C"), 5000);
    };
    QProcess a, b;
    startBoard(a, "board-tx", {});
    startBoard(b, "board-rx", {"--loss", "0.1"});
    // Each link selects its board by part of its HID path, the /name-tag# segment.
    const QString tx = "hid:046D:C077:/board-tx-" + tag + "#";
    const QString rx = "hid:046D:C077:/board-rx-" + tag + "#";
    const Run per = runRf({"per", "--tx", tx, "--rx", rx, "--channels", "5", "--packets", "400", "--json"});
    QVERIFY2(per.code == 0, qPrintable(per.err));
    const QJsonObject row = QJsonDocument::fromJson(per.out.toUtf8()).object();
    QVERIFY2(qAbs(row["per"].toDouble() - 0.1) < 5 * std::sqrt(0.1 * 0.9 / 400), qPrintable(per.out));
    // mid(4) drops "hid:" so the same text serves --hid.
    const Run carrier = runRf({"carrier", "--hid", tx.mid(4), "--time", "0.1"});
    QCOMPARE(carrier.code, 0);
    QVERIFY(carrier.out.contains("link=hid:046D:C077:/board-tx-"));
    // A path no board has means no device is found, and the exit code is 3.
    const Run none = runRf({"tx", "--hid", "046D:C077:/no-such-board#"});
    QCOMPARE(none.code, 3);
    QVERIFY(none.err.contains("no USB HID device"));
    for (QProcess* p : {&a, &b}) {
        p->terminate();
        QVERIFY(p->waitForFinished(5000));
        // Terminated boards must exit with code 0.
        QCOMPARE(p->exitCode(), 0);
    }
}

void TestRfCliProgram::hidNeverPicksSilently() {
    // Two RF test boards whose USB HID tunnels match one --hid link: the
    // program names both and runs nothing until told which one.
    QTemporaryDir ports;
    const QString tag = "twin" + QString::number(QCoreApplication::applicationPid());
    QProcess a, b;
    // Serial numbers are the upper-cased name plus the tag, and the error and list output are
    // checked for them.
    for (auto [p, name] : {std::pair{&a, QString("a")}, std::pair{&b, QString("b")}}) {
        p->start(LMQ_RF_BOARD_EXE, {"--name", name, "--dir", ports.path(), "--hid", name + "-" + tag,
                                    "--serial", name.toUpper() + tag});
        QVERIFY(p->waitForStarted());
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += p->readAllStandardOutput()).contains("Ctrl+C"), 5000);
    }
    // "-tag#" matches both boards' paths.
    const QString link = "046D:C077:-" + tag + "#";
    const Run both = runRf({"rx", "--hid", link, "--time", "0.1"});
    // Two matches are a usage error: both serials are named along with a --serial hint, and
    // nothing runs.
    QCOMPARE(both.code, 2);
    QVERIFY2(both.err.contains("A" + tag) && both.err.contains("B" + tag) && both.err.contains("--serial"),
             qPrintable(both.err));
    QVERIFY(both.out.isEmpty());
    const Run picked = runRf({"rx", "--hid", link, "--serial", "B" + tag, "--time", "0.1"});
    QVERIFY2(picked.code == 0, qPrintable(picked.err));
    QVERIFY2(picked.out.contains("serial=B" + tag), qPrintable(picked.out));
    const Run listed = runRf({"list", "--hid", link, "--json"});
    QCOMPARE(listed.code, 0);
    QStringList serials;
    for (const QString& line : listed.out.split('\n', Qt::SkipEmptyParts)) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        // The simulated location is "sim-" plus the path's last segment up to '#'.
        QCOMPARE(o["location"].toString(), "sim-" + o["path"].toString().section('/', -1).section('#', 0, 0));
        serials << o["serial"].toString();
    }
    // Boards are listed in order, A then B.
    QCOMPARE(serials, (QStringList{"A" + tag, "B" + tag}));
    for (QProcess* p : {&a, &b}) {
        p->terminate();
        QVERIFY(p->waitForFinished(5000));
    }
}

void TestRfCliProgram::rssiCollectToCsv() {
    RssiBoardSim board(5);
    RssiBoardSim::Faults faults;
    faults.odd_value_per_mille = 500; // half the scans carry an invalid value
    faults.corrupt_per_mille = 100;   // and some frames are dropped
    board.setFaults(faults);
    QVERIFY(board.start());
    const QString csv = air_dir.filePath("rssi.csv");
    QProcess p;
    p.start(LMQ_RSSI_EXE, {"collect", "--port", board.portName(), "--channels", "10-12", "--dwell", "2",
                           "--scans", "40", "--csv", csv});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    // The board was started with 10, 12 and 2, matching --channels 10-12 and --dwell 2.
    QCOMPARE(board.lastStartParams(), (QVector<int>{10, 12, 2}));
    QVERIFY(!board.isCollecting()); // stopped at the end
    const QList<QStringList> rows = readCsv(csv);
    // Forty scans of three channels each still arrive, despite the dropped frames.
    QCOMPARE(rows.size(), 1 + 40 * 3);
    QCOMPARE(rows[0].join(','), QString("time_ms,freq_mhz,rssi_dbm"));
    int empty = 0;
    for (int i = 1; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), 3);
        // Rows cycle through channels 10, 11 and 12, that is 2422, 2424 and 2426 MHz.
        QCOMPARE(rows[i][1].toInt(), 2422 + 2 * ((i - 1) % 3));
        // time_ms is wall-clock milliseconds and must be within a minute of now.
        QVERIFY(qAbs(rows[i][0].toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
        if (rows[i][2].isEmpty())
            ++empty;
        else
            QVERIFY(rows[i][2].toInt() < 0 && rows[i][2].toInt() >= -128);
    }
    QVERIFY(empty > 0); // values of 0 dBm and above are no readings

    QProcess bad;
    // 0,5 is refused as usage (2), a missing port gives 3, and a refused start gives 1.
    bad.start(LMQ_RSSI_EXE, {"collect", "--port", board.portName(), "--channels", "0,5"});
    QVERIFY(bad.waitForFinished(10000));
    QCOMPARE(bad.exitCode(), 2);
    bad.start(LMQ_RSSI_EXE, {"collect", "--port", air_dir.filePath("gone")});
    QVERIFY(bad.waitForFinished(10000));
    QCOMPARE(bad.exitCode(), 3);
    board.setStartAnswer(RssiBoardSim::Answer::Refuse);
    bad.start(LMQ_RSSI_EXE, {"collect", "--port", board.portName(), "--scans", "1"});
    QVERIFY(bad.waitForFinished(20000));
    QCOMPARE(bad.exitCode(), 1);
    QVERIFY(bad.readAllStandardError().contains("did not start"));
}

void TestRfCliProgram::rssiStreamUntilStopped() {
    RssiBoardSim board(6);
    QVERIFY(board.start());
    QProcess p;
    p.start(LMQ_RSSI_EXE, {"collect", "--port", board.portName()});
    QVERIFY(p.waitForStarted());
    QByteArray out;
    // Waits past the header and 120 more rows before stopping.
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') > 1 + 40 * 3, 10000);
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(5000));
    // The RSSI tool exits 0 when stopped, where lmq-rf exits 1.
    QCOMPARE(p.exitCode(), 0);
    out += p.readAllStandardOutput();
    QVERIFY(out.startsWith("time_ms,freq_mhz,rssi_dbm\n"));
    QVERIFY(out.endsWith('\n')); // whole rows only
    // The data rows after the header come in multiples of 40.
    QCOMPARE((out.count('\n') - 1) % 40, 0);
    // The board stops collecting after the tool exits; QTRY gives it time to get there.
    QTRY_VERIFY(!board.isCollecting());
}

// Bytes the RF test board cannot take as a command (the RSSI viewer's
// commands sent to the wrong port, a command cut short) cost at most the
// command they hit: after a pause the board answers again.
void TestRfCliProgram::wrongBytesCostOneCommand_data() {
    QTest::addColumn<QString>("what");
    QTest::newRow("RSSI viewer commands") << "rssi";
    QTest::newRow("command cut short") << "cut";
}

void TestRfCliProgram::wrongBytesCostOneCommand() {
    QFETCH(QString, what);
    RfTestBoardSerial board;
    QVERIFY(board.open());
    if (what == "rssi") {
        QProcess rssi;
        rssi.start(LMQ_RSSI_EXE, {"collect", "--port", board.portName(), "--channels", "1-3", "--dwell", "2",
                                  "--scans", "1"});
        QVERIFY(rssi.waitForFinished(30000));
        QCOMPARE(rssi.exitCode(), 1);
        const QByteArray err = rssi.readAllStandardError();
        QVERIFY2(err.contains("no RSSI frames: is this the RSSI viewer board?"), err.constData());
    } else {
        // A reset command announcing 255 parameter bytes that never come.
        const int fd = ::open(QFile::encodeName(board.slavePath()).constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "\x01\x03\x0c\xff\x01", 5), ssize_t(5));
        QTest::qWait(50);
        ::close(fd);
    }
    // Three resync gaps give the board time to drop the bytes it could not take.
    QTest::qWait(3 * RfTestBoardSerial::kResyncGapMs);
    const Run carrier = runRf({"carrier", "--port", board.portName(), "--channel", "5", "--time", "0.1"});
    QVERIFY2(carrier.code == 0, qPrintable(carrier.out + carrier.err));
    QVERIFY(carrier.out.contains("test=carrier"));
}

void TestRfCliProgram::rssiJsonUntilStopped() {
    RssiBoardSim board(7);
    QVERIFY(board.start());
    QProcess p;
    p.start(LMQ_RSSI_EXE, {"collect", "--port", board.portName(), "--channels", "3-5", "--json"});
    QVERIFY(p.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 3, 10000);
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(5000));
    QCOMPARE(p.exitCode(), 0);
    out += p.readAllStandardOutput();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    QVERIFY(lines.size() >= 4);
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QJsonObject scan = QJsonDocument::fromJson(lines[i]).object();
        QCOMPARE(scan["schema"].toInt(), 1);
        // Scans are numbered from 1.
        QCOMPARE(scan["scan"].toInt(), i + 1);
        QVERIFY(qAbs(scan["time_ms"].toDouble() - QDateTime::currentMSecsSinceEpoch()) < 60000);
        const QJsonArray channels = scan["channels"].toArray();
        QCOMPARE(channels.size(), 3);
        for (int c = 0; c < 3; ++c) {
            const QJsonObject ch = channels[c].toObject();
            QCOMPARE(ch["channel"].toInt(), 3 + c);
            // Channels 3, 4 and 5 are 2408, 2410 and 2412 MHz.
            QCOMPARE(ch["freq_mhz"].toInt(), 2408 + 2 * c);
            // A missing reading comes out as null.
            QVERIFY(ch["rssi_dbm"].isNull() || ch["rssi_dbm"].toInt() < 0);
        }
    }
    const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
    QCOMPARE(last["schema"].toInt(), 1);
    QCOMPARE(last["result"].toString(), QString("stopped"));
    // The stop record counts every scan printed before it.
    QCOMPARE(last["scans"].toInt(), lines.size() - 1);
}

QTEST_GUILESS_MAIN(TestRfCliProgram)
#include "test_rf_cli_program.moc"
