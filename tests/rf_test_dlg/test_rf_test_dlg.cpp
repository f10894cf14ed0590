// The RF test tab driven as a user drives it, against the simulated RF test
// board on a pseudo-terminal and through the simulated USB HID backend.
#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "rf_test/rf_carrier_test.h"
#include "rf_test/rf_rx_test.h"
#include "rf_test/rf_sweep_page.h"
#include "rf_test/rf_test_dlg.h"
#include "rf_test/rf_test_dlg_log.h"
#include "rf_test/rf_tx_test.h"
#include "rf_test_board/rf_test_board_hid.h"
#include "rf_test_board/rf_test_board_serial.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/serial_port_ctrl.h"
#include "splitter/splitter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QtTest>

namespace {
// A whole packet compared byte for byte by countPackets; the tests count how often it reached the
// board to tell whether a stop sent it or not.
const QByteArray kLeEnd = QByteArray::fromHex("011f2000");
// Counted the same way: three counted runs give three of it, and a carrier start followed by a
// stop gives two.
const QByteArray kReset = QByteArray::fromHex("01030c00");

// Puts every RF test key back to its default.
void resetRfConfig() {
    // The defaults come from a newly made FaceConfig, not from the shared one in gol, which
    // earlier tests have changed.
    FaceConfig defaults(QStringLiteral("unused.temp"));
    QString text;
    QTextStream out(&text);
    // String keys first, then int keys, into one text, with the same flag passed to both savers.
    defaults.saveRfFaceStrConfigToFile(out, false);
    defaults.saveRfFaceIntConfigToFile(out, false);
    // QTextStream buffers its output, so the flush must come before the text is read or the loaded
    // text could be cut short.
    out.flush();
    // Loading goes only into CfgArea::RfTest, so every test starts from the same RF values
    // whatever the previous test stored.
    gol.face_cfg->loadTabConfigText(text, CfgArea::RfTest);
}

// Counts exact whole-packet matches only; a packet with extra or fewer bytes is not counted. Three
// counted runs that each send kReset give 3.
int countPackets(const QList<QByteArray>& packets, const QByteArray& packet) {
    return static_cast<int>(std::count(packets.begin(), packets.end(), packet));
}

// opcode_hex is four hex digits. Each packet's bytes 1 and 2, the pair after its first byte, are
// compared with them, so the lead byte and any later bytes are ignored: "3420" matches 01 34 20 04
// 13 25 00 01.
bool hasOpcode(const QList<QByteArray>& packets, const char* opcode_hex) {
    const QByteArray opcode = QByteArray::fromHex(opcode_hex);
    return std::any_of(packets.begin(), packets.end(),
                       [&](const QByteArray& p) { return p.mid(1, 2) == opcode; });
}
} // namespace

// Each slot builds its own panel through makePanel. init gives every test default RF keys and a
// fresh simulated HID board. cleanup destroys the panel before the boards and the backend, so the
// panel never outlives the links it was given.
class TestRfTestDlg : public QObject {
    Q_OBJECT
private:
    // Handed to SerialPortFind as the virtual port directory in initTestCase, and kept as a member
    // so it is not removed before the last test ends.
    QTemporaryDir port_dir;
    // Serial board; stays null in tests that call makePanel(false), so sent() may be used only
    // after a board was made.
    std::unique_ptr<RfTestBoardSerial> board;
    // Shared with the panel through setUsbBackend; rebuilt in init with hid_board as its only
    // device.
    std::shared_ptr<SimHidBackend> hid_backend;
    // Kept here so tests can make it silent, start unrequested reports, read its written reports
    // or remove it from the backend.
    std::shared_ptr<RfTestBoardHid> hid_board;
    std::unique_ptr<RfTestDlg> dlg;

    // A fresh panel on a fresh board; the board is the only listed port.
    // The machine's own ports are listed too, so the board is chosen by name
    // unless select_board is false.
    RfTestDlg* makePanel(bool with_board = true, bool select_board = true) {
        // Without a board, the member keeps the null left by cleanup.
        if (with_board) {
            board = std::make_unique<RfTestBoardSerial>();
            // The board opens before the panel is built, so its port already exists when the panel
            // lists ports. A failure aborts the whole run, because no later check would mean
            // anything without the board.
            if (!board->open(QStringLiteral("rfboard")))
                qFatal("cannot open the simulated board");
            // Storing the board's port name before the panel exists makes the panel start on that
            // port. Otherwise the default stays stored, and startupDefaults checks how the first
            // listed port replaces it.
            if (select_board)
                gol.face_cfg->setStrCfgValue(QStringLiteral("RF_SERIAL_PORT"), board->portName());
        }
        // Assigning the new panel destroys the one from any earlier call.
        dlg = std::make_unique<RfTestDlg>();
        dlg->open_log_after_save = false;
        // Set before initFaceView, so the first USB listing already sees the simulated device;
        // startupDefaults expects exactly one entry.
        dlg->setUsbBackend(hid_backend);
        dlg->resize(900, 600);
        // Shown before initFaceView; widgets made after the show appear only on a later event
        // pass, as screenshots waits for.
        dlg->show();
        dlg->initFaceView();
        return dlg.get();
    }
    // Checks both sides, so a test fails at once if the port was already open or if the click did
    // not open it. QVERIFY returns only from this helper, so the caller goes on after a failure.
    void openPort() {
        QVERIFY(!dlg->isSerialOpen());
        dlg->portOpenCtrlBt->click();
        QVERIFY(dlg->isSerialOpen());
    }
    // setText alone emits no editingFinished. The panel checks and stores numbers on that signal,
    // so the fallback values in numberEdits appear only after the emit.
    void setEdit(QLineEdit* edit, const QString& text) {
        edit->setText(text);
        Q_EMIT edit->editingFinished();
    }
    // Log entries are batched, as logBatchingMatchesAppendHtml shows, so they are flushed first;
    // otherwise the text would lag behind what the runner already logged.
    QString messageLog() {
        dlg->flushLogs();
        return dlg->rfTestLogPTE->toPlainText();
    }
    // Everything the simulated serial board has received so far, in order of arrival.
    QList<QByteArray> sent() { return board->board().receivedPackets(); }

private Q_SLOTS:
    // Runs once: the GUI globals and English texts are set up before any panel exists, and the
    // virtual port directory is set before any board opens.
    void initTestCase() {
        guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
        gol.language->setModel(LGM_EN);
        QVERIFY(port_dir.isValid());
        SerialPortFind::setVirtualPortDir(port_dir.path());
    }
    // Runs before every test. The RF keys go back to their defaults, so one test's stored choices
    // cannot reach the next, and a fresh HID board is attached, since some tests remove it or make
    // it go silent.
    void init() {
        resetRfConfig();
        hid_backend = std::make_shared<SimHidBackend>();
        hid_board = std::make_shared<RfTestBoardHid>();
        hid_backend->addDevice(hid_board);
    }
    // The panel goes first, then the boards and the backend. English is restored because
    // logFileFormat and screenshots switch to Chinese.
    void cleanup() {
        dlg.reset();
        board.reset();
        hid_board.reset();
        hid_backend.reset();
        gol.language->setModel(LGM_EN);
    }
    // Shuts the GUI down once, after the last test.
    void cleanupTestCase() { guiShutdown(); }

