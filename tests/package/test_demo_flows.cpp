// The real main window against lmq-demo-boards running as its own process:
// what a newcomer does first with scripts/run.
#include "dfu/dfu_face_dlg.h"
#include "dfu/dfu_face_form.h"
#include "dfu_device/dfu_image_builder.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_signal_collection/rf_signal_collection_face.h"
#include "rf_test/rf_test_dlg.h"
#include "serial_port/hid_bridge.h"
#include "serial_port/serial_port_ctrl.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

// Selects the first item whose text contains part anywhere, not as a whole match. When nothing
// matches it returns false and leaves the box alone, so the QTRY loops below can keep polling
// until the simulated boards show up in the list.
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

// The slots run in declaration order and share one demo process and one main window.
// boardsCleanUpOnSigterm ends the demo process, so it has to stay last.
class TestDemoFlows : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tmp;
    QString port_dir;
    QString hid_dir;
    QProcess demo;
    std::unique_ptr<MainDlg> main_dlg;

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void rfTestOverSerial();
    void rfTestOverUsb();
    void rssiChartMoves();
    void dfuDownloadAndRestart();
    void boardsCleanUpOnSigterm();
};

// The demo process has to report "Demo boards running" before serial discovery and the HID bridge
// are pointed at its directories and before the window is built. Setting the current directory
// keeps any file the program writes to a relative path inside the temporary directory.
void TestDemoFlows::initTestCase() {
    port_dir = tmp.path() + QStringLiteral("/ports");
    hid_dir = tmp.path() + QStringLiteral("/hid");
    QDir::setCurrent(tmp.path());
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(QStringLiteral(LMQ_DEMO_BOARDS),
               {QStringLiteral("--dir"), port_dir, QStringLiteral("--hid-dir"), hid_dir});
    QByteArray out;
    // readAllStandardOutput returns only bytes not yet read, so out collects everything across
    // polls in case the banner arrives in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((out += demo.readAllStandardOutput()).contains("Demo boards running"), 15000);
    SerialPortFind::setVirtualPortDir(port_dir);
    HidBridge::setDir(hid_dir);
    guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
    gol.language->setModel(LGM_EN);
    main_dlg = std::make_unique<MainDlg>();
    main_dlg->resize(1400, 900);
    main_dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_dlg.get()));
}

// The window is destroyed before guiShutdown. The demo is killed only if it is still running,
// which it normally is not after boardsCleanUpOnSigterm.
void TestDemoFlows::cleanupTestCase() {
    main_dlg.reset();
    guiShutdown();
    if (demo.state() != QProcess::NotRunning) {
        demo.kill();
        demo.waitForFinished(5000);
    }
}

void TestDemoFlows::rfTestOverSerial() {
    // The QTRY below uses the comma operator so that each poll first rescans the ports with
    // findPortView and then tries to select the board, until the port appears or 5 s pass.
    RfTestDlg* rf = main_dlg->rf_test_face;
    QVERIFY(rf);
    // The panel starts its links with the window's deferred start-up.
    QTRY_VERIFY_WITH_TIMEOUT(
        (rf->findPortView(), selectByText(rf->portNumCbx, QStringLiteral("RF test board (simulated)"))),
        5000);
    rf->portOpenCtrlBt->click();
    QTRY_VERIFY(rf->isSerialOpen());
    rf->rfTxPackNumLEdit->setText(QStringLiteral("100"));
    // setText does not emit editingFinished, so the signal is sent by hand to make the panel take
    // the count of 100 before the run starts.
    Q_EMIT rf->rfTxPackNumLEdit->editingFinished();
    rf->rfTxStartBt->click();
    QTRY_VERIFY_WITH_TIMEOUT(!rf->isTxRunning(), 10000);
    // Pending log output is flushed first so that the text read next holds the whole run; the log
    // must report 100 packets and no missing reply.
    rf->flushLogs();
    const QString log = rf->rfTestLogPTE->toPlainText();
    QVERIFY2(log.contains(QStringLiteral("Packet Count: 100")), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("No reply")));
    rf->portOpenCtrlBt->click();
    QTRY_VERIFY(!rf->isSerialOpen());
}

