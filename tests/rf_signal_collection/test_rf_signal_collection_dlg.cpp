// The RF signal collection tab driven as a user drives it, against the
// simulated RSSI viewer board on a pseudo-terminal.
#include "combox/extended_combobox.h"
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_signal_collection/rssi_chart_view.h"
#include "rf_signal_collection/rssi_waterfall_view.h"
#include "rf_test_board/rf_test_board_serial.h"
#include "rssi_board/rssi_board_sim.h"
#include "serial_port/serial_port_ctrl.h"
#include "test_util.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolBar>
#include <QtTest>
#include <qwt_plot.h>
#include <qwt_plot_panner.h>

namespace {
// Puts every key of the tab back to its default.
void resetSgclConfig() {
    // Writes the built-in defaults of a fresh FaceConfig for this tab as text, integer keys first
    // and string keys after. It then loads that text over the tab's area of the global config, so
    // each test starts from the same settings whatever earlier tests stored.
    FaceConfig defaults(QStringLiteral("unused.temp"));
    QString text;
    QTextStream out(&text);
    defaults.saveRfSingFaceIntConfigToFile(out, false);
    defaults.saveRfSingFaceStrConfigToFile(out, false);
    out.flush();
    gol.face_cfg->loadTabConfigText(text, CfgArea::RfSing);
}

int cfgInt(const char* key) {
    return gol.face_cfg->intCfg(QLatin1String(key));
}

int dbmIndex(int dbm) {
    // Position of a dBm value in the minimum and maximum RSSI boxes, whose index 0 is -110 dBm:
    // -20 dBm is index 90 and 0 dBm is index 110.
    return dbm + 110;
}
} // namespace

// init() gives each test a fresh simulated board, default settings and a new panel, and cleanup()
// destroys them, so no state carries from one test to the next except what the global config
// holds.
class TestRfSignalCollectionDlg : public QObject {
    Q_OBJECT
private:
    // Set in initTestCase as the directory SerialPortFind uses for virtual ports, for the whole
    // run.
    QTemporaryDir port_dir;
    // Holds the files the tests write: config files, chart images and CSV.
    QTemporaryDir files;
    std::unique_ptr<RssiBoardSim> board;
    std::unique_ptr<RfSignalCollectionDlg> dlg;

    // The panel is shown before initFaceView runs; the waterfall and pixel tests depend on it
    // being visible.
    void makePanel() {
        dlg = std::make_unique<RfSignalCollectionDlg>();
        dlg->resize(900, 600);
        dlg->show();
        dlg->initFaceView();
    }
    // Gives the tests the generated form, so they can click buttons and pick box entries as a user
    // would.
    const Ui_rfSignalCollection& ui() const { return dlg->form(); }
    // QVERIFY in a helper returns only from the helper; the failure is still recorded, but the
    // calling test goes on.
    void openPort() {
        QVERIFY(!dlg->isPortOpen());
        ui().portCtrlButton->click();
        QVERIFY(dlg->isPortOpen());
    }
    void startCollection() {
        ui().collectionCtrlButton->click();
        QVERIFY(dlg->isCollecting());
    }
    // One scan with the same dBm on all 40 channels, which fits the default range 0..39.
    QVector<int> fullScan(int v) const { return QVector<int>(40, v); }

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void openWhileBoardStreams();
    void reopenWhileBoardStillCollects();
    void openFailureKeepsPortClosed();
    void startAsksForPanelRange_data();
    void startAsksForPanelRange();
    void stopAndCloseStopCollection();
    void refusedStart_data();
    void refusedStart();
    void wrongBoardSaysSo_data();
    void wrongBoardSaysSo();
    void boardDisappearsDuringCollection();
    void slidingMaximumOfLastN();
    void heightsAndLabels();
    void displayRangeSnapsBack();
    void settingsRangeCorrections();
    void configFileRoundTrip();
    void configFileRefused();
    void typedRate_data();
    void typedRate();
    void typedGarbageLeavesChoices();
    void chartSavesDocuments();
    void chartNavigation();
    void textsFollowLanguage_data();
    void textsFollowLanguage();
    void waterfallColumnsUnderBars_data();
    void waterfallColumnsUnderBars();
    void waterfallFollowsScans();
    void scansSavedAsCsv();
};

void TestRfSignalCollectionDlg::initTestCase() {
    QVERIFY(port_dir.isValid());
    // Set before guiInit and before any panel lists its ports.
    SerialPortFind::setVirtualPortDir(port_dir.path());
    guiInit(qobject_cast<QApplication*>(QCoreApplication::instance()));
}

void TestRfSignalCollectionDlg::init() {
    // English first, because many checks compare English texts.
    gol.language->setModel(LGM_EN);
    resetSgclConfig();
    board = std::make_unique<RssiBoardSim>(7);
    QVERIFY(board->start(QStringLiteral("rssi")));
    // The machine may have ports of its own; the board is the stored choice.
    gol.face_cfg->setStrCfgValue(QStringLiteral("SGCL_PORT"), board->portName());
    makePanel();
    // The port list holds every port that discovery finds, and the panel has picked the stored
    // board port.
    QCOMPARE(dlg->form().portNumCBox->count(), SerialPortFind::findPortList().count);
    QCOMPARE(dlg->serialPort()->getPortNum(), board->portName());
}

void TestRfSignalCollectionDlg::cleanup() {
    // The panel is destroyed before the board it may still have open.
    dlg.reset();
    board.reset();
}

void TestRfSignalCollectionDlg::cleanupTestCase() {
    guiShutdown();
}