    // Start-up with no settings file: the form, the custom widgets and the
    // first-start choices.
    void startupDefaults() {
        // No board port is stored, so the panel has to choose a port by itself from what it lists.
        makePanel(true, false);
        QCOMPARE(dlg->conSettingTabWidget->currentIndex(), 0);
        QCOMPARE(dlg->rfTestModeTab->currentIndex(), 0);
        QCOMPARE(dlg->rfLogTabWidget->currentIndex(), 1);
        // The port box and the USB device box are found by object name and must have been replaced
        // by MyQComboBox.
        QVERIFY(qobject_cast<MyQComboBox*>(dlg->findChild<QComboBox*>(QStringLiteral("portNumCbx"))));
        QVERIFY(qobject_cast<MyQComboBox*>(dlg->findChild<QComboBox*>(QStringLiteral("usbDevCBox"))));
        // These six boxes become the filtering ExtendedComboBox that typedGarbageLeavesChoices
        // types into; the box name is the failure message.
        for (const char* name :
             {"rfTxChCbx", "rfTxDataLenCbx", "rfTxPowCbx", "rfRxChCbx", "rfCarrierChCbx", "rfCarrierPowCbx"})
            QVERIFY2(qobject_cast<ExtendedComboBox*>(dlg->findChild<QComboBox*>(QLatin1String(name))), name);
        for (const char* name : {"rfTxPayloadCbx", "rfTxPhyCbx", "rfRxPhyCbx", "rfRxModuIdxCbx"})
            QVERIFY2(qobject_cast<MyQComboBox*>(dlg->findChild<QComboBox*>(QLatin1String(name))), name);
        auto* splitter = dlg->findChild<Splitter*>();
        QVERIFY(splitter);
        QCOMPARE(splitter->handleWidth(), 10);
        // The left column scrolls inside the splitter's first pane.
        QCOMPARE(splitter->widget(0), dlg->rfLeftScrollArea);
        QCOMPARE(dlg->rfLeftScrollArea->widget(), dlg->rfLeftWidget);
        // Every replaced box is tall enough to be seen, also on pages that
        // were hidden when it was replaced.
        for (QComboBox* box : dlg->findChildren<QComboBox*>())
            QVERIFY2(box->maximumHeight() > 10, qPrintable(box->objectName()));

        // "COM1" is not listed: the first port becomes the stored one.
        const QStringList ports = dlg->listedPortDevices();
        QVERIFY(ports.contains(board->portName()));
        // One entry per listed device, with index 0 chosen and written back both to the panel
        // state and to RF_SERIAL_PORT.
        QCOMPARE(dlg->portNumCbx->count(), ports.size());
        QCOMPARE(dlg->portNumCbx->currentIndex(), 0);
        QCOMPARE(dlg->state().serial_port, ports.first());
        QCOMPARE(gol.face_cfg->strCfg(QStringLiteral("RF_SERIAL_PORT")), ports.first());
        QCOMPARE(dlg->portRateCbx->currentText(), QStringLiteral("115200"));
        QCOMPARE(dlg->portCkBitCbx->currentText(), QStringLiteral("NONE"));
        QCOMPARE(dlg->portDataBitCbx->currentText(), QStringLiteral("8"));
        QCOMPARE(dlg->portStopBitCbx->currentText(), QStringLiteral("1"));
        // Shown as upper-case hex; configSave stores the same IDs in decimal, 046D as 1133 and
        // C077 as 49271.
        QCOMPARE(dlg->usbVidLineEdit->text(), QStringLiteral("046D"));
        QCOMPARE(dlg->usbPidLineEdit->text(), QStringLiteral("C077"));
        QCOMPARE(dlg->usbFilterLineEdit->text(), QStringLiteral("&MI_02"));
        // The one entry is the simulated board that init added.
        QCOMPARE(dlg->usbDevCBox->count(), 1);
        // 2402 MHz is RF_TX_CH_IDX 0. Each index adds 2 MHz: index 19 gives 2440 MHz in
        // continuousTxTest, index 39 gives 2480 MHz in configRoundTrip, and the carrier default,
        // index 1, gives 2404 MHz.
        QCOMPARE(dlg->rfTxChCbx->currentText(), QStringLiteral("2402 MHz"));
        // The index equals the byte count: the default index 37 shows 37 Bytes, and index 0 gives
        // a data length of 0 in countedShortTestPasses.
        QCOMPARE(dlg->rfTxDataLenCbx->currentText(), QStringLiteral("37 Bytes"));
        QCOMPARE(dlg->rfTxPowCbx->currentText(), QStringLiteral("-45 dBm"));
        QCOMPARE(dlg->rfCarrierChCbx->currentText(), QStringLiteral("2404 MHz"));
        QCOMPARE(dlg->rfTxPackNumLEdit->text(), QStringLiteral("1000"));
        QCOMPARE(dlg->rfTxContLEdit->text(), QStringLiteral("1"));
        QVERIFY(dlg->rfRdRssiCkBox->isChecked());
        QVERIFY(dlg->rfRxMegViewCkBox->isChecked());

        // Code 2 goes with this text and with the lost-connection text in boardLostDuringTest; an
        // open port gives code 1 with Ready!.
        QCOMPARE(dlg->statusCode(), 2);
        QCOMPARE(dlg->statusText(), QStringLiteral("Device not connected!"));
        QCOMPARE(dlg->portOpenCtrlBt->text(), QStringLiteral("Open"));
        QCOMPARE(dlg->usbOpenCtrlBt->text(), QStringLiteral("Open USB"));
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Start"));
        // Green for Start; a continuous run turns it red with Stop, and a counted run turns it
        // orange.
        QCOMPARE(dlg->rfTxStartBt->styleSheet(), QStringLiteral("color: rgb(0,200,0);"));
        QCOMPARE(dlg->rfTxPknExpLabel->font().pointSize(), 9);
        QCOMPARE(dlg->rfTxStartBt->font().pointSize(), 14);
        QCOMPARE(dlg->labelPortRate->text(), QStringLiteral("       Baud:"));
        // As a tab page the panel ignores Escape, which would hide a dialog.
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(dlg->isVisible());
        // Switching the mode tab stores RF_TEST_FACE at once, without any save.
        dlg->rfTestModeTab->setCurrentIndex(2);
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_TEST_FACE")), 2);
        // A second start duty changes nothing.
        dlg->initFaceView();
        // An unchanged count shows the second call did not add the ports again.
        QCOMPARE(dlg->portNumCbx->count(), ports.size());
    }

    // The Sweep page's results view and board lists come when the page first
    // shows, and showing it needs no wider column than the tab has.
    void sweepResultsWhenFirstShown() {
        // No serial board: the Sweep page builds its view without any link.
        makePanel(false);
        RfSweepPage* page = dlg->sweepPage();
        // Before the page is first shown there is neither a results view nor any board link.
        QVERIFY(!page->resultsView() && page->links().isEmpty());
        QCOMPARE(page->start_bt->text(), gol.language->getStr(RF_SWEEP_START_STR));
        // The width is taken before the page first shows, so any widening caused by its new
        // widgets would show after fitLeftColumn.
        const int column = dlg->rfLeftScrollArea->minimumWidth();
        dlg->rfTestModeTab->setCurrentIndex(RfTestDlg::kSweepPageIndex);
        // While Sweep is current, the results view replaces the log tabs; going back to page 0
        // swaps them again.
        QVERIFY(!page->resultsView()->isHidden());
        QVERIFY(dlg->rfLogTabWidget->isHidden());
        QCOMPARE(page->save_csv_bt->text(), gol.language->getStr(RF_SWEEP_SAVE_CSV_STR));
        dlg->fitLeftColumn();
        QCOMPARE(dlg->rfLeftScrollArea->minimumWidth(), column);
        dlg->rfTestModeTab->setCurrentIndex(0);
        QVERIFY(page->resultsView()->isHidden());
        QVERIFY(!dlg->rfLogTabWidget->isHidden());
    }

    // Text that is no entry, typed into a filtering box and confirmed with
    // Enter, adds no entry and leaves the stored choices as they were.
    void typedGarbageLeavesChoices() {
        makePanel();
        // Writes all int RF keys to one text, so the whole stored state before and after the
        // typing can be compared in a single check.
        const auto ints = [] {
            QString text;
            QTextStream out(&text);
            gol.face_cfg->saveRfFaceIntConfigToFile(out, false);
            out.flush();
            return text;
        };
        const QString before = ints();
        for (QComboBox* box : {dlg->rfTxChCbx, dlg->rfTxDataLenCbx, dlg->rfTxPowCbx, dlg->rfRxChCbx,
                               dlg->rfCarrierChCbx, dlg->rfCarrierPowCbx}) {
            const int count = box->count();
            const int index = box->currentIndex();
            // Focus first, so the key clicks reach the box's edit and its completer; selectAll
            // makes "zzz" replace the shown text instead of being added to it.
            box->setFocus();
            box->lineEdit()->selectAll();
            QTest::keyClicks(box, QStringLiteral("zzz"));
            // Enter as the completer passes it on: to the edit.
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            // No new item and the old index, with the edit's text put back to that item's label.
            QCOMPARE(box->count(), count);
            QCOMPARE(box->currentIndex(), index);
            QCOMPARE(box->currentText(), box->itemText(index));
        }
        // No int key changed, including the six index keys of the boxes typed into.
        QCOMPARE(ints(), before);
    }

    // A stored parity reaches the link without the box being touched, and the
    // port's parameter boxes are locked while it is open.
    void storedSerialParametersAndLock() {
        // Stored before the panel exists, so parity index 2 has to reach the serial control during
        // start-up, with no signal from the box.
        gol.face_cfg->setIntCfgValue(QStringLiteral("RF_SERIAL_PARITY"), 2);
        makePanel();
        // Index 2 shows as EVEN; configRoundTrip loads index 1 the same way.
        QCOMPARE(dlg->serialCtrl()->getParityIndex(), 2);
        QCOMPARE(dlg->portCkBitCbx->currentText(), QStringLiteral("EVEN"));
        // Changing a box reaches the link and the stored key at once.
        dlg->portStopBitCbx->setCurrentIndex(2);
        QCOMPARE(dlg->serialCtrl()->getStopBitsIndex(), 2);
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_SERIAL_STOP_BITS")), 2);
        openPort();
        // All five parameter boxes are disabled while the port is open.
        for (QComboBox* box :
             std::initializer_list<QComboBox*>{dlg->portNumCbx, dlg->portRateCbx, dlg->portCkBitCbx,
                                               dlg->portDataBitCbx, dlg->portStopBitCbx})
            QVERIFY(!box->isEnabled());
        QCOMPARE(dlg->statusCode(), 1);
        QCOMPARE(dlg->statusText(), QStringLiteral("Ready!"));
        QCOMPARE(dlg->portOpenCtrlBt->text(), QStringLiteral("Close"));
        // Closing unlocks the boxes and puts the status back.
        dlg->portOpenCtrlBt->click();
        QVERIFY(dlg->portRateCbx->isEnabled());
        QCOMPARE(dlg->statusText(), QStringLiteral("Device not connected!"));
    }