void TestDemoFlows::rfTestOverUsb() {
    RfTestDlg* rf = main_dlg->rf_test_face;
    QStringList names;
    for (const HidDeviceInfo& d : systemHidBackend()->enumerate(0, 0))
        names << d.path + QLatin1Char(' ') + d.product + QStringLiteral(" if ") +
                     QString::number(d.interface_number);
    // The RF board and the DFU device are both expected as HID devices, so at least two are
    // needed; on failure the message lists each path, product and interface, plus the bridge
    // directory.
    QVERIFY2(names.size() >= 2, qPrintable(names.join(QLatin1Char('|')) + " dir " + HidBridge::dir()));
    // Switches the connection settings to tab 1 for the USB controls; the test sets tab 0 again at
    // its end.
    rf->conSettingTabWidget->setCurrentIndex(1);
    // The DFU device has the same default IDs; each is known by its name.
    QTRY_VERIFY_WITH_TIMEOUT(
        (rf->findUsbView(), selectByText(rf->usbDevCBox, QStringLiteral("RF test board (simulated)"))), 5000);
    rf->usbOpenCtrlBt->click();
    QTRY_VERIFY(rf->isUsbOpen());
    QVERIFY(!rf->devVersionText().isEmpty());
    rf->rfCarrierStartBt->click();
    QTRY_VERIFY_WITH_TIMEOUT(rf->isCarrierRunning(), 5000);
    // The carrier stays on for 300 ms before the second click stops it.
    QTest::qWait(300);
    rf->rfCarrierStartBt->click();
    QTRY_VERIFY_WITH_TIMEOUT(!rf->isCarrierRunning(), 5000);
    rf->flushLogs();
    QVERIFY2(!rf->rfTestLogPTE->toPlainText().contains(QStringLiteral("No reply")),
             qPrintable(rf->rfTestLogPTE->toPlainText()));
    rf->usbOpenCtrlBt->click();
    QTRY_VERIFY(!rf->isUsbOpen());
    rf->conSettingTabWidget->setCurrentIndex(0);
}

void TestDemoFlows::rssiChartMoves() {
    RfSignalCollectionDlg* rssi = main_dlg->rf_signal_collection_face;
    QVERIFY(rssi);
    // findChild returns the first QTabWidget it finds below the window; tab 1 is used here for the
    // RSSI panel and tab 3 in the DFU test.
    main_dlg->findChild<QTabWidget*>()->setCurrentIndex(1);
    const auto& ui = rssi->form();
    QTRY_VERIFY_WITH_TIMEOUT(selectByText(ui.portNumCBox, QStringLiteral("RSSI viewer board (simulated)")),
                             5000);
    ui.portCtrlButton->click();
    QTRY_VERIFY(rssi->isPortOpen());
    ui.collectionCtrlButton->click();
    QTRY_VERIFY(rssi->isCollecting());
    // Passes once any bar in the current set of heights is above zero, which shows that samples
    // from the simulated board reach the chart.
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

void TestDemoFlows::dfuDownloadAndRestart() {
    DfuFaceDlg* dfu = main_dlg->dfu_face;
    QVERIFY(dfu);
    main_dlg->findChild<QTabWidget*>()->setCurrentIndex(3);
    const auto& ui = dfu->form();
    QTRY_VERIFY_WITH_TIMEOUT(selectByText(ui.usbDeviceCBox, QStringLiteral("DFU device (simulated)")), 5000);
    // The 20000-byte image is written into the temporary directory, so it is removed together with
    // the other test files.
    const QString image_path = tmp.filePath(QStringLiteral("demo.bin"));
    QFile f(image_path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(buildDfuImageOfSize(20000));
    f.close();
    QVERIFY(dfu->loadProgramFileView(image_path, false));
    ui.startUpdateBt->click();
    // The download is done only when it has stopped and the version button is enabled again; on
    // failure the log text is printed.
    QTRY_VERIFY_WITH_TIMEOUT(!dfu->isDownloadRunning() && ui.getVersionBt->isEnabled(), 30000);
    const QString log = ui.plainTextEdit->toPlainText();
    QVERIFY2(ui.updateRetLabel->text() == QStringLiteral("Upgrade Success"), qPrintable(log));
}

// Stops the demo with SIGTERM rather than kill, then requires exit code 0 and empty port and HID
// directories, hidden entries included, so the boards remove what they created.
void TestDemoFlows::boardsCleanUpOnSigterm() {
    ::kill(pid_t(demo.processId()), SIGTERM);
    QVERIFY(demo.waitForFinished(10000));
    QCOMPARE(demo.exitCode(), 0);
    QCOMPARE(QDir(port_dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList());
    const QStringList left = QDir(hid_dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestDemoFlows)
#include "test_demo_flows.moc"