void TestRfSignalCollectionDlg::openWhileBoardStreams() {
    // A board left collecting by an earlier session: its reports queue up on
    // the line before the port is opened.
    board->startStreaming(0, 39);
    // Reports pile up unread, so the open must cope with a line that already carries data.
    QTRY_VERIFY(board->reportsSent() >= 5);
    openPort();
    // Opening sends at least one stop command, and the board stops streaming.
    QVERIFY(board->stopCommands() >= 1);
    QVERIFY(!board->isCollecting());
    // Nothing stale is left for the next start to trip over.
    QTest::qWait(80);
    // A failed read means nothing was left in the buffer after the 80 ms wait.
    QVERIFY(!dlg->serialPort()->readAll().ok);
    QCOMPARE(ui().portCtrlButton->text(), QStringLiteral("Close"));
    QVERIFY(ui().collectionCtrlButton->isEnabled());
    // The rate cannot change while the port is open.
    QVERIFY(!ui().portRateCBox->isEnabled());
    // Status code 1 goes with the ready text; the failures below use code 2.
    QCOMPARE(dlg->statusCode(), 1);
    QCOMPARE(dlg->statusText(), QStringLiteral("Ready!"));
}

void TestRfSignalCollectionDlg::reopenWhileBoardStillCollects() {
    openPort();
    startCollection();
    // Closing the port cannot reach the board: it goes on streaming.
    ui().portCtrlButton->click();
    QVERIFY(!dlg->isPortOpen());
    QVERIFY(!dlg->isCollecting());
    QVERIFY(!ui().collectionCtrlButton->isEnabled());
    // The board keeps collecting after the panel closed its port, and more reports are sent while
    // nothing reads them.
    QVERIFY(board->isCollecting());
    const int sent = board->reportsSent();
    QTRY_VERIFY(board->reportsSent() >= sent + 5);
    // Reopening stops it, and a new collection starts cleanly.
    openPort();
    QVERIFY(!board->isCollecting());
    startCollection();
    QCOMPARE(dlg->statusText(), QStringLiteral("Ready!"));
    QTRY_VERIFY(board->reportsSent() >= sent + 10);
    // Processes the queued reports now instead of waiting for the timer; channel 20 lies inside
    // the default range 0..39.
    dlg->checkCollection();
    QVERIFY(dlg->barHeights().cur[20] > 0);
}

void TestRfSignalCollectionDlg::openFailureKeepsPortClosed() {
    board->stop(); // gone before the user clicks
    // The failed open logs a warning that starts with "Open" and names the rssi port;
    // ignoreMessage makes that warning expected rather than stray.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Open .*rssi")));
    ui().portCtrlButton->click();
    QVERIFY(!dlg->isPortOpen());
    // A failed open leaves every control in its closed-port state.
    QCOMPARE(ui().portCtrlButton->text(), QStringLiteral("Open"));
    QVERIFY(!ui().collectionCtrlButton->isEnabled());
    QVERIFY(ui().portRateCBox->isEnabled());
}

void TestRfSignalCollectionDlg::startAsksForPanelRange_data() {
    QTest::addColumn<QVector<int>>("steps"); // box index pairs: 0 start box, 1 end box
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("higher");
    // 2430, 2440, then start 2450, then end 2420.
    QTest::newRow("9..24") << QVector<int>{0, 14, 1, 19, 0, 24, 1, 9} << 9 << 24;
    // Start 2480 and end 2402.
    QTest::newRow("reversed full range") << QVector<int>{0, 39, 1, 0} << 0 << 39;
}

void TestRfSignalCollectionDlg::startAsksForPanelRange() {
    QFETCH(QVector<int>, steps);
    QFETCH(int, lower);
    QFETCH(int, higher);
    // Runs against the simulator's typicalFaults(), so the range path is checked under those
    // settings.
    board->setFaults(RssiBoardSim::typicalFaults());
    for (int i = 0; i < steps.size(); i += 2)
        (steps[i] == 0 ? ui().startChCBox : ui().endChCBox)->setCurrentIndex(steps[i + 1]);
    // Each box change is stored at once, as the raw box index.
    QCOMPARE(cfgInt("SGCL_START_FREQ"), ui().startChCBox->currentIndex());
    QCOMPARE(cfgInt("SGCL_END_FREQ"), ui().endChCBox->currentIndex());
    const int n = higher - lower + 1;
    QCOMPARE(dlg->protocol()->channelCount(), n);
    // A collection report for n channels is n+4 bytes: the 16 channels of 9..24 give 20.
    QCOMPARE(dlg->protocol()->getCollectionPackLen(), n + 4);

    openPort();
    startCollection();
    // The board receives start, end and channel time, lower end first; time 0 is the Default
    // entry.
    QCOMPARE(board->lastStartParams(), (QVector<int>{lower, higher, 0}));
    // The range and time boxes are locked while collecting.
    QVERIFY(!ui().startChCBox->isEnabled());
    QVERIFY(!ui().chTimeComboBox->isEnabled());
    QCOMPARE(ui().collectionCtrlButton->text(), QStringLiteral("Stop collecting"));
    // The 500 ms timer takes the reports; every channel of the range gets a
    // bar (the noise floor is well above -110), none outside it.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->barHeights().cur[lower] > 0 && dlg->barHeights().cur[higher] > 0, 3000);
    const RssiBarData::Heights h = dlg->barHeights();
    for (int ch = 0; ch < 40; ++ch) {
        const bool inside = ch >= lower && ch <= higher;
        // Inside the range, each bar has a current height and a maximum at least as high; outside
        // it, both are 0.
        QVERIFY2(inside ? h.cur[ch] > 0 && h.max[ch] >= h.cur[ch] : h.cur[ch] == 0 && h.max[ch] == 0,
                 qPrintable(QString::number(ch)));
    }
    const auto labels = dlg->chartView()->barLabels();
    QVERIFY(!labels.isEmpty());
    // Labels sit only on channels of the range.
    for (const auto& label : labels)
        QVERIFY(label.first >= lower && label.first <= higher);
}