    void baudRate() {
        // 250000 is shown on the box's last entry, the custom one chosen later in this test, and
        // no item is added for it.
        gol.face_cfg->setIntCfgValue(QStringLiteral("RF_SERIAL_BAUD"), 250000);
        makePanel();
        QLineEdit* edit = dlg->portRateCbx->lineEdit();
        QCOMPARE(dlg->portRateCbx->currentText(), QStringLiteral("250000"));
        QCOMPARE(dlg->portRateCbx->currentIndex(), SerialPortCtrl::port_baud_items.size() - 1);
        QCOMPARE(dlg->serialCtrl()->getPortRate(), 250000);
        // Entered rates (as pasted): out of range or not a number puts the
        // current rate back.
        const struct {
            const char* typed;
            const char* shown;
            int rate;
        } rows[] = {{"1000001", "250000", 250000},
                    {"0", "250000", 250000},
                    {"9x", "250000", 250000},
                    {"500000", "500000", 500000},
                    {"1000000", "1000000", 1000000}};
        // Rows run in order, so a refused row shows the rate left by the row before it: the three
        // bad rows fall back to the stored 250000.
        for (const auto& row : rows) {
            edit->clear();
            // insert, unlike setText, passes the result through the edit's input check, as a paste
            // does.
            edit->insert(QLatin1String(row.typed));
            QCOMPARE(edit->text(), QLatin1String(row.shown));
            QCOMPARE(dlg->serialCtrl()->getPortRate(), row.rate);
            QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_SERIAL_BAUD")), row.rate);
        }
        // Typed key by key, each text is tested: the letter goes again.
        edit->clear();
        // Three keystrokes, "1", "2" and "a". The low rate 12 is still taken, so the lower bound
        // lies between 0 and 12.
        QTest::keyClicks(edit, QStringLiteral("12a"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
        QCOMPARE(dlg->serialCtrl()->getPortRate(), 12);
        // Choosing a listed rate, then "Customize", which empties the field.
        const int idx = dlg->portRateCbx->findText(QStringLiteral("9600"));
        dlg->portRateCbx->setCurrentIndex(idx);
        Q_EMIT dlg->portRateCbx->activated(idx);
        QCOMPARE(dlg->serialCtrl()->getPortRate(), 9600);
        // The last entry is the custom one.
        const int custom = dlg->portRateCbx->count() - 1;
        dlg->portRateCbx->setCurrentIndex(custom);
        Q_EMIT dlg->portRateCbx->activated(custom);
        QCOMPARE(edit->text(), QString());
        // Emptying the field leaves the last rate, 9600, on the link.
        QCOMPARE(dlg->serialCtrl()->getPortRate(), 9600);
        // No item was added for 12 or for any other typed rate.
        QCOMPARE(dlg->portRateCbx->count(), SerialPortCtrl::port_baud_items.size());
    }

    void vidPidEdits() {
        makePanel(false);
        QLineEdit* vid = dlg->usbVidLineEdit;
        // An empty VID stores 0.
        vid->clear();
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_USB_VID")), 0);
        // G is not a hex digit and is dropped; "12" is stored as hex, 0x12, which is 18.
        QTest::keyClicks(vid, QStringLiteral("12G"));
        QCOMPARE(vid->text(), QStringLiteral("12"));
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_USB_VID")), 0x12);
        // At most four hex digits are taken: "abc" after "12" gives 12ab, and the c is refused.
        QTest::keyClicks(vid, QStringLiteral("abc"));
        QCOMPARE(vid->text(), QStringLiteral("12ab"));
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_USB_VID")), 0x12ab);
        // Upper case is applied only when editing ends.
        Q_EMIT vid->editingFinished();
        QCOMPARE(vid->text(), QStringLiteral("12AB"));
        // Back to the board's VID: the device is listed again at once.
        vid->setText(QStringLiteral("046D"));
        QCOMPARE(dlg->usbDevCBox->count(), 1);
        QCOMPARE(dlg->state().usb_device, hidDeviceName(hid_board->info()));
        // An invalid text is replaced by the stored value when editing ends.
        {
            // The blocker keeps "ZZ" from reaching the panel when the text changes, so only the
            // restore on editingFinished is checked.
            const QSignalBlocker blocker(dlg->usbPidLineEdit);
            dlg->usbPidLineEdit->setText(QStringLiteral("ZZ"));
        }
        Q_EMIT dlg->usbPidLineEdit->editingFinished();
        // C077 is the stored PID, untouched by the blocked change.
        QCOMPARE(dlg->usbPidLineEdit->text(), QStringLiteral("C077"));
        // A filter no device path contains empties the device list.
        dlg->usbFilterLineEdit->setText(QStringLiteral("&MI_05"));
        QCOMPARE(gol.face_cfg->strCfg(QStringLiteral("RF_USB_FILTER")), QStringLiteral("&MI_05"));
        QCOMPARE(dlg->usbDevCBox->count(), 0);
    }

    void connectionModeRefusedWhileOpen() {
        makePanel();
        openPort();
        // Switching to the USB page while the serial port is open is turned back to page 0 and not
        // stored.
        dlg->conSettingTabWidget->setCurrentIndex(1);
        QCOMPARE(dlg->conSettingTabWidget->currentIndex(), 0);
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_CON_FACE")), 0);
        // Once the port is closed, the same switch is kept and stored.
        dlg->portOpenCtrlBt->click();
        dlg->conSettingTabWidget->setCurrentIndex(1);
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_CON_FACE")), 1);
    }

    void serialOpenFailure() {
        makePanel();
        board->close(); // unplugged after it was listed
        // Errors reach the user through message_requested, with the title, the port and the text
        // as arguments, so no dialog box has to be closed here.
        QSignalSpy messages(dlg.get(), &RfTestDlg::message_requested);
        dlg->portOpenCtrlBt->click();
        QVERIFY(!dlg->isSerialOpen());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Open"));
        QCOMPARE(messages.at(0).at(1).toString(), dlg->state().serial_port);
        QVERIFY(
            messages.at(0).at(2).toString().startsWith(QStringLiteral("Failed to open the serial port.")));
        QCOMPARE(dlg->portOpenCtrlBt->text(), QStringLiteral("Open"));
        QVERIFY(!dlg->rfTxStartBt->isEnabled());
    }

    void continuousTxTest() {
        makePanel();
        // 0 packets means a continuous run: the repeat-count edit is disabled, and a click gives
        // Stop instead of a counted run.
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("0"));
        QVERIFY(!dlg->rfTxContLEdit->isEnabled());
        // Index 19 is 2440 MHz, which the log is checked for below.
        dlg->rfTxChCbx->setCurrentIndex(19);
        openPort();
        dlg->rfTxStartBt->click();
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Stop"));
        QCOMPARE(dlg->rfTxStartBt->styleSheet(), QStringLiteral("color: rgb(200,0,0);"));
        QVERIFY(!dlg->rfTxChCbx->isEnabled());
        // The three waits in turn: the transmitter command reached the board, the start sequence
        // finished, and four Success! replies were logged.
        QTRY_VERIFY_WITH_TIMEOUT(hasOpcode(sent(), "3420"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->txTest()->isStartRunning(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(messageLog().count(QStringLiteral("Success!")) == 4, 5000);
        // The packet is checked byte for byte; the transfer log shows the same bytes after "->:".
        QVERIFY(sent().contains(QByteArray::fromHex("0134200413250001")));
        // The test is still running after the start sequence: a continuous run ends only on the
        // Stop click.
        QVERIFY(dlg->isTxRunning());
        dlg->rfTxStartBt->click();
        // The stop sends kLeEnd exactly once.
        QCOMPARE(countPackets(sent(), kLeEnd), 1);
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Start"));
        QVERIFY(dlg->rfTxChCbx->isEnabled());
        const QString log = messageLog();
        QVERIFY(log.contains(QStringLiteral("[LE Transmitter Test Command]")));
        QVERIFY(log.contains(QStringLiteral("Frequency: 2440 MHz")));
        QVERIFY(log.contains(QStringLiteral("[LE Test End Command]")));
        dlg->flushLogs();
        QVERIFY(dlg->rfTranLogPTE->toPlainText().contains(QStringLiteral("->: 01 34 20 04 13 25 00 01")));
    }

    void countedTxTestThreeTimes() {
        makePanel();
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("5"));
        setEdit(dlg->rfTxContLEdit, QStringLiteral("3"));
        // rf_tx_t_cont takes the count as soon as editing finishes.
        QCOMPARE(dlg->rf_tx_t_cont.load(), 3);
        openPort();
        // The runner emits from its own thread: count on this thread
        // (queued), never from the runner into a spy read here.
        QObject receiver;
        int ended = 0;
        connect(
            dlg.get(), &RfTestDlg::rf_tx_test_overed, &receiver, [&ended] { ++ended; }, Qt::QueuedConnection);
        dlg->rfTxStartBt->click();
        // A counted run shows its own running label in orange, and a second click does not stop
        // it.
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Runing ..."));
        QCOMPARE(dlg->rfTxStartBt->styleSheet(), QStringLiteral("color: rgb(255,100,0);"));
        dlg->rfTxStartBt->click(); // does nothing while counted
        QVERIFY(dlg->isTxRunning());
        // Three runs of five packets must finish within 10 s; the button going back to Start marks
        // the end.
        QTRY_COMPARE_WITH_TIMEOUT(dlg->rfTxStartBt->text(), QStringLiteral("Start"), 10000);
        // rf_tx_test_overed arrives once for all three runs, not once per run.
        QTRY_COMPARE_WITH_TIMEOUT(ended, 1, 1000);
        // Each run begins with kReset, giving 3. No kLeEnd is sent, because counted runs wait for
        // the board's end report instead.
        QCOMPARE(countPackets(sent(), kReset), 3);
        QCOMPARE(countPackets(sent(), kLeEnd), 0);
        const QString log = messageLog();
        QCOMPARE(log.count(QStringLiteral("[Wait LE Test End]")), 3);
        QCOMPARE(log.count(QStringLiteral("Packet Count: 5")), 3);
        QVERIFY(!log.contains(QStringLiteral("failed")));
    }

    // 100 zero-byte packets on LE 1M take 62.5 ms on the board (one packet
    // per 625 us), far longer than five air times: the tab reports a pass.
    void countedShortTestPasses() {
        makePanel();
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("100"));
        // Both indexes are 0, for the shortest packets, so the run is as short as the comment
        // above works out.
        dlg->rfTxDataLenCbx->setCurrentIndex(0);
        dlg->rfTxPhyCbx->setCurrentIndex(0);
        QCOMPARE(dlg->txTest()->le_tx_v2.getDataLen(), 0);
        openPort();
        dlg->rfTxStartBt->click();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->rfTxStartBt->text(), QStringLiteral("Start"), 10000);
        const QString log = messageLog();
        QCOMPARE(log.count(QStringLiteral("[Wait LE Test End]")), 1);
        // One wait and five Success! lines: a single counted run with no missed reply.
        QCOMPARE(log.count(QStringLiteral("Success!")), 5);
        QVERIFY(!log.contains(QStringLiteral("No reply")));
    }

    // The transfer log's packets, saved as a btsnoop capture: each run starts
    // it afresh with the log, and the reader decodes every packet.
    void transferLogAsBtsnoop() {
        makePanel();
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("5"));
        openPort();
        // Two counted runs of five packets; the capture below holds only the second, since each
        // run starts the capture afresh.
        for (int run = 0; run < 2; ++run) {
            dlg->rfTxStartBt->click();
            QTRY_COMPARE_WITH_TIMEOUT(dlg->rfTxStartBt->text(), QStringLiteral("Start"), 10000);
        }
        dlg->flushLogs();
        const QString tran = dlg->rfTranLogPTE->toPlainText();
        const QList<HciCaptureRecord> records = dlg->hciCapture().records();
        // Four commands, four replies and the board's own end report.
        QCOMPARE(records.size(), 9);
        // Four "->:" lines, one per sent command, against nine records that also hold the replies
        // and the end report.
        QCOMPARE(tran.count(QStringLiteral("->:")), 4);
        // The capture begins with the sent kReset bytes (hex case makes no difference) and ends
        // with a received report.
        QCOMPARE(records.first().packet, QByteArray::fromHex("01030C00"));
        QVERIFY(!records.first().received);
        QCOMPARE(records.last().packet, QByteArray::fromHex("040E06011F20000000"));
        QVERIFY(records.last().received);
        QTemporaryDir dir;
        // A name without a suffix gets .btsnoop, and the returned path is where the file was
        // written.
        const QString written = dlg->writeBtsnoopFile(dir.filePath(QStringLiteral("run")));
        QCOMPARE(written, dir.filePath(QStringLiteral("run.btsnoop")));
        // tshark must be found on the PATH. Its summary lists one line per packet, so 4 HCI_CMD
        // and 5 HCI_EVT match the nine records.
        QProcess tshark;
        tshark.start(QStringLiteral("tshark"), {QStringLiteral("-r"), written});
        QVERIFY(tshark.waitForFinished(60000));
        QCOMPARE(tshark.exitCode(), 0);
        const QString text = QString::fromUtf8(tshark.readAllStandardOutput());
        QCOMPARE(text.count(QStringLiteral("HCI_CMD")), 4);
        QCOMPARE(text.count(QStringLiteral("HCI_EVT")), 5);
        QVERIFY(text.contains(QStringLiteral("Sent LE Transmitter Test [v2]")));
        QVERIFY(text.contains(QStringLiteral("Rcvd Command Complete (LE Test End)")));
        // Opening the link again empties the logs and the capture.
        dlg->portOpenCtrlBt->click();
        dlg->portOpenCtrlBt->click();
        QCOMPARE(dlg->hciCapture().size(), 0);
        // A directory that does not exist makes the write fail with an empty path.
        QVERIFY(dlg->writeBtsnoopFile(dir.filePath(QStringLiteral("missing/run.btsnoop"))).isEmpty());
    }

