// lmq-sim-rf-board as a user runs it: it publishes a virtual serial port,
// answers on it, and on SIGTERM removes the port and exits cleanly.
#include "serial_port/serial_port_ctrl.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestRfBoardProgram : public QObject {
    Q_OBJECT

private slots:
    void publishesAnswersAndStops();
    void refusesBadArguments();
};

void TestRfBoardProgram::publishesAnswersAndStops() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess board;
    // The board publishes its port as a file named after --name inside --dir, so the path checked
    // below is the temporary dir joined with "board-a".
    board.start(LMQ_RF_BOARD_EXE, {"--name", "board-a", "--dir", dir.path(), "--rx-rate", "0"});
    QVERIFY(board.waitForStarted());
    // The first stdout line must arrive within 5 s and must contain the published path.
    QVERIFY(board.waitForReadyRead(5000));
    const QString port = dir.filePath("board-a");
    QVERIFY2(QString::fromLocal8Bit(board.readLine()).contains(port), "the published path is printed");

    // Points port lookup at the temporary dir so checkPortExist can see the virtual port; the
    // reset at the end keeps later tests from looking there.
    SerialPortFind::setVirtualPortDir(dir.path());
    QVERIFY(SerialPortFind::checkPortExist(port));
    SerialPortCtrl link;
    link.setPortNum(port);
    QVERIFY(link.open());
    QVERIFY(link.send(QByteArray::fromHex("01030C00")));
    // The read asks for exactly the expected reply length, 7 bytes here, with a 2 s time-out.
    SerialReadResult reply = link.read(7, 2.0);
    QVERIFY(reply.ok);
    QCOMPARE(reply.data, QByteArray::fromHex("040E0401030C00"));
    QVERIFY(link.send(QByteArray::fromHex("011F2000")));
    reply = link.read(9, 2.0);
    QCOMPARE(reply.data, QByteArray::fromHex("040E06011F20000000"));
    link.close();

    // The board must exit normally with code 0 and remove its port.
    board.terminate(); // SIGTERM
    QVERIFY(board.waitForFinished(5000));
    QCOMPARE(board.exitStatus(), QProcess::NormalExit);
    QCOMPARE(board.exitCode(), 0);
    // Both checks are needed because exists() follows links, so a dangling symlink left behind
    // would still report false.
    QVERIFY(!QFileInfo::exists(port) && !QFileInfo(port).isSymLink());
    SerialPortFind::setVirtualPortDir(QString());
}

void TestRfBoardProgram::refusesBadArguments() {
    QProcess board;
    // A non-numeric rate must end the program with code 2 and nothing on stdout; stderr must quote
    // the option and point to --help.
    board.start(LMQ_RF_BOARD_EXE, {"--rx-rate", "fast"});
    QVERIFY(board.waitForFinished(5000));
    QCOMPARE(board.exitCode(), 2);
    QVERIFY(board.readAllStandardOutput().isEmpty());
    const QByteArray err = board.readAllStandardError();
    QVERIFY2(err.contains("\"--rx-rate\"") && err.contains("see lmq-sim-rf-board --help"), err.constData());
}

QTEST_GUILESS_MAIN(TestRfBoardProgram)
#include "test_rf_runners_board_program.moc"