void TestRfSignalCollectionDlg::stopAndCloseStopCollection() {
    openPort();
    startCollection();
    // Waits for a few reports, so the stop arrives mid-stream.
    QTRY_VERIFY(board->reportsSent() >= 3);
    const int stops = board->stopCommands();
    ui().collectionCtrlButton->click();
    QVERIFY(!dlg->isCollecting());
    // Exactly one more stop command goes out for the click.
    QCOMPARE(board->stopCommands(), stops + 1);
    QVERIFY(!board->isCollecting());
    QVERIFY(ui().startChCBox->isEnabled());
    QCOMPARE(ui().collectionCtrlButton->text(), QStringLiteral("Start collecting"));

    // Closing the main window stops a running collection.
    startCollection();
    // Called directly, as the main window would on closing; it must reach the board as well as end
    // the panel's collection.
    dlg->closeStopCollection();
    QVERIFY(!dlg->isCollecting());
    QVERIFY(!board->isCollecting());
}

void TestRfSignalCollectionDlg::refusedStart_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("status");
    // Refuse answers the start with a refusal; Silent sends nothing back at all.
    QTest::newRow("refused") << int(RssiBoardSim::Answer::Refuse) << "Communication failure!";
    // Not a single frame came back: the text says what is most likely wrong.
    QTest::newRow("silent") << int(RssiBoardSim::Answer::Silent)
                            << "Communication failure! no RSSI frames: is this the RSSI viewer board?";
}

void TestRfSignalCollectionDlg::refusedStart() {
    QFETCH(int, answer);
    QFETCH(QString, status);
    // Bars of an earlier run: a failed start must not leave them standing
    // over an emptied history.
    QVERIFY(dlg->setScanRssiToView(fullScan(-60)));
    // Drawing them gives labels that the failed start must remove.
    dlg->setMatplotView();
    QVERIFY(!dlg->chartView()->barLabels().isEmpty());
    openPort();
    board->setStartAnswer(RssiBoardSim::Answer(answer));
    ui().collectionCtrlButton->click();
    QVERIFY(!dlg->isCollecting());
    // One click tries the start three times before the panel gives up.
    QCOMPARE(board->startCommands(), 3);
    // The port stays open after a failed start, so the user can retry without reopening.
    QCOMPARE(dlg->statusCode(), 2);
    QCOMPARE(dlg->statusText(), status);
    QCOMPARE(ui().collectionCtrlButton->text(), QStringLiteral("Start collecting"));
    QVERIFY(ui().startChCBox->isEnabled());
    QVERIFY(dlg->isPortOpen());
    const RssiBarData::Heights h = dlg->barHeights();
    // The failed start empties the bars, maxima, labels and scan history.
    QCOMPARE(h.cur, QVector<int>(40, 0));
    QCOMPARE(h.max, QVector<int>(40, 0));
    QVERIFY(dlg->chartView()->barLabels().isEmpty());
    QCOMPARE(dlg->scanHistory().size(), 0);
}

// The port holds the RF test board, which never sends an RSSI frame: the
// failure says what is most likely wrong.
void TestRfSignalCollectionDlg::wrongBoardSaysSo_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::newRow("en") << int(LGM_EN)
                        << "Communication failure! no RSSI frames: is this the RSSI viewer board?";
    QTest::newRow("cn") << int(LGM_CN)
                        << QString::fromUtf8(u8"通讯失败！ 没有 RSSI 数据帧：这是 RSSI 查看板吗？");
}

void TestRfSignalCollectionDlg::wrongBoardSaysSo() {
    QFETCH(int, language);
    QFETCH(QString, text);
    // The RF test board simulation sits on a port of its own, named rfboard.
    RfTestBoardSerial rf;
    QVERIFY(rf.open(QStringLiteral("rfboard")));
    // The language and the stored port are set before the panel is rebuilt, so the new panel opens
    // that port and uses that language.
    gol.language->setModel(language);
    gol.face_cfg->setStrCfgValue(QStringLiteral("SGCL_PORT"), rf.portName());
    dlg.reset();
    makePanel();
    QCOMPARE(dlg->serialPort()->getPortNum(), rf.portName());
    openPort();
    ui().collectionCtrlButton->click();
    QVERIFY(!dlg->isCollecting());
    QCOMPARE(dlg->statusCode(), 2);
    QCOMPARE(dlg->statusText(), text);
    // The status begins with the localized communication failure string, and the hint follows it.
    QCOMPARE(dlg->statusText().left(gol.language->getStr(COMMUNICATION_FAIL_STR).size()),
             gol.language->getStr(COMMUNICATION_FAIL_STR));
    // A board that answers, if only to refuse, is the right kind of board.
    dlg.reset();
    gol.language->setModel(LGM_EN);
    gol.face_cfg->setStrCfgValue(QStringLiteral("SGCL_PORT"), board->portName());
    makePanel();
    openPort();
    // The RSSI board now refuses the start: it sends a reply, but a negative one.
    board->setStartAnswer(RssiBoardSim::Answer::Refuse);
    ui().collectionCtrlButton->click();
    // With a refusal, the hint about the wrong board is left out.
    QCOMPARE(dlg->statusText(), QStringLiteral("Communication failure!"));
}