    void rxTestWithReadCount() {
        makePanel();
        openPort();
        // Before a receiver test runs, the read-count button and the RSSI box are disabled.
        QVERIFY(!dlg->rfRxReadRxCntBt->isEnabled());
        QVERIFY(!dlg->rfRdRssiCkBox->isEnabled());
        // The board's RSSI setting is changed before the start; the read below then expects RSSI
        // OUT: -60.00 dBm.
        board->board().setRssiDefaultEvery(0);
        dlg->rfRxStartBt->click();
        QCOMPARE(dlg->rfRxStartBt->text(), QStringLiteral("Stop"));
        QVERIFY(dlg->rfRxReadRxCntBt->isEnabled());
        QVERIFY(!dlg->rfRxChCbx->isEnabled());
        // Waits for the receiver command to reach the board, then 100 ms more, so the read comes
        // while the test is running.
        QTRY_VERIFY_WITH_TIMEOUT(hasOpcode(sent(), "3320"), 5000);
        QTest::qWait(100);
        dlg->rfRxReadRxCntBt->click();
        QTRY_VERIFY_WITH_TIMEOUT(messageLog().contains(QStringLiteral("RSSI OUT: -60.00 dBm")), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->rxTest()->isReadCountRunning(), 5000);
        QVERIFY(messageLog().contains(QStringLiteral("Rx Count: ")));
        QVERIFY(dlg->isRxRunning());
        dlg->rfRxStartBt->click();
        QCOMPARE(dlg->rfRxStartBt->text(), QStringLiteral("Start"));
        // Two kLeEnd after the read and the stop, where a continuous transmitter stop sends one.
        QCOMPARE(countPackets(sent(), kLeEnd), 2);
        QVERIFY(!dlg->rfRxReadRxCntBt->isEnabled());
    }

