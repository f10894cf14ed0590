// lmq-demo-boards run as its own process against private folders.
#include "serial_port/hid_bridge.h"
#include "serial_port/serial_port_ctrl.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

// The names the demo gives its simulated ports. The port list shows each one with " #Virtual
// serial port" added.
const QString kRf = QStringLiteral("RF test board (simulated)");
const QString kRssi = QStringLiteral("RSSI viewer board (simulated)");

// Output gathers in seen across polls, so a marker split over two reads is still found. Returns
// false on timeout, or once the process has ended without printing the text.
bool waitForOutput(QProcess& p, const QByteArray& text, QByteArray* seen, int timeout_ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeout_ms) {
        *seen += p.readAllStandardOutput();
        if (seen->contains(text))
            return true;
        if (p.state() == QProcess::NotRunning)
            return false;
        p.waitForReadyRead(100);
    }
    return false;
}

// Links left in the folder (the instance lock is not a port).
QStringList entries(const QString& dir) {
    // System is included so that sockets, device files and broken links still count as leftovers.
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestDemoBoards : public QObject {
    Q_OBJECT
private slots:
    void startListStop();
    void killedDemoLeavesNothingListed();

private:
    void start(QProcess& p, const QString& dir);
};

void TestDemoBoards::start(QProcess& p, const QString& dir) {
    // Merged channels put errors and the "Demo boards running" marker on the one stream read here.
    // The HID folder is the port folder with "-hid" appended.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(LMQ_DEMO_BOARDS),
            {QStringLiteral("--dir"), dir, QStringLiteral("--hid-dir"), dir + QStringLiteral("-hid")});
}

void TestDemoBoards::startListStop() {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/ports");
    QProcess demo;
    start(demo, dir);
    QByteArray out;
    QVERIFY2(waitForOutput(demo, "Demo boards running", &out), out.constData());

    // Port discovery looks at the demo's folder. It is reset to empty at the end, so other tests
    // see the default again.
    SerialPortFind::setVirtualPortDir(dir);
    const SerialPortList list = SerialPortFind::findPortList();
    QVERIFY(list.names.contains(kRf + QStringLiteral(" #Virtual serial port")));
    QVERIFY(list.names.contains(kRssi + QStringLiteral(" #Virtual serial port")));

    // The RF board answers HCI Reset with Command Complete.
    SerialPortCtrl link;
    link.setPortNum(dir + QLatin1Char('/') + kRf);
    QVERIFY(link.open());
    QVERIFY(link.send(QByteArray::fromHex("01030c00")));
    const QByteArray reply = link.read(7, 2.0).data;
    QCOMPARE(reply.left(2), QByteArray::fromHex("040e"));
    link.close();

    // A second demo for the same folder refuses to start.
    QProcess twin;
    start(twin, dir);
    QVERIFY(twin.waitForFinished(10000));
    QCOMPARE(twin.exitCode(), 1);
    // The refused twin exits with code 1 and names the pid of the demo already running.
    QVERIFY(twin.readAll().contains("already running (pid " + QByteArray::number(demo.processId()) + ")"));

    ::kill(pid_t(demo.processId()), SIGTERM);
    QVERIFY(demo.waitForFinished(10000));
    QCOMPARE(demo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(demo.exitCode(), 0);
    QCOMPARE(entries(dir), QStringList());
    QCOMPARE(entries(dir + QStringLiteral("-hid")), QStringList());
    SerialPortFind::setVirtualPortDir(QString());
}

void TestDemoBoards::killedDemoLeavesNothingListed() {
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/ports");
    QProcess demo;
    start(demo, dir);
    QByteArray out;
    QVERIFY2(waitForOutput(demo, "Demo boards running", &out), out.constData());
    demo.kill(); // SIGKILL: the boards get SIGTERM from the kernel
    QVERIFY(demo.waitForFinished(5000));
    SerialPortFind::setVirtualPortDir(dir);
    // Cleanup after the kill is not immediate, so the port list and the HID listing are polled for
    // up to 5 s until they are empty.
    QTRY_COMPARE_WITH_TIMEOUT(SerialPortFind::findPortList().names.filter(QStringLiteral("(simulated)")),
                              QStringList(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(hidBridgeBackend(dir + QStringLiteral("-hid"))->enumerate(0, 0).size(), 0,
                              5000);
    // And a new demo starts at once in the same folder.
    QProcess again;
    // A fresh start in the same folder must reach its marker, so nothing left behind by the killed
    // demo may block it.
    start(again, dir);
    out.clear();
    QVERIFY2(waitForOutput(again, "Demo boards running", &out), out.constData());
    ::kill(pid_t(again.processId()), SIGTERM);
    QVERIFY(again.waitForFinished(10000));
    QCOMPARE(again.exitCode(), 0);
    SerialPortFind::setVirtualPortDir(QString());
}

QTEST_GUILESS_MAIN(TestDemoBoards)
#include "test_demo_boards.moc"