void TestRfSignalCollectionDlg::boardDisappearsDuringCollection() {
    openPort();
    startCollection();
    QTRY_VERIFY(board->reportsSent() >= 3);
    board->stop(); // unplugged
    // The panel notices the lost device by itself and closes the port; QTRY waits for that to
    // happen.
    QTRY_VERIFY(!dlg->isPortOpen());
    QTRY_COMPARE(dlg->statusText(), QStringLiteral("Device lost connection!"));
    QCOMPARE(dlg->statusCode(), 2);
    QVERIFY(!dlg->isCollecting());
    QVERIFY(!dlg->serialPort()->isOpen());
    // Every control returns to the closed-port state, as after a failed open.
    QCOMPARE(ui().portCtrlButton->text(), QStringLiteral("Open"));
    QVERIFY(!ui().collectionCtrlButton->isEnabled());
    QVERIFY(ui().portRateCBox->isEnabled());
    QVERIFY(ui().startChCBox->isEnabled());
    // The ports were listed again, without the board.
    for (int i = 0; i < ui().portNumCBox->count(); ++i)
        QVERIFY(!ui().portNumCBox->itemText(i).startsWith(QStringLiteral("rssi")));
}

void TestRfSignalCollectionDlg::slidingMaximumOfLastN() {
    // Index 2 means N = 3; the box lists N from 1 upward.
    ui().maxLastNumCBox->setCurrentIndex(2);
    QCOMPARE(dlg->maxRssiNum(), 3);
    QCOMPARE(cfgInt("SGCL_MAX_LAST_N"), 3);
    // Heights are dBm + 110, so -60 gives 50 and -80 gives 30.
    const int scans[] = {-30, -40, -70, -60, -80};
    for (int v : scans)
        QVERIFY(dlg->setScanRssiToView(fullScan(v)));
    const RssiBarData::Heights h = dlg->barHeights();
    QCOMPARE(h.max[7], 50); // -60, the best of scans 3..5
    // cur follows the last scan, -80.
    QCOMPARE(h.cur[7], 30);
    // A scan of the wrong length for the range is not taken.
    QVERIFY(!dlg->setScanRssiToView(QVector<int>(39, -30)));
    // The refused scan leaves the maximum unchanged.
    QCOMPARE(dlg->barHeights().max[7], 50);
}

void TestRfSignalCollectionDlg::heightsAndLabels() {
    ui().maxLastNumCBox->setCurrentIndex(0); // N = 1: the highest bars are this scan
    QVector<int> scan = fullScan(-120);
    scan[0] = -65;
    scan[1] = -20;
    scan[2] = -5;
    scan[3] = 0;
    scan[4] = 3;
    // This -100 scan (height 10) must not show in the maxima, since N = 1 keeps only the next
    // scan.
    QVERIFY(dlg->setScanRssiToView(fullScan(-100)));
    QVERIFY(dlg->setScanRssiToView(scan));
    dlg->setMatplotView();
    const RssiBarData::Heights h = dlg->barHeights();
    // Heights stop at 90, the -20 dBm top, so -20 and -5 both give 90. Readings 0 and +3 get a
    // current bar of 10 but no maximum, and -120 gives 0.
    QCOMPARE(h.cur.mid(0, 6), (QVector<int>{45, 90, 90, 10, 10, 0}));
    QCOMPARE(h.max.mid(0, 6), (QVector<int>{45, 90, 90, 0, 0, 0}));
    const auto labels = dlg->chartView()->barLabels();
    // Only one bar is labelled: channel 0, with 65 for -65 dBm.
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0].first, 0);
    QCOMPARE(labels[0].second, QStringLiteral("65"));
}

void TestRfSignalCollectionDlg::displayRangeSnapsBack() {
    QComboBox* min_box = ui().minRssiComboBox;
    QComboBox* max_box = ui().maxRssiComboBox;
    min_box->setCurrentIndex(dbmIndex(-20)); // equal to the top
    // A minimum equal to the maximum is refused, and the box snaps back to -110.
    QCOMPARE(min_box->currentIndex(), dbmIndex(-110));
    QCOMPARE(dlg->dbmRangeMin(), -110);
    max_box->setCurrentIndex(dbmIndex(-110)); // equal to the bottom
    QCOMPARE(max_box->currentIndex(), dbmIndex(-20));
    QCOMPARE(dlg->dbmRangeMax(), -20);
    min_box->setCurrentIndex(dbmIndex(-10)); // above the top
    QCOMPARE(dlg->dbmRangeMin(), -110);
    min_box->setCurrentIndex(dbmIndex(-100));
    // Max 0 raises the top, so min -100 with max 0 is a valid pair and both are stored.
    max_box->setCurrentIndex(dbmIndex(0));
    QCOMPARE(dlg->dbmRangeMin(), -100);
    QCOMPARE(dlg->dbmRangeMax(), 0);
    QCOMPARE(cfgInt("SGCL_MIN_RSSI"), -100);
    QCOMPARE(cfgInt("SGCL_MAX_RSSI"), 0);
}

// Typing text that is no entry and pressing Enter in a filtering box adds no
// entry and stores nothing: every stored index stays inside its list.
void TestRfSignalCollectionDlg::typedGarbageLeavesChoices() {
    // Non-default choices come first, so a fall back to index 0 would also show in the config
    // text.
    ui().startChCBox->setCurrentIndex(3);
    ui().maxLastNumCBox->setCurrentIndex(5);
    QString text;
    QTextStream out(&text);
    gol.face_cfg->saveRfSingFaceIntConfigToFile(out, false);
    out.flush();
    for (QComboBox* box : {ui().startChCBox, ui().endChCBox, ui().chTimeComboBox, ui().maxLastNumCBox,
                           ui().minRssiComboBox, ui().maxRssiComboBox}) {
        // Each box here is a filtering ExtendedComboBox with an editable line.
        QVERIFY(qobject_cast<ExtendedComboBox*>(box));
        const int count = box->count();
        const int index = box->currentIndex();
        box->setFocus();
        box->lineEdit()->selectAll();
        // "zzz" matches no entry in any of these lists.
        QTest::keyClicks(box, QStringLiteral("zzz"));
        // Enter as the completer passes it on: to the edit.
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QCOMPARE(box->count(), count);
        QCOMPARE(box->currentIndex(), index);
        // The edit shows the chosen entry again, not the typed text.
        QCOMPARE(box->currentText(), box->itemText(index));
    }
    QString after;
    QTextStream out2(&after);
    gol.face_cfg->saveRfSingFaceIntConfigToFile(out2, false);
    out2.flush();
    // No stored integer key changed.
    QCOMPARE(after, text);
}