    void carrierTest() {
        makePanel();
        openPort();
        // Index 5 is chosen; the packet waited for below ends in 05, while the USB test's report
        // with the default index 1 ends in 01.
        dlg->rfCarrierChCbx->setCurrentIndex(5);
        dlg->rfCarrierStartBt->click();
        QCOMPARE(dlg->rfCarrierStartBt->text(), QStringLiteral("Stop"));
        QVERIFY(!dlg->rfCarrierChCbx->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(sent().contains(QByteArray::fromHex("01cbff0105")), 5000);
        // Mode Tone shows the simulated board carried out the command.
        QTRY_COMPARE_WITH_TIMEOUT(board->board().mode(), RfTestBoard::Mode::Tone, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->carrierTest()->isStartRunning(), 5000);
        dlg->rfCarrierStartBt->click();
        QCOMPARE(dlg->rfCarrierStartBt->text(), QStringLiteral("Start"));
        // Two kReset after one start and one stop, with the board back in Idle.
        QCOMPARE(countPackets(sent(), kReset), 2);
        QCOMPARE(board->board().mode(), RfTestBoard::Mode::Idle);
        QVERIFY(messageLog().contains(QStringLiteral("[Carrier Command]")));
    }

    // Closing the port ends the counted test at once, without LE Test End.
    void closePortDuringCountedTest() {
        makePanel();
        // 65535, the largest accepted count, keeps the board busy long enough for the close to
        // fall into the wait.
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("65535"));
        openPort();
        dlg->rfTxStartBt->click();
        QTRY_VERIFY_WITH_TIMEOUT(messageLog().contains(QStringLiteral("[Wait LE Test End]")), 5000);
        // Closing ends the run at once: the button resets without waiting for the runner, and the
        // edits unlock.
        dlg->portOpenCtrlBt->click();
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Start"));
        QVERIFY(!dlg->isTxRunning());
        QVERIFY(!dlg->rfTxStartBt->isEnabled());
        QVERIFY(dlg->rfTxPackNumLEdit->isEnabled());
        // Reopened at once: the cut-off runner thread must not reach the new
        // link, nor end a new test.
        const int before = sent().size();
        openPort();
        // 300 ms gives the old runner time to send, if it still could.
        QTest::qWait(300);
        QCOMPARE(sent().size(), before);
        QCOMPARE(countPackets(sent(), kLeEnd), 0);
        // A new test on the reopened link starts at once.
        dlg->rfCarrierStartBt->click();
        QTRY_VERIFY_WITH_TIMEOUT(hasOpcode(sent(), "cbff"), 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->carrierTest()->isStartRunning(), 2000);
        dlg->rfCarrierStartBt->click();
        // No "No reply" entry in the log, so the new start got every reply.
        QVERIFY(!messageLog().contains(QStringLiteral("No reply")));
    }

    // The board disappears during a running test.
    void boardLostDuringTest() {
        makePanel();
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("0"));
        openPort();
        dlg->rfTxStartBt->click();
        // Waits until the continuous run is past its start sequence, so the loss hits a running
        // test.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->txTest()->isStartRunning() && hasOpcode(sent(), "3420"), 5000);
        const QString port = board->portName();
        // close() stands for unplugging; the panel must notice within 5 s with no action from the
        // test.
        board->close();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isSerialOpen(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(dlg->statusText(), QStringLiteral("Device lost connection!"), 5000);
        QCOMPARE(dlg->statusCode(), 2);
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Start"));
        QVERIFY(!dlg->rfTxStartBt->isEnabled());
        QCOMPARE(dlg->portOpenCtrlBt->text(), QStringLiteral("Open"));
        QVERIFY(dlg->portNumCbx->isEnabled());
        QVERIFY(!dlg->listedPortDevices().contains(port)); // listed again: the port is gone
        // No kLeEnd: the panel does not try to stop the test on a link that is gone.
        QCOMPARE(countPackets(sent(), kLeEnd), 0);
    }

