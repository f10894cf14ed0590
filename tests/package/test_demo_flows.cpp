// The real main window against lmq-demo-boards running as its own process:
// what a newcomer does first with scripts/run.
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_signal_collection/rf_signal_collection_face.h"
#include "rf_test/rf_test_dlg.h"
#include "serial_port/serial_port_ctrl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

bool selectByText(QComboBox* box, const QString& part) {
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).contains(part)) {
            box->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

} // namespace

class TestDemoFlows : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tmp;
    QString port_dir;
    QProcess demo;
    std::unique_ptr<MainDlg> main_dlg;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void rfTestOverSerial();
    void rssiChartMoves();
    void boardsCleanUpOnSigterm();
};

void TestDemoFlows::initTestCase() {
    port_dir = tmp.path() + QStringLiteral("/ports");
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(LMQ_DEMO_BOARDS),
               {QStringLiteral("--no-hid"), QStringLiteral("--dir"), port_dir});
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += demo.readAllStandardOutput()).contains("Demo boards running"), 15000);
    SerialPortFind::setVirtualPortDir(port_dir);
    guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
    gol.language->setModel(LGM_EN);
    main_dlg = std::make_unique<MainDlg>();
    main_dlg->resize(1400, 900);
    main_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_dlg.get()));
}

void TestDemoFlows::cleanupTestCase() {
    main_dlg.reset();
    guiShutdown();
    if (demo.state() != QProcess::NotRunning) {
        demo.kill();
        demo.waitForFinished(5000);
    }
}

void TestDemoFlows::rfTestOverSerial() {
    RfTestDlg* rf = main_dlg->rf_test_face;
    QVERIFY(rf);
    // The panel starts its links with the window's deferred start-up.
    QTRY_VERIFY_WITH_TIMEOUT(
        (rf->findPortView(), selectByText(rf->portNumCbx, QStringLiteral("RF test board (simulated)"))),
        5000);
    rf->portOpenCtrlBt->click();
    QTRY_VERIFY(rf->isSerialOpen());
    rf->rfTxPackNumLEdit->setText(QStringLiteral("100"));
    Q_EMIT rf->rfTxPackNumLEdit->editingFinished();
    rf->rfTxStartBt->click();
    QTRY_VERIFY_WITH_TIMEOUT(!rf->isTxRunning(), 10000);
    rf->flushLogs();
    const QString log = rf->rfTestLogPTE->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("Packet Count: 100")), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("No reply")));
    rf->portOpenCtrlBt->click();
    QTRY_VERIFY(!rf->isSerialOpen());
}

void TestDemoFlows::rssiChartMoves() {
    RfSignalCollectionDlg* rssi = main_dlg->rf_signal_collection_face;
    QVERIFY(rssi);
    main_dlg->findChild<QTabWidget*>()->setCurrentIndex(1);
    const auto& ui = rssi->form();
    QTRY_VERIFY_WITH_TIMEOUT(selectByText(ui.portNumCBox, QStringLiteral("RSSI viewer board (simulated)")),
                             5000);
    ui.portCtrlButton->click();
    QTRY_VERIFY(rssi->isPortOpen());
    ui.collectionCtrlButton->click();
    QTRY_VERIFY(rssi->isCollecting());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const auto h = rssi->barHeights();
            return std::any_of(h.cur.begin(), h.cur.end(), [](auto v) { return v > 0; });
        }(),
        5000);
    ui.collectionCtrlButton->click();
    QTRY_VERIFY(!rssi->isCollecting());
    ui.portCtrlButton->click();
    QTRY_VERIFY(!rssi->isPortOpen());
}

void TestDemoFlows::boardsCleanUpOnSigterm() {
    ::kill(pid_t(demo.processId()), SIGTERM);
    QVERIFY(demo.waitForFinished(10000));
    QCOMPARE(demo.exitCode(), 0);
    QCOMPARE(QDir(port_dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
}

QTEST_MAIN(TestDemoFlows)
#include "test_demo_flows.moc"