void TestRfSignalCollectionDlg::settingsRangeCorrections() {
    // The old panel is dropped first, so the new one reads the out-of-range values while it is
    // built.
    dlg.reset();
    gol.face_cfg->setIntCfgValue(QStringLiteral("SGCL_MIN_RSSI"), -150);
    gol.face_cfg->setIntCfgValue(QStringLiteral("SGCL_MAX_RSSI"), 10);
    makePanel();
    // -150 is raised to -110, the bottom of the list, and 10 is lowered to 0, its top; the
    // corrected values are stored back.
    QCOMPARE(dlg->dbmRangeMin(), -110);
    QCOMPARE(dlg->dbmRangeMax(), 0);
    QCOMPARE(cfgInt("SGCL_MIN_RSSI"), -110);
    QCOMPARE(cfgInt("SGCL_MAX_RSSI"), 0);
    QCOMPARE(ui().minRssiComboBox->currentIndex(), 0);
    QCOMPARE(ui().maxRssiComboBox->currentIndex(), 110);
}

void TestRfSignalCollectionDlg::configFileRoundTrip() {
    // End 5 below start 20 is kept in the boxes as chosen.
    ui().startChCBox->setCurrentIndex(20);
    ui().endChCBox->setCurrentIndex(5);
    ui().chTimeComboBox->setCurrentIndex(3);
    ui().maxLastNumCBox->setCurrentIndex(4);
    ui().minRssiComboBox->setCurrentIndex(dbmIndex(-100));
    // Parity index 2, which the panel also hands to the serial port, as checked after loading.
    ui().portCheckBitCBox->setCurrentIndex(2);
    const QString path = files.filePath(QStringLiteral("sgcl.ini"));
    QVERIFY(dlg->saveToConfigFile(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Keys come one per line in this order. The channel and time keys hold box indices, while the
    // N and dBm keys hold values: index 4 of the N box is stored as 5.
    const QString expected =
        QStringLiteral("SGCL_PORT_BAUD=115200\nSGCL_PORT_PARITY=2\nSGCL_PORT_DATA_BITS=3\n"
                       "SGCL_PORT_STOP_BITS=0\nSGCL_START_FREQ=20\nSGCL_END_FREQ=5\n"
                       "SGCL_CH_TIM=3\nSGCL_MAX_LAST_N=5\nSGCL_MIN_RSSI=-100\n"
                       "SGCL_MAX_RSSI=-20\nSGCL_PORT=%1\n")
            .arg(board->portName());
    QCOMPARE(QString::fromUtf8(file.readAll()), expected);

    // Resets the settings and moves the boxes away, so only the load can restore them.
    resetSgclConfig();
    ui().startChCBox->setCurrentIndex(0);
    ui().endChCBox->setCurrentIndex(39);
    ui().chTimeComboBox->setCurrentIndex(0);
    // 1 means the file was applied.
    QCOMPARE(dlg->openFromConfigFile(path), 1);
    QCOMPARE(ui().startChCBox->currentIndex(), 20);
    QCOMPARE(ui().endChCBox->currentIndex(), 5);
    QCOMPARE(ui().chTimeComboBox->currentIndex(), 3);
    QCOMPARE(ui().maxLastNumCBox->currentIndex(), 4);
    QCOMPARE(ui().minRssiComboBox->currentIndex(), dbmIndex(-100));
    QCOMPARE(ui().portCheckBitCBox->currentIndex(), 2);
    QCOMPARE(dlg->serialPort()->getParityIndex(), 2);
    // The loaded range 5..20 with time 3 rebuilds the start command: 0x5A+0x02+0x05+0x14+0x03 =
    // 0x78.
    QCOMPARE(dlg->protocol()->getStartCmd(), QByteArray::fromHex("5a000205140378"));

    // Out-of-range values in a loaded file are corrected and written back.
    QFile bad(files.filePath(QStringLiteral("range.ini")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // Spaces around key and value are tolerated, and 250000 is not one of the listed rates.
    bad.write(" SGCL_MIN_RSSI = -150 \nSGCL_MAX_RSSI=10\nSGCL_PORT_BAUD=250000\n");
    bad.close();
    QCOMPARE(dlg->openFromConfigFile(bad.fileName()), 1);
    QCOMPARE(dlg->dbmRangeMin(), -110);
    QCOMPARE(dlg->dbmRangeMax(), 0);
    QCOMPARE(cfgInt("SGCL_MIN_RSSI"), -110);
    // The unlisted rate is shown as the last entry of the rate box.
    QCOMPARE(ui().portRateCBox->currentIndex(), SerialPortCtrl::port_baud_items.size() - 1);
    QCOMPARE(ui().portRateCBox->currentText(), QStringLiteral("250000"));
}

void TestRfSignalCollectionDlg::configFileRefused() {
    const QString foreign = files.filePath(QStringLiteral("foreign.ini"));
    QFile file(foreign);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("RF_SERIAL_BAUD=9600\nSGCL_MIN_RSSI=abc\n=5\nnonsense\n");
    file.close();
    // Unknown keys, a non-numeric value, an empty key and a line without '=' make the load return
    // -1, and the minimum stays at its default.
    QCOMPARE(dlg->openFromConfigFile(foreign), -1);
    QCOMPARE(cfgInt("SGCL_MIN_RSSI"), -110);
    // A missing file also gives -1, and a save into a missing directory fails.
    QCOMPARE(dlg->openFromConfigFile(files.filePath(QStringLiteral("missing.ini"))), -1);
    QVERIFY(!dlg->saveToConfigFile(files.filePath(QStringLiteral("no/such/dir/x.ini"))));

    // Loading is allowed only while the port is closed.
    QVERIFY(dlg->checkAllowOpen());
    openPort();
    QVERIFY(!dlg->checkAllowOpen());
}

void TestRfSignalCollectionDlg::typedRate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("stored"); // 115200: the default stays
    QTest::newRow("plain") << "250000" << 250000;
    // Leading zeros are read as decimal.
    QTest::newRow("leading zeros") << "0009600" << 9600;
    QTest::newRow("upper bound") << "1000000" << 1000000;
    // Rates must lie in 1..1000000.
    QTest::newRow("above bound") << "1000001" << 115200;
    QTest::newRow("zero") << "0" << 115200;
    QTest::newRow("eight digits") << "12345678" << 115200;
    // Only plain decimal digits count, so a sign, a blank or hex letters are refused.
    QTest::newRow("sign") << "+9600" << 115200;
    QTest::newRow("blank") << " 9600" << 115200;
    QTest::newRow("hex digits") << "1A00" << 115200;
}

void TestRfSignalCollectionDlg::typedRate() {
    QFETCH(QString, text);
    QFETCH(int, stored);
    // Emitted as a user's typing would be, so the panel's edit handler runs.
    Q_EMIT ui().portRateCBox->lineEdit()->textEdited(text);
    QCOMPARE(cfgInt("SGCL_PORT_BAUD"), stored);
    QCOMPARE(dlg->serialPort()->getPortRate(), stored);
    // A refused text puts the stored rate back into the box.
    if (stored == 115200)
        QCOMPARE(ui().portRateCBox->currentText(), QStringLiteral("115200"));
}

void TestRfSignalCollectionDlg::chartSavesDocuments() {
    QVERIFY(dlg->setScanRssiToView(fullScan(-60)));
    dlg->setMatplotView();
    RssiChartView* chart = dlg->chartView();
    const QString png = files.filePath(QStringLiteral("chart.png"));
    // The PNG has the plot widget's own size and matches its pixels.
    QVERIFY(chart->savePlot(png));
    const QImage image(png);
    QCOMPARE(image.size(), chart->plot()->size());
    // The pixels of the chart as drawn.
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
             chart->plot()->grab().toImage().convertToFormat(QImage::Format_ARGB32));
    // A named pipe under the name is left alone.
    const QString fifo = files.filePath(QStringLiteral("fifo.png"));
    QVERIFY(makeNode(fifo, QStringLiteral("fifo")));
    // savePlot refuses, and the fifo is still a fifo afterwards.
    QVERIFY(!chart->savePlot(fifo));
    QCOMPARE(nodeKind(fifo), QStringLiteral("fifo"));
    const QString pdf = files.filePath(QStringLiteral("chart.pdf"));
    QVERIFY(chart->savePlot(pdf));
    QFile pdf_file(pdf);
    QVERIFY(pdf_file.open(QIODevice::ReadOnly));
    // PDF files begin with "%PDF-".
    QVERIFY(pdf_file.read(5) == "%PDF-");
    const QString svg = files.filePath(QStringLiteral("chart.svg"));
    QVERIFY(chart->savePlot(svg));
    QFile svg_file(svg);
    QVERIFY(svg_file.open(QIODevice::ReadOnly));
    QVERIFY(svg_file.readAll().contains("<svg"));
}

void TestRfSignalCollectionDlg::chartNavigation() {
    RssiChartView* chart = dlg->chartView();
    QwtPlot* plot = chart->plot();
    // Rounded so that the float axis bounds compare as whole dBm.
    auto y_range = [plot] {
        const QwtInterval i = plot->axisInterval(QwtPlot::yLeft);
        return qMakePair(qRound(i.minValue()), qRound(i.maxValue()));
    };
    // The y axis starts at the display range, -110..-20 dBm.
    QCOMPARE(y_range(), qMakePair(-110, -20));
    // Pan: as the panner reports a drag of the canvas by a quarter of its
    // height (Qwt's own mouse handling is not under test here).
    chart->toolBar()->actions().at(1)->trigger();
    auto* panner = plot->canvas()->findChild<QwtPlotPanner*>();
    QVERIFY(panner && panner->isEnabled());
    Q_EMIT panner->panned(0, plot->canvas()->height() / 4);
    // A pan marks the view as changed by the user.
    QVERIFY(chart->viewChanged());
    const auto panned = y_range();
    QVERIFY(panned.first > -110);
    // A redraw keeps the user's view; home brings the display range back.
    dlg->setMatplotView();
    // A redraw while viewChanged is set leaves the panned axis unchanged.
    QCOMPARE(y_range(), panned);
    // Action 0 is home: it clears the flag and restores the display range.
    chart->toolBar()->actions().at(0)->trigger();
    QVERIFY(!chart->viewChanged());
    QCOMPARE(y_range(), qMakePair(-110, -20));
}

void TestRfSignalCollectionDlg::textsFollowLanguage_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("default_time");
    QTest::addColumn<QString>("x_title");
    QTest::addColumn<QString>("y_title");
    QTest::addColumn<QString>("home_tip");
    QTest::addColumn<QString>("row_title");
    QTest::newRow("English") << int(LGM_EN) << "Start collecting"
                             << "Default" << QString::fromUtf8(u8"Frequency(MHz)  ·  channel 0–39")
                             << QString::fromUtf8(u8"RSSI(dbm)  ·  bar labels: −dBm")
                             << "Home: back to the whole chart"
                             << "Scans";
    QTest::newRow("Chinese") << int(LGM_CN) << QString::fromUtf8(u8"开始采集") << QString::fromUtf8(u8"默认")
                             << QString::fromUtf8(u8"信道 0–39") << QString::fromUtf8(u8"柱顶数值：−dBm")
                             << QString::fromUtf8(u8"复位：显示整个图表") << QString::fromUtf8(u8"扫描次数");
}

void TestRfSignalCollectionDlg::textsFollowLanguage() {
    QFETCH(int, language);
    QFETCH(QString, button);
    QFETCH(QString, default_time);
    QFETCH(QString, x_title);
    QFETCH(QString, y_title);
    QFETCH(QString, home_tip);
    QFETCH(QString, row_title);
    // From the other language, so every text has to change.
    gol.language->setModel(language == LGM_EN ? LGM_CN : LGM_EN);
    dlg->reflashView();
    gol.language->setModel(LanguageModel(language));
    dlg->reflashView();
    QCOMPARE(ui().collectionCtrlButton->text(), button);
    // Index 0 of the time box is the Default entry; the other entries read in ms, so index 20 is
    // "20 ms".
    QCOMPARE(ui().chTimeComboBox->itemText(0), default_time);
    QCOMPARE(ui().chTimeComboBox->itemText(20), QStringLiteral("20 ms"));
    QwtPlot* plot = dlg->chartView()->plot();
    QVERIFY2(plot->axisTitle(QwtPlot::xBottom).text().contains(x_title),
             qPrintable(plot->axisTitle(QwtPlot::xBottom).text()));
    QVERIFY2(plot->axisTitle(QwtPlot::yLeft).text().contains(y_title),
             qPrintable(plot->axisTitle(QwtPlot::yLeft).text()));
    const QList<QAction*> tools = dlg->chartView()->toolBar()->actions();
    QCOMPARE(tools.first()->toolTip(), home_tip);
    for (QAction* a : tools)
        QVERIFY2(a->isSeparator() || !a->toolTip().isEmpty(), "every tool button says what it does");
    QCOMPARE(dlg->waterfallView()->rowTitle(), row_title);
    // The port group title and the font glyphs are checked for Chinese only.
    if (language == LGM_EN)
        return;
    QCOMPARE(ui().portGroupBox->title(), QString::fromUtf8(u8"串口设置"));
    // The chart font resolves to a family that has the Chinese glyphs.
    const QFontMetrics fm(RssiChartView::chartFont(10));
    for (QChar c : QString::fromUtf8(u8"频率信号强度"))
        QVERIFY(fm.inFont(c));
}

void TestRfSignalCollectionDlg::waterfallColumnsUnderBars_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("zoomed");
    QTest::newRow("first, 900 px") << 0 << 900 << false;
    QTest::newRow("middle, 900 px") << 20 << 900 << false;
    QTest::newRow("last, 900 px") << 39 << 900 << false;
    QTest::newRow("last, 1400 px") << 39 << 1400 << false;
    // Width and zoom both move where the bar falls, and the column has to move with it.
    QTest::newRow("middle, zoomed") << 20 << 1200 << true;
}

