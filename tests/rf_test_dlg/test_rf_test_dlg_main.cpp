// The RF test tab inside the real main window: its status line and message
// boxes reach the window, and a language change renames the tab's texts.
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "rf_test/rf_test_dlg.h"
#include "rf_test_board/rf_test_board_serial.h"
#include "serial_port/serial_port_ctrl.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

class TestRfTestDlgMain : public QObject {
    Q_OBJECT
private:
    // Holds the virtual serial port the test publishes; it is removed with the test object.
    QTemporaryDir port_dir;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(port_dir.isValid());
        // Runs before any board opens, so that the board's published name lands in this temporary
        // folder.
        SerialPortFind::setVirtualPortDir(port_dir.path());
    }

    void statusAndMessagesThroughMainWindow() {
        guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
        gol.language->setModel(LGM_EN);
        RfTestBoardSerial board;
        QVERIFY(board.open(QStringLiteral("rfboard")));
        // Set before MainDlg is built, so the RF tab starts out pointing at the board's port.
        gol.face_cfg->setStrCfgValue(QStringLiteral("RF_SERIAL_PORT"), board.portName());
        {
            // The inner scope destroys the window before guiShutdown runs at the end.
            MainDlg window;
            QStringList boxes;
            // The runner stands in for showing the box: it records "title|text|informative" and
            // answers Ok at once, so no modal box blocks the test.
            window.setMessageBoxRunner([&](QMessageBox* box) {
                boxes << box->windowTitle() + "|" + box->text() + "|" + box->informativeText();
                return static_cast<int>(QMessageBox::Ok);
            });
            window.show();
            // Waits up to 3000 ms for the window's start-up to finish before the tab is inspected.
            QTRY_VERIFY_WITH_TIMEOUT(window.startupDone(), 3000);
            RfTestDlg* panel = window.rf_test_face;
            // The window's start duty ran the panel's start-up.
            QVERIFY(panel->findChild<QWidget*>(QStringLiteral("rfSplitter")));
            QTRY_VERIFY(window.ui.statusLabel->text().contains(QStringLiteral("Device not connected!")));
            // The not-connected status must also carry its colour code, not only its text.
            QVERIFY(window.ui.statusLabel->text().contains(QStringLiteral("#c80000")));

            // The first click opens the port; the status line then moves to "Ready!".
            panel->portOpenCtrlBt->click();
            QVERIFY(panel->isSerialOpen());
            QTRY_VERIFY(window.ui.statusLabel->text().contains(QStringLiteral("Ready!")));

            // A language change through the window renames the tab's texts,
            // keeping the state they show.
            gol.language->setModel(LGM_CN);
            // The port is still open, so the open/close button must show its close text in the new
            // language.
            window.reflashView();
            QCOMPARE(panel->portOpenCtrlBt->text(), gol.language->getStr(PORT_CLOSE_STR));
            QCOMPARE(panel->rfTxStartBt->text(), gol.language->getStr(START_TEST_STR));
            QCOMPARE(panel->rfLogTabWidget->tabText(0), gol.language->getStr(RF_LOG_VIEW_STR));
            gol.language->setModel(LGM_EN);
            window.reflashView();
            QCOMPARE(panel->portOpenCtrlBt->text(), QStringLiteral("Close"));

            panel->portOpenCtrlBt->click();
            // Closing the board removes the port, so the next click tries to open a port that no
            // longer exists.
            board.close();
            panel->portOpenCtrlBt->click(); // the port is gone: a critical box
            // QTRY_COMPARE is used because the box may arrive after the click returns.
            QTRY_COMPARE(boxes.size(), 1);
            QVERIFY(boxes.first().startsWith(QStringLiteral("Open|") + panel->state().serial_port +
                                             QStringLiteral("|Failed to open the serial port.")));
        }
        guiShutdown();
    }
};

QTEST_MAIN(TestRfTestDlgMain)
#include "test_rf_test_dlg_main.moc"