    // The same loss during a counted test's wait for the end report.
    void boardLostDuringCountedTest() {
        makePanel();
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("65535"));
        openPort();
        dlg->rfTxStartBt->click();
        // This time the loss falls into the wait for the end report, not a continuous run.
        QTRY_VERIFY_WITH_TIMEOUT(messageLog().contains(QStringLiteral("[Wait LE Test End]")), 5000);
        board->close();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->statusText(), QStringLiteral("Device lost connection!"), 5000);
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Start"));
    }

    void usbIdentityAndTest() {
        makePanel(false);
        // The USB page has to be current before the USB open button is used.
        dlg->conSettingTabWidget->setCurrentIndex(1);
        dlg->usbOpenCtrlBt->click();
        QVERIFY(dlg->isUsbOpen());
        // The identity is read during the open and shown as hex; each MAC byte is followed by a
        // space, including the last.
        QCOMPARE(dlg->devVersionText(), QStringLiteral("01 02 0003 00000004"));
        QCOMPARE(dlg->devMacText(), QStringLiteral("11 22 33 44 55 66 "));
        QCOMPARE(dlg->devPairMacText(), QStringLiteral("AA BB CC DD EE FF "));
        const QString label = dlg->devVersionLabel->text();
        QVERIFY(
            label.contains(QStringLiteral("Version: <font color=#0000ff size=3>01 02 0003 00000004</font>")));
        QVERIFY(label.contains(QStringLiteral("<br>MAC Addr: <font color=#ff6400 size=3>")));
        QVERIFY(label.contains(QStringLiteral("<br>Pair MAC Addr: <font color=#6400ff size=3>")));
        QCOMPARE(dlg->usbOpenCtrlBt->text(), QStringLiteral("Close USB"));
        QVERIFY(!dlg->usbVidLineEdit->isEnabled());
        // An open USB link enables the tests as an open serial port does.
        QVERIFY(dlg->rfCarrierStartBt->isEnabled());
        QCOMPARE(dlg->statusText(), QStringLiteral("Ready!"));

        // A carrier test through the HID tunnel.
        dlg->rfCarrierStartBt->click();
        QTRY_COMPARE_WITH_TIMEOUT(hid_board->board().mode(), RfTestBoard::Mode::Tone, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->carrierTest()->isStartRunning(), 5000);
        dlg->rfCarrierStartBt->click();
        QCOMPARE(hid_board->board().mode(), RfTestBoard::Mode::Idle);
        QVERIFY(!messageLog().contains(QStringLiteral("No reply")));
        // Reports written to the device; one must begin with the carrier command's bytes.
        const QList<QByteArray> reports = hid_board->writtenReports();
        QVERIFY(std::any_of(reports.begin(), reports.end(), [](const QByteArray& r) {
            return r.startsWith(QByteArray::fromHex("0a3001cbff0101"));
        }));

        dlg->usbOpenCtrlBt->click();
        QVERIFY(!dlg->isUsbOpen());
        QVERIFY(dlg->usbVidLineEdit->isEnabled());
        // The identity stays shown after the close.
        QCOMPARE(dlg->devMacText(), QStringLiteral("11 22 33 44 55 66 "));
    }

    void usbIdentityNoReply_data() {
        // command is the identity request the board ignores; step is the line the error message
        // must end with.
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("step");
        // One row per identity read: the version, MAC and pair MAC each fail with their own line.
        QTest::newRow("version") << 0x00 << QStringLiteral("Failed to read the device version number!");
        QTest::newRow("mac") << 0x35 << QStringLiteral("Failed to read device MAC address!");
        QTest::newRow("pair mac") << 0x36 << QStringLiteral("Failed to read device pair MAC address!");
    }
    void usbIdentityNoReply() {
        QFETCH(int, command);
        QFETCH(QString, step);
        // Set before the panel exists, so the open itself meets the silence.
        hid_board->setIdentityNoReply(command);
        makePanel(false);
        dlg->conSettingTabWidget->setCurrentIndex(1);
        QSignalSpy messages(dlg.get(), &RfTestDlg::message_requested);
        dlg->usbOpenCtrlBt->click();
        QVERIFY(!dlg->isUsbOpen());
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.at(0).at(0).toString(), QStringLiteral("Open USB"));
        // The fixed first line plus the failing step, joined by a newline.
        QCOMPARE(messages.at(0).at(2).toString(),
                 QStringLiteral("The USB device is occupied or does not exist.\n") + step);
        QCOMPARE(dlg->usbOpenCtrlBt->text(), QStringLiteral("Open USB"));
        QVERIFY(!dlg->rfTxStartBt->isEnabled());
        // The device was closed again: it opens at the next try.
        hid_board->setIdentityNoReply(-1);
        dlg->usbOpenCtrlBt->click();
        QVERIFY(dlg->isUsbOpen());
    }

    // A board that sends a report of its own every 2 ms never leaves the
    // input queue empty: the stop still returns within 3 s, the test ends
    // on the device and the window goes on painting.
    void usbStopWhileBoardStreams_data() {
        // Selects whether the reports begin before the start click or only once the board is in
        // Tx.
        QTest::addColumn<bool>("from_start");
        QTest::newRow("streams from the start") << true;
        QTest::newRow("streams once the test runs") << false;
    }
    void usbStopWhileBoardStreams() {
        QFETCH(bool, from_start);
        makePanel(false);
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("0"));
        dlg->conSettingTabWidget->setCurrentIndex(1);
        dlg->usbOpenCtrlBt->click();
        QVERIFY(dlg->isUsbOpen());
        if (from_start)
            hid_board->setUnrequestedEvery(2);
        dlg->rfTxStartBt->click();
        QTRY_COMPARE_WITH_TIMEOUT(hid_board->board().mode(), RfTestBoard::Mode::Tx, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->txTest()->isStartRunning(), 5000);
        if (!from_start)
            hid_board->setUnrequestedEvery(2);
        // More than 20 unrequested reports show the stream is running before the stop.
        QTRY_VERIFY(hid_board->unrequestedSent() > 20);

        // The timer repaints the panel every 10 ms and counts its ticks; after the stop at least
        // five more must arrive within 1 s, showing the event loop kept running.
        int ticks = 0;
        QTimer painter;
        connect(&painter, &QTimer::timeout, [&] {
            ++ticks;
            dlg->repaint();
        });
        painter.start(10);
        QElapsedTimer clock;
        clock.start();
        dlg->rfTxStartBt->click();
        // Measured around the click alone, which returns only once the stop is done.
        const qint64 stop_ms = clock.elapsed();
        QVERIFY2(stop_ms < 3000, qPrintable(QString::number(stop_ms)));
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Start"));
        QCOMPARE(hid_board->board().mode(), RfTestBoard::Mode::Idle);
        const int before = ticks;
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= before + 5, 1000);
        // The stream is switched off before the log is read.
        hid_board->setUnrequestedEvery(0);
        QVERIFY(!messageLog().contains(QStringLiteral("No reply")));
    }

    // A USB device has no loss detection: a stop and a new start fail with
    // "Send failed!" in the log and the buttons return to "Start".
    void usbDeviceGoneDuringTest() {
        makePanel(false);
        setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("0"));
        dlg->conSettingTabWidget->setCurrentIndex(1);
        dlg->usbOpenCtrlBt->click();
        QVERIFY(dlg->isUsbOpen());
        dlg->rfTxStartBt->click();
        QTRY_COMPARE_WITH_TIMEOUT(hid_board->board().mode(), RfTestBoard::Mode::Tx, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->txTest()->isStartRunning(), 5000);
        // The device leaves the backend while the link is still open.
        hid_backend->removeDevice(hid_board);
        dlg->rfTxStartBt->click();
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Start"));
        QVERIFY(messageLog().contains(QStringLiteral("Send failed!")));
        // A new carrier start fails the same way, and its button returns to Start within 5 s.
        dlg->rfCarrierStartBt->click();
        QTRY_COMPARE_WITH_TIMEOUT(dlg->rfCarrierStartBt->text(), QStringLiteral("Start"), 5000);
        // The link stays open; only the user's close shuts it.
        QVERIFY(dlg->isUsbOpen());
        dlg->usbOpenCtrlBt->click();
        QVERIFY(!dlg->isUsbOpen());
    }

    void usbOpenFailure() {
        makePanel(false);
        // No device in the backend at all, unlike usbIdentityNoReply, where a device exists but
        // stays silent.
        hid_backend->removeDevice(hid_board);
        dlg->conSettingTabWidget->setCurrentIndex(1);
        QSignalSpy messages(dlg.get(), &RfTestDlg::message_requested);
        dlg->usbOpenCtrlBt->click();
        QVERIFY(!dlg->isUsbOpen());
        QCOMPARE(messages.count(), 1);
        // The fixed text, then why (nothing connected at all) and what to do.
        QCOMPARE(
            messages.at(0).at(2).toString(),
            QStringLiteral("The USB device is occupied or does not exist.\nNo USB HID device is connected. "
                           "Plug in the board and check the cable, then click the device box to list the "
                           "devices again."));
    }

    // The enabling rules over the states a user can reach.
    void enablingRules_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<int>("packets");
        // running names the test started by clicking; the empty string means none.
        QTest::addColumn<QString>("running"); // "", "tx", "rx", "carrier"
        QTest::addColumn<QString>("enabled"); // widgets that must be enabled
        // Names are separated by spaces and end with one, so the strings can be joined; split
        // drops the empty parts.
        const QString tx_edits =
            QStringLiteral("rfTxChCbx rfTxDataLenCbx rfTxPayloadCbx rfTxPhyCbx rfTxPowCbx "
                           "rfTxPackNumLEdit rfTxDevNoRxCkBox ");
        const QString rx_boxes = QStringLiteral("rfRxChCbx rfRxPhyCbx rfRxModuIdxCbx ");
        const QString carrier = QStringLiteral("rfCarrierChCbx rfCarrierPowCbx rfCarrierDevNoRptCkBox ");
        const QString starts = QStringLiteral("rfTxStartBt rfRxStartBt rfCarrierStartBt ");
        const QString always = QStringLiteral("rfRxMegViewCkBox ");
        // Closed: the settings can be edited, but no start button is enabled.
        QTest::newRow("closed") << false << 1000 << QString()
                                << tx_edits + "rfTxContLEdit " + rx_boxes + carrier + always;
        // 0 packets also disables rfTxContLEdit, since a continuous run has no repeat count.
        QTest::newRow("closed, packets 0")
            << false << 0 << QString() << tx_edits + rx_boxes + carrier + always;
        QTest::newRow("open idle") << true << 1000 << QString()
                                   << tx_edits + "rfTxContLEdit " + rx_boxes + carrier + starts + always;
        // A running tx test locks every tx edit, continuous or counted, while all three start
        // buttons stay enabled.
        QTest::newRow("tx continuous")
            << true << 0 << QStringLiteral("tx") << rx_boxes + carrier + starts + always;
        QTest::newRow("tx counted") << true << 65535 << QStringLiteral("tx")
                                    << rx_boxes + carrier + starts + always;
        // Only a running rx test enables the read-count button and the RSSI box.
        QTest::newRow("rx") << true << 1000 << QStringLiteral("rx")
                            << tx_edits + "rfTxContLEdit " + carrier + starts + always +
                                   "rfRxReadRxCntBt rfRdRssiCkBox";
        QTest::newRow("carrier") << true << 1000 << QStringLiteral("carrier")
                                 << tx_edits + "rfTxContLEdit " + rx_boxes + starts + always;
    }
    void enablingRules() {
        QFETCH(bool, open);
        QFETCH(int, packets);
        QFETCH(QString, running);
        QFETCH(QString, enabled);
        makePanel();
        setEdit(dlg->rfTxPackNumLEdit, QString::number(packets));
        if (open)
            openPort();
        // States are reached by clicking, as a user reaches them; nothing waits for the start
        // sequence to finish.
        if (running == QLatin1String("tx"))
            dlg->rfTxStartBt->click();
        else if (running == QLatin1String("rx"))
            dlg->rfRxStartBt->click();
        else if (running == QLatin1String("carrier"))
            dlg->rfCarrierStartBt->click();
        const QStringList want = enabled.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Every widget is checked both ways: enabled if the row names it, disabled otherwise.
        const QStringList all = {"rfTxChCbx",        "rfTxDataLenCbx",
                                 "rfTxPayloadCbx",   "rfTxPhyCbx",
                                 "rfTxPowCbx",       "rfTxPackNumLEdit",
                                 "rfTxDevNoRxCkBox", "rfTxContLEdit",
                                 "rfRxChCbx",        "rfRxPhyCbx",
                                 "rfRxModuIdxCbx",   "rfCarrierChCbx",
                                 "rfCarrierPowCbx",  "rfCarrierDevNoRptCkBox",
                                 "rfTxStartBt",      "rfRxStartBt",
                                 "rfCarrierStartBt", "rfRxMegViewCkBox",
                                 "rfRxReadRxCntBt",  "rfRdRssiCkBox"};
        for (const QString& name : all) {
            QWidget* w = dlg->findChild<QWidget*>(name);
            QVERIFY2(w, qPrintable(name));
            QVERIFY2(w->isEnabled() == want.contains(name), qPrintable(name));
        }
        // checkAllowOpen is true only with the port closed and no test running.
        QCOMPARE(dlg->checkAllowOpen(), !open && running.isEmpty());
    }

    void checkBoxes_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        // initially is the value after resetRfConfig; configSave lists these keys as 0, 0, 1 and
        // 1.
        QTest::addColumn<bool>("initially");
        QTest::newRow("tx no reply") << "rfTxDevNoRxCkBox"
                                     << "RF_TX_DEV_RPT_MD" << false;
        QTest::newRow("carrier no reply") << "rfCarrierDevNoRptCkBox"
                                          << "RF_TX_CARRIER_RPT_MD" << false;
        QTest::newRow("read rssi") << "rfRdRssiCkBox"
                                   << "RF_RX_RD_RSSI" << true;
        QTest::newRow("only read info") << "rfRxMegViewCkBox"
                                        << "RF_RX_LOG_VIEW_MODE" << true;
    }
    void checkBoxes() {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(bool, initially);
        makePanel(false);
        // Each box stores its key at once and sets its runner's flag.
        auto runnerFlag = [&] {
            if (box == QLatin1String("rfTxDevNoRxCkBox"))
                return dlg->txTest()->getDevNoReply();
            if (box == QLatin1String("rfCarrierDevNoRptCkBox"))
                return dlg->carrierTest()->getDevNoReply();
            if (box == QLatin1String("rfRdRssiCkBox"))
                return dlg->rxTest()->read_rssi_enable.load();
            return dlg->rxTest()->only_view_read_enable.load();
        };
        auto* check = dlg->findChild<QCheckBox*>(box);
        QVERIFY(check);
        QCOMPARE(check->isChecked(), initially);
        QCOMPARE(runnerFlag(), initially);
        // Enabled by hand: without a port some boxes start disabled, and click does nothing on a
        // disabled button.
        check->setEnabled(true);
        // Two clicks: the first flips the default and the second restores it, with the key and the
        // runner's flag following each.
        for (int i = 0; i < 2; ++i) {
            check->click();
            const bool now = i == 0 ? !initially : initially;
            QCOMPARE(check->isChecked(), now);
            QCOMPARE(gol.face_cfg->intCfg(key), now ? 1 : 0);
            QCOMPARE(runnerFlag(), now);
        }
    }

    void numberEdits_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Packets accept 0 to 65535; 70000, text and an empty edit all fall back to 1000. The
        // repeat count accepts positive numbers; 0 and -3 give 1.
        QTest::newRow("packets 70000") << "rfTxPackNumLEdit"
                                       << "70000"
                                       << "1000";
        QTest::newRow("packets text") << "rfTxPackNumLEdit"
                                      << "12a"
                                      << "1000";
        QTest::newRow("packets empty") << "rfTxPackNumLEdit"
                                       << ""
                                       << "1000";
        QTest::newRow("packets 65535") << "rfTxPackNumLEdit"
                                       << "65535"
                                       << "65535";
        QTest::newRow("times 0") << "rfTxContLEdit"
                                 << "0"
                                 << "1";
        QTest::newRow("times -3") << "rfTxContLEdit"
                                  << "-3"
                                  << "1";
        QTest::newRow("times 7") << "rfTxContLEdit"
                                 << "7"
                                 << "7";
    }
    // Each row checks that the edit, the stored key and the runner's copy agree.
    void numberEdits() {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        makePanel(false);
        auto* line = dlg->findChild<QLineEdit*>(edit);
        setEdit(line, typed);
        QCOMPARE(line->text(), shown);
        const bool packets = edit == QLatin1String("rfTxPackNumLEdit");
        QCOMPARE(QString::number(gol.face_cfg->intCfg(packets ? "RF_TX_PKN" : "RF_TX_TCONT")), shown);
        if (packets)
            QCOMPARE(QString::number(dlg->txTest()->tx_packet_count.getPacketCount()), shown);
        else
            QCOMPARE(QString::number(dlg->rf_tx_t_cont.load()), shown);
    }

    void configSave() {
        hid_backend->removeDevice(hid_board); // no USB device listed so far
        makePanel(false);
        // "COM1" stays stored only on a machine without serial ports.
        QVERIFY(dlg->listedPortDevices().isEmpty() || dlg->state().serial_port != QLatin1String("COM1"));
        // The temporary directory and the file in it are removed when the test returns.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rf.ini"));
        QVERIFY(dlg->saveToConfigFile(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        const QStringList lines = text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 28); // 27 lines, each ending with a line feed
        QCOMPARE(lines.last(), QString());
        // The order is fixed: the port, the two USB text keys, then the ints. The IDs are stored
        // in decimal (1133 is 0x046D), and RF_USB_DEVICE is empty because no device was listed.
        const QStringList expected = {"RF_SERIAL_PORT=" + dlg->state().serial_port,
                                      "RF_USB_FILTER=&MI_02",
                                      "RF_USB_DEVICE=",
                                      "RF_SERIAL_BAUD=115200",
                                      "RF_SERIAL_PARITY=0",
                                      "RF_SERIAL_DATA_BITS=3",
                                      "RF_SERIAL_STOP_BITS=0",
                                      "RF_CON_FACE=0",
                                      "RF_USB_VID=1133",
                                      "RF_USB_PID=49271",
                                      "RF_TEST_FACE=0",
                                      "RF_TX_CH_IDX=0",
                                      "RF_TX_DLEN_IDX=37",
                                      "RF_TX_PAYLOAD_IDX=0",
                                      "RF_TX_PHY_IDX=0",
                                      "RF_TX_POW_IDX=0",
                                      "RF_TX_PKN=1000",
                                      "RF_TX_TCONT=1",
                                      "RF_TX_DEV_RPT_MD=0",
                                      "RF_CARRIER_CH_IDX=1",
                                      "RF_CARRIER_POW_IDX=0",
                                      "RF_TX_CARRIER_RPT_MD=0",
                                      "RF_RX_CH_IDX=0",
                                      "RF_RX_PHY_IDX=0",
                                      "RF_RX_MODU_IDX=0",
                                      "RF_RX_RD_RSSI=1",
                                      "RF_RX_LOG_VIEW_MODE=1"};
        QCOMPARE(lines.mid(0, 27), expected);
        // A missing directory makes the save return false.
        QVERIFY(!dlg->saveToConfigFile(dir.filePath(QStringLiteral("missing/rf.ini"))));
    }

    void configLoad() {
        makePanel();
        QTemporaryDir dir;
        const QString other = dir.filePath(QStringLiteral("other.ini"));
        QFile f1(other);
        QVERIFY(f1.open(QIODevice::WriteOnly));
        // A file with no RF key is refused with -1, as is a file that does not exist.
        f1.write("SGCL_PORT=COM3\n");
        f1.close();
        QCOMPARE(dlg->openFromConfigFile(other), -1);
        QCOMPARE(dlg->openFromConfigFile(dir.filePath(QStringLiteral("none.ini"))), -1);

        const QString pkn0 = dir.filePath(QStringLiteral("pkn0.ini"));
        QFile f2(pkn0);
        QVERIFY(f2.open(QIODevice::WriteOnly));
        f2.write("RF_TX_PKN=0\n");
        f2.close();
        // A file holding only RF_TX_PKN=0 is accepted with 1 and applied at once: the repeat-count
        // edit is disabled, as for a typed 0.
        QCOMPARE(dlg->openFromConfigFile(pkn0), 1);
        QCOMPARE(dlg->rfTxPackNumLEdit->text(), QStringLiteral("0"));
        QVERIFY(!dlg->rfTxContLEdit->isEnabled());
        openPort();
        QCOMPARE(dlg->openFromConfigFile(pkn0), -1); // refused while the port is open
        dlg->rfTxStartBt->click();
        QCOMPARE(dlg->rfTxStartBt->text(), QStringLiteral("Stop"));
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->txTest()->isStartRunning() && hasOpcode(sent(), "3420"), 5000);
        // This packet is among those sent when a test starts with the loaded 0 packets.
        QVERIFY(sent().contains(QByteArray::fromHex("01d1ff0400000000")));
        dlg->rfTxStartBt->click();
        QCOMPARE(countPackets(sent(), kLeEnd), 1);
    }

    // A whole saved state comes back into every box, edit and the runners.
    void configRoundTrip() {
        makePanel();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("all.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Only some keys are given, in any order. VID 4660 is 0x1234 and shows as 1234; TX channel
        // 39 is 2480 MHz; power index 52 is 7 dBm; RF_TX_DLEN_IDX 999 lies outside its list.
        f.write("RF_SERIAL_BAUD=230400\nRF_SERIAL_PARITY=1\nRF_CON_FACE=1\nRF_USB_VID=4660\n"
                "RF_TEST_FACE=2\nRF_TX_CH_IDX=39\nRF_TX_POW_IDX=52\nRF_TX_PKN=77\nRF_TX_TCONT=4\n"
                "RF_TX_DEV_RPT_MD=1\nRF_CARRIER_CH_IDX=10\nRF_RX_PHY_IDX=2\nRF_RX_RD_RSSI=0\n"
                "RF_USB_FILTER=xyz\nRF_TX_DLEN_IDX=999\n");
        f.close();
        // 1 means the file was loaded.
        QCOMPARE(dlg->openFromConfigFile(path), 1);
        QCOMPARE(dlg->portRateCbx->currentText(), QStringLiteral("230400"));
        QCOMPARE(dlg->serialCtrl()->getPortRate(), 230400);
        QCOMPARE(dlg->portCkBitCbx->currentIndex(), 1);
        QCOMPARE(dlg->serialCtrl()->getParityIndex(), 1);
        QCOMPARE(dlg->conSettingTabWidget->currentIndex(), 1);
        QCOMPARE(dlg->usbVidLineEdit->text(), QStringLiteral("1234"));
        QCOMPARE(dlg->usbFilterLineEdit->text(), QStringLiteral("xyz"));
        QCOMPARE(dlg->rfTestModeTab->currentIndex(), 2);
        QCOMPARE(dlg->rfTxChCbx->currentText(), QStringLiteral("2480 MHz"));
        QCOMPARE(dlg->rfTxPowCbx->currentText(), QStringLiteral("7 dBm"));
        QCOMPARE(dlg->txTest()->tx_power.getPower(), 7);
        QCOMPARE(dlg->rfTxPackNumLEdit->text(), QStringLiteral("77"));
        QCOMPARE(dlg->rfTxContLEdit->text(), QStringLiteral("4"));
        QCOMPARE(dlg->rf_tx_t_cont.load(), 4);
        QVERIFY(dlg->rfTxDevNoRxCkBox->isChecked());
        QVERIFY(dlg->txTest()->getDevNoReply());
        QCOMPARE(dlg->rfCarrierChCbx->currentIndex(), 10);
        QCOMPARE(dlg->carrierTest()->carrier.getChannelValue(), 10);
        // Index 2 of the receiver's PHY box reaches the runner as value 3, so index and value
        // differ.
        QCOMPARE(dlg->rxTest()->le_rx_v2.getPhyVal(), 3);
        QVERIFY(!dlg->rfRdRssiCkBox->isChecked());
        QVERIFY(!dlg->rxTest()->read_rssi_enable.load());
        // An index outside its list falls back to the default.
        QCOMPARE(dlg->rfTxDataLenCbx->currentText(), QStringLiteral("37 Bytes"));
        QCOMPARE(gol.face_cfg->intCfg(QStringLiteral("RF_TX_DLEN_IDX")), 37);
    }

    void logFileFormat() {
        // Chinese texts, so the section headings come from the language table, not from English
        // strings.
        gol.language->setModel(LGM_CN);
        makePanel(false);
        dlg->setLogView(QStringLiteral("<font color=#0000ff>[Reset Command]</font><br>&gt;&gt;&gt; ok"), 1);
        dlg->setLogView(QStringLiteral("second"));
        dlg->setTranLogView(QStringLiteral("-&gt;: 01 03 0C 00"));
        QTemporaryDir dir;
        // 66 dashes above and below each heading. HTML becomes plain text, so &gt; turns into >
        // and <br> into a line break, and the last message entry runs into the next rule with no
        // newline.
        const QString rule = QString(66, QLatin1Char('-'));
        const QString expected = rule + "\n" + gol.language->getStr(RF_LOG_VIEW_STR) + "\n" + rule + "\n" +
                                 "[Reset Command]\n>>> ok\nsecond" + rule + "\n" +
                                 gol.language->getStr(RF_TRAN_LOG_VIEW_STR) + "\n" + rule +
                                 "\n->: 01 03 0C 00";
        const struct {
            const char* given;
            const char* written;
        } rows[] = {{"result.TXT", "result.TXT"}, {"result", "result.txt"}, {"a.log", "a.log.txt"}};
        for (const auto& row : rows) {
            const QString written = dlg->writeLogFile(dir.filePath(QLatin1String(row.given)));
            QCOMPARE(written, dir.filePath(QLatin1String(row.written)));
            QFile f(written);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(f.readAll()), expected);
        }
        // A directory that does not exist gives an empty path.
        QVERIFY(dlg->writeLogFile(dir.filePath(QStringLiteral("missing/x.txt"))).isEmpty());
    }

    // The save entry is offered only when the message log holds something.
    void logContextMenu() {
        makePanel(false);
        // Only the transfer log holds text, yet the menu's entry depends on the message log.
        dlg->setTranLogView(QStringLiteral("bytes"));
        QString seen;
        auto probe = [&] {
            // The timer fires while the menu is up, collects its action texts and closes it, so
            // the wait can end.
            QTimer::singleShot(50, [&] {
                if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (QAction* a : menu->actions())
                        seen += a->text();
                    menu->close();
                }
            });
            Q_EMIT dlg->rfTranLogPTE->customContextMenuRequested(QPoint(5, 5));
            QTest::qWait(100);
        };
        probe();
        // With an empty message log no entry is offered.
        QCOMPARE(seen, QString());
        dlg->setLogView(QStringLiteral("entry"));
        probe();
        QCOMPARE(seen, QStringLiteral("Save to file"));
    }

    // Batched entries read exactly as appendHtml would have made them.
    void logBatchingMatchesAppendHtml() {
        QPlainTextEdit direct;
        QPlainTextEdit batched;
        // The buffer writes into batched later, on its timer, while direct gets each entry at
        // once.
        RfLogBuffer buffer(&batched);
        // The entries cover timestamps, colours, escaped characters, a trailing <br> and an empty
        // string: the cases where batching could join or drop blocks.
        const QStringList entries = {
            QStringLiteral("<font color=#969696>[2026-01-01 10:00:00.000001]</font> <font "
                           "color=#0000ff>[Reset Command]</font>"),
            QStringLiteral("&gt;&gt;&gt; <font color=#00c800>Success!</font><br>"), QString(),
            QStringLiteral("<font color=#969696>[t]</font><font color=#ff7f00>-&gt;:</font> 01 03"),
            QStringLiteral("plain &amp; text")};
        for (const QString& e : entries) {
            direct.appendHtml(e);
            buffer.append(e);
        }
        // Nothing has been shown yet right after the appends.
        QCOMPARE(buffer.pendingCount(), entries.size());
        QTRY_COMPARE(buffer.pendingCount(), 0); // shown by the timer
        QCOMPARE(batched.toPlainText(), direct.toPlainText());
        QCOMPARE(batched.document()->toHtml(), direct.document()->toHtml());
        QCOMPARE(batched.blockCount(), direct.blockCount());
        // clear drops an entry that is still pending, before the timer shows it.
        buffer.append(QStringLiteral("x"));
        buffer.clear();
        QVERIFY(buffer.isEmpty());
        QCOMPARE(buffer.plainText(), QString());
    }

    // Renders the tab in both languages before and during a test; with
    // LMQ_SHOT_DIR set the pictures are kept there.
    void screenshots() {
        const QString dir = qEnvironmentVariable("LMQ_SHOT_DIR");
        // For each language: defaults reset, then a fresh panel and board.
        for (int lang : {LGM_CN, LGM_EN}) {
            gol.language->setModel(lang);
            resetRfConfig();
            makePanel();
            dlg->resize(1000, 640);
            const QString tag = lang == LGM_CN ? QStringLiteral("cn") : QStringLiteral("en");
            QTest::qWait(50); // widgets made after the panel was shown appear on the next pass
            QVERIFY(dlg->rfTxStartBt->isVisible());
            QImage before = dlg->grab().toImage();
            QVERIFY(!before.isNull());
            // 200 packets three times gives a counted run long enough to grab pictures during it.
            setEdit(dlg->rfTxPackNumLEdit, QStringLiteral("200"));
            setEdit(dlg->rfTxContLEdit, QStringLiteral("3"));
            openPort();
            dlg->rfTxStartBt->click();
            // At least two waits logged means the grabs fall in the middle of the run.
            QTRY_VERIFY_WITH_TIMEOUT(messageLog().count(QStringLiteral("[Wait LE Test End]")) >= 2, 8000);
            dlg->rfLogTabWidget->setCurrentIndex(0);
            QImage during_msg = dlg->grab().toImage();
            dlg->rfLogTabWidget->setCurrentIndex(1);
            dlg->flushLogs();
            QImage during_tran = dlg->grab().toImage();
            // The Start text comes from the language table, since the language changes between
            // passes.
            QTRY_COMPARE_WITH_TIMEOUT(dlg->rfTxStartBt->text(), gol.language->getStr(START_TEST_STR), 8000);
            dlg->rfTestModeTab->setCurrentIndex(1);
            dlg->rfRxStartBt->click();
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->rxTest()->isStartRunning() && hasOpcode(sent(), "3320"), 5000);
            dlg->rfRxReadRxCntBt->click();
            QTRY_VERIFY_WITH_TIMEOUT(messageLog().contains(QStringLiteral("RSSI OUT")), 5000);
            dlg->rfLogTabWidget->setCurrentIndex(0);
            dlg->flushLogs();
            QImage rx_page = dlg->grab().toImage();
            // Stops rx and closes the port before opening USB, which an open serial port would
            // block.
            dlg->rfRxStartBt->click();
            dlg->portOpenCtrlBt->click();
            dlg->conSettingTabWidget->setCurrentIndex(1);
            dlg->usbOpenCtrlBt->click();
            QVERIFY(dlg->isUsbOpen());
            QImage usb_page = dlg->grab().toImage();
            if (!dir.isEmpty()) {
                usb_page.save(dir + "/rf_test_" + tag + "_usb_page.png");
                before.save(dir + "/rf_test_" + tag + "_before.png");
                during_msg.save(dir + "/rf_test_" + tag + "_during_messages.png");
                during_tran.save(dir + "/rf_test_" + tag + "_during_transfer.png");
                rx_page.save(dir + "/rf_test_" + tag + "_rx_page.png");
            }
            // The old panel and board go before the next language builds its own pair.
            dlg.reset();
            board.reset();
        }
    }
};

// Creates a QApplication, which initTestCase needs, since it casts the instance to QApplication.
QTEST_MAIN(TestRfTestDlg)
#include "test_rf_test_dlg.moc"