// Looks at the pixels: the one full bar and the one red waterfall column
// must share their horizontal centre on screen.
void TestRfSignalCollectionDlg::waterfallColumnsUnderBars() {
    QFETCH(int, channel);
    QFETCH(int, width);
    QFETCH(bool, zoomed);
    dlg->resize(width, 700);
    QVector<int> scan(40, -110); // height 0: no bar, dark blue cell
    scan[channel] = -20;         // full bar, red cell
    // A full history, so every pixel row of the picture shows the scan.
    for (int i = 0; i < RssiHistory::WATERFALL_ROWS; ++i)
        QVERIFY(dlg->setScanRssiToView(scan));
    dlg->setMatplotView();
    QwtPlot* plot = dlg->chartView()->plot();
    if (zoomed) {
        // Zooms onto the channels around 20, so the bar and the column lie far from their unzoomed
        // spot.
        plot->setAxisScale(QwtPlot::xBottom, 15.4, 25.6);
        plot->replot();
        dlg->waterfallView()->update();
    }
    // Visibility comes through the event loop; the extra processEvents lets pending layout and
    // paint settle before the grabs.
    QTRY_VERIFY(dlg->waterfallView()->isVisible());
    QCoreApplication::processEvents();
    // Returns the midpoint of the first and last pixels in row y that match is_mark, or -1 if none
    // match.
    auto centreOf = [](const QImage& img, int y, auto is_mark) {
        int first = -1, last = -1;
        for (int x = 0; x < img.width(); ++x) {
            if (is_mark(img.pixelColor(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        return first < 0 ? -1.0 : (first + last) / 2.0;
    };
    QWidget* canvas = plot->canvas();
    const QImage bars = canvas->grab().toImage();
    // The bar's colour at opacity 0.8 over white: far from white and grey.
    const double bar_x =
        centreOf(bars, bars.height() / 2, [](const QColor& c) { return c.saturation() > 100; });
    QVERIFY(bar_x >= 0);
    RssiWaterfallView* view = dlg->waterfallView();
    // Only the picture: the colour bar beside it is red at its top too.
    const QRect area = view->plotRect();
    const QImage fall = view->grab().toImage().copy(area);
    // The red cell is found in the picture's own coordinates and then shifted by the picture's
    // left edge within the view.
    const double cell_x = area.left() + centreOf(fall, fall.height() / 2, [](const QColor& c) {
                              return c.red() > 180 && c.blue() < 80;
                          });
    QVERIFY(cell_x >= area.left());
    // Both centres are taken to dialog coordinates, so widgets at different positions can be
    // compared.
    const int canvas_x = canvas->mapTo(dlg.get(), QPoint(0, 0)).x();
    const int view_x = view->mapTo(dlg.get(), QPoint(0, 0)).x();
    // 1.5 px allows for rounding on either side.
    QVERIFY2(
        std::abs((canvas_x + bar_x) - (view_x + cell_x)) <= 1.5,
        qPrintable(QStringLiteral("bar at %1, column at %2").arg(canvas_x + bar_x).arg(view_x + cell_x)));
}

void TestRfSignalCollectionDlg::waterfallFollowsScans() {
    RssiWaterfallView* view = dlg->waterfallView();
    QTRY_VERIFY(view->isVisible()); // the layout shows new children from the event loop
    QAction* toggle = dlg->waterfallAction();
    // The toggle action lives in the chart's toolbar.
    QVERIFY(dlg->chartView()->toolBar()->actions().contains(toggle));
    // Range -110..-20: -20 is the top (red), -110 the bottom (dark blue).
    QVector<int> scan(40, -65);
    scan[0] = -20;
    scan[1] = -110;
    scan[2] = 0; // invalid
    QVERIFY(dlg->setScanRssiToView(scan));
    dlg->setMatplotView();
    const QImage& img = view->image();
    QCOMPARE(img.size(), QSize(40, RssiHistory::WATERFALL_ROWS));
    // Row 0 is the newest scan. -20 is the top of -110..-20 and gets red; -110 is the bottom and
    // gets dark blue.
    QCOMPARE(img.pixel(0, 0), RssiHistory::colorFor(-20, -110, -20));
    QCOMPARE(img.pixel(0, 0), 0xffe60000u);
    QCOMPARE(img.pixel(1, 0), 0xff000060u);
    // Channel 2's reading of 0 gets the no-value colour.
    QCOMPARE(img.pixel(2, 0), RssiHistory::NO_VALUE_COLOR);
    QCOMPARE(img.pixel(5, 1), RssiHistory::NO_VALUE_COLOR); // no second scan yet
    // 250 scans: the waterfall holds the newest 200, newest on top.
    for (int i = 1; i < 250; ++i)
        QVERIFY(dlg->setScanRssiToView(QVector<int>(40, -100 + (i % 80))));
    dlg->setMatplotView();
    QCOMPARE(dlg->scanHistory().waterfallRows(), 200);
    QCOMPARE(dlg->scanHistory().size(), 250);
    // Row 0 is scan 249, -100 + 9 = -91 dBm. Row 199 is scan 50, at -50 dBm, the oldest of the 200
    // kept.
    QCOMPARE(img.pixel(3, 0), RssiHistory::colorFor(-100 + 249 % 80, -110, -20));
    QCOMPARE(img.pixel(3, 199), RssiHistory::colorFor(-100 + 50 % 80, -110, -20));
    // A narrower display range recolours the same scans.
    ui().minRssiComboBox->setCurrentIndex(dbmIndex(-90));
    dlg->setMatplotView();
    // The same scan, now coloured on -90..-20.
    QCOMPARE(img.pixel(3, 199), RssiHistory::colorFor(-100 + 50 % 80, -90, -20));
    // The toggle hides the waterfall and then shows it again.
    toggle->trigger();
    QVERIFY(!view->isVisible());
    toggle->trigger();
    QVERIFY(view->isVisible());
    // With the board streaming, the ticks fill it.
    openPort();
    startCollection();
    // Waits for a few collection ticks, then processes them now.
    QTest::qWait(300);
    dlg->checkCollection();
    QVERIFY(dlg->scanHistory().size() >= 2);
    // Starting a collection empties the earlier 250 scans: the history now fits in the waterfall,
    // so its size equals the row count.
    QCOMPARE(dlg->scanHistory().size(), dlg->scanHistory().waterfallRows());
}

void TestRfSignalCollectionDlg::scansSavedAsCsv() {
    // CSV export stays disabled until there are scans.
    QVERIFY(!dlg->csvAction()->isEnabled());
    ui().startChCBox->setCurrentIndex(10);
    ui().endChCBox->setCurrentIndex(12);
    // Range 10..12 is three channels, at 2422, 2424 and 2426 MHz (2402 + 2i).
    QVERIFY(dlg->setScanRssiToView({-40, 5, -128}));
    QVERIFY(!dlg->setScanRssiToView({-40, -41})); // wrong channel count: not kept
    dlg->setMatplotView();
    QVERIFY(dlg->csvAction()->isEnabled());
    const QString path = files.filePath("scans.csv");
    QVERIFY(dlg->writeScansCsv(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // A header line, then one line per channel of the single kept scan.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("time_ms,freq_mhz,rssi_dbm"));
    const QString stamp = lines[1].section(',', 0, 0);
    // All lines share one millisecond timestamp close to now.
    QVERIFY(qAbs(stamp.toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
    QCOMPARE(lines[1], stamp + ",2422,-40");
    QCOMPARE(lines[2], stamp + ",2424,"); // +5 dBm is no valid reading
    // -128 is still written as a reading.
    QCOMPARE(lines[3], stamp + ",2426,-128");
    // Writing into a missing folder returns false.
    QVERIFY(!dlg->writeScansCsv(files.filePath("missing-folder/scans.csv")));
}

// QTEST_MAIN creates the QApplication the panel's widgets need.
QTEST_MAIN(TestRfSignalCollectionDlg)
#include "test_rf_signal_collection_dlg.moc"
