// The logs (views, context menu, log file) and the panel state: reading it
// from the settings store, the RF test configuration file, and showing a
// loaded state.
#include "rf_test/rf_test_dlg.h"

#include "config/config.h"
#include "fun/fun_ui.h"
#include "fun/safe_write.h"
#include "gol.h"
#include "language/languge.h"
#include "res/font.h"
#include "rf_test/rf_carrier_test.h"
#include "rf_test/rf_rx_test.h"
#include "rf_test/rf_test_dlg_log.h"
#include "rf_test/rf_tx_test.h"
#include "serial_port/serial_port_ctrl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>

namespace {
constexpr int kIconSave = 43; // QStyle::SP_DialogSaveButton

// A stored integer, or the default when it lies outside [min, max] (a
// hand-edited settings or configuration file); the default is stored back.
int storedInt(const char* key, int min, int max, int def) {
    // Reads the stored integer and falls back to the default when it is missing or out of range. A
    // missing key gives the default, which is then in range and is not written back. A stored
    // RF_CON_FACE of 5 with range [0, 1] returns 0 and stores 0 over the 5.
    const QString name = QLatin1String(key);
    const int value = gol.face_cfg->getIntCfg(name).value_or(def);
    if (value >= min && value <= max)
        return value;
    gol.face_cfg->setToRfTestIntCfgValue(name, def);
    return def;
}
} // namespace

// ---- logs ---------------------------------------------------------------

void RfTestDlg::initLogs() {
    // Until these buffers exist, setLogView and setTranLogView return at once, so any entry sent
    // before initLogs is dropped.
    test_log = new RfLogBuffer(rfTestLogPTE);
    tran_log = new RfLogBuffer(rfTranLogPTE);
    for (QPlainTextEdit* log : {rfTestLogPTE, rfTranLogPTE}) {
        // On the bars alone: the sheet is about them, and the log itself
        // stays on the plain style.
        log->verticalScrollBar()->setStyleSheet(Font::scroll_bar_content);
        log->horizontalScrollBar()->setStyleSheet(Font::scroll_bar_content);
        connect(log, &QPlainTextEdit::customContextMenuRequested, this,
                [this, log](const QPoint& pos) { setLogContextMenu(log, pos); });
    }
    // A runner thread emits these signals. The receiver lives on the GUI thread, so Qt's automatic
    // connection queues each entry to that thread.
    connect(this, &RfTestDlg::rf_test_log_view, this, &RfTestDlg::setLogView);
    connect(this, &RfTestDlg::rf_test_tran_log_view, this, &RfTestDlg::setTranLogView);
}

// After the emit, the calling runner thread waits 10 ms per entry; the transfer log variant below
// waits 5 ms.
void RfTestDlg::setToLogView(const QString& text, int mode) {
    Q_EMIT rf_test_log_view(text, mode);
    QThread::msleep(10);
}

void RfTestDlg::setToTranLogView(const QString& text, int mode) {
    Q_EMIT rf_test_tran_log_view(text, mode);
    QThread::msleep(5);
}

void RfTestDlg::setLogView(const QString& text, int mode) {
    if (!test_log)
        return;
    // Mode 1 empties the log before appending, so the entry starts a new log; any other mode only
    // appends.
    if (mode == 1)
        test_log->clear();
    test_log->append(text);
}

void RfTestDlg::setTranLogView(const QString& text, int mode) {
    if (!tran_log)
        return;
    if (mode == 1)
        tran_log->clear();
    tran_log->append(text);
}

void RfTestDlg::flushLogs() {
    if (test_log)
        test_log->flush();
    if (tran_log)
        tran_log->flush();
}

void RfTestDlg::setLogContextMenu(QPlainTextEdit* log, const QPoint& pos) {
    // The menu depends on the test log alone, even when the transfer log is right-clicked: no test
    // entries means no menu. The btsnoop entry appears only when HCI packets have been captured.
    if (!test_log || test_log->isEmpty())
        return;
    QMenu menu(this);
    QAction* save =
        menu.addAction(FunUi::getQtStdIcon(kIconSave), gol.language->getStr(RF_LOG_SAVE_TO_FILE_STR));
    connect(save, &QAction::triggered, this, &RfTestDlg::saveLogFile);
    if (hci_capture.size() > 0) {
        QAction* snoop =
            menu.addAction(FunUi::getQtStdIcon(kIconSave), gol.language->getStr(RF_LOG_SAVE_BTSNOOP_STR));
        connect(snoop, &QAction::triggered, this, &RfTestDlg::saveBtsnoopFile);
    }
    // The view reports the position in its viewport.
    menu.exec(log->viewport()->mapToGlobal(pos));
}

void RfTestDlg::saveLogFile() {
    // Without a FunUi behind gol.fun there is no file dialog, and the call does nothing.
    auto* fun_ui = dynamic_cast<FunUi*>(gol.fun.get());
    if (!fun_ui)
        return;
    const QString title = gol.language->getStr(RF_LOG_SAVE_TO_FILE_STR);
    const QString chosen = fun_ui->getSaveFile({{QStringLiteral("txt"), QStringLiteral(".txt")}},
                                               QStringLiteral("log.txt"), title, last_log_dir);
    if (chosen.isEmpty())
        return;
    // An empty choice means the dialog was cancelled. The folder is remembered even when the write
    // then fails.
    last_log_dir = QFileInfo(chosen).absolutePath();
    const QString written = writeLogFile(chosen);
    if (written.isEmpty()) {
        showMessage(title, gol.language->getStr(SAVE_FAIL_STR), QString());
        return;
    }
    // Opens the path actually written, which may carry an added ".txt".
    if (open_log_after_save)
        Fun::openRun(written);
}

void RfTestDlg::captureHci(const QByteArray& packet, bool received, int first) {
    // Called by the runner right where it writes the transfer entry, so the
    // capture starts afresh exactly when the transfer log does.
    if (first == 1)
        hci_capture.clear();
    hci_capture.append(packet, received);
}

void RfTestDlg::saveBtsnoopFile() {
    auto* fun_ui = dynamic_cast<FunUi*>(gol.fun.get());
    if (!fun_ui)
        return;
    const QString title = gol.language->getStr(RF_LOG_SAVE_BTSNOOP_STR);
    const QString chosen = fun_ui->getSaveFile({{QStringLiteral("btsnoop"), QStringLiteral(".btsnoop")}},
                                               QStringLiteral("log.btsnoop"), title, last_log_dir);
    if (chosen.isEmpty())
        return;
    last_log_dir = QFileInfo(chosen).absolutePath();
    if (writeBtsnoopFile(chosen).isEmpty())
        showMessage(title, gol.language->getStr(SAVE_FAIL_STR), QString());
}

QString RfTestDlg::writeBtsnoopFile(const QString& path) const {
    // Only a missing suffix gets one: "capture" becomes "capture.btsnoop", while "capture.pcap" is
    // kept as given.
    const QString target = QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".btsnoop") : path;
    return hci_capture.writeBtsnoop(target) ? target : QString();
}

QString RfTestDlg::writeLogFile(const QString& path) const {
    QString target = path;
    // Any suffix other than txt (in any case) gets ".txt" appended: "log" becomes "log.txt",
    // "log.TXT" stays, and "log.csv" becomes "log.csv.txt".
    if (QFileInfo(target).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) != 0)
        target += QStringLiteral(".txt");
    const QString rule = QString(66, QLatin1Char('-'));
    const LanguageControl& lang = *gol.language;
    SafeSaveFile file(target);
    // An empty result covers three failures: the file would not open, the stream reported an
    // error, or the commit failed.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QTextStream out(&file);
    out.setCodec("UTF-8");
    // Each section is a 66-dash rule, the log's translated title, another rule and then the log's
    // plain text; the test log comes first.
    out << rule << '\n' << lang.getStr(RF_LOG_VIEW_STR) << '\n' << rule << '\n';
    out << (test_log ? test_log->plainText() : QString());
    out << rule << '\n' << lang.getStr(RF_TRAN_LOG_VIEW_STR) << '\n' << rule << '\n';
    out << (tran_log ? tran_log->plainText() : QString());
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit())
        return QString();
    return target;
}

// ---- panel state --------------------------------------------------------

void RfTestDlg::readConfigState() {
    FaceConfig& cfg = *gol.face_cfg;
    // String choices are taken as stored. Each integer is bounded by the size of the table its box
    // shows, so a stored index always selects an existing item.
    st.serial_port = cfg.strCfg(QStringLiteral("RF_SERIAL_PORT"));
    st.usb_filter = cfg.strCfg(QStringLiteral("RF_USB_FILTER"));
    st.usb_device = cfg.strCfg(QStringLiteral("RF_USB_DEVICE"));
    st.serial_baud = storedInt("RF_SERIAL_BAUD", 1, 1000000, 115200);
    st.serial_parity = storedInt("RF_SERIAL_PARITY", 0, SerialPortCtrl::parity_items.size() - 1, 0);
    st.serial_data_bits = storedInt("RF_SERIAL_DATA_BITS", 0, SerialPortCtrl::data_bits_items.size() - 1, 3);
    st.serial_stop_bits = storedInt("RF_SERIAL_STOP_BITS", 0, SerialPortCtrl::stop_bits_items.size() - 1, 0);
    st.con_face = storedInt("RF_CON_FACE", 0, 1, 0);
    st.usb_vid = storedInt("RF_USB_VID", 0, 65535, 0x046D);
    st.usb_pid = storedInt("RF_USB_PID", 0, 65535, 0xC077);
    st.test_face = storedInt("RF_TEST_FACE", 0, 2, 0);
    const int channels = HciLeTxV2::channel_items.size() - 1;
    const int powers = HciTxPower::power_items.size() - 1;
    st.tx_ch = storedInt("RF_TX_CH_IDX", 0, channels, 0);
    st.tx_dlen = storedInt("RF_TX_DLEN_IDX", 0, HciLeTxV2::data_len_items.size() - 1, 37);
    st.tx_payload = storedInt("RF_TX_PAYLOAD_IDX", 0, HciLeTxV2::payload_items.size() - 1, 0);
    st.tx_phy = storedInt("RF_TX_PHY_IDX", 0, HciLeTxV2::phy_items.size() - 1, 0);
    st.tx_pow = storedInt("RF_TX_POW_IDX", 0, powers, 0);
    st.tx_pkn = storedInt("RF_TX_PKN", 0, 65535, 1000);
    // The count of test repeats starts at 1, while the packet count may be 0.
    st.tx_tcont = storedInt("RF_TX_TCONT", 1, 65535, 1);
    st.tx_dev_rpt_md = storedInt("RF_TX_DEV_RPT_MD", 0, 1, 0);
    st.carrier_ch = storedInt("RF_CARRIER_CH_IDX", 0, channels, 1);
    st.carrier_pow = storedInt("RF_CARRIER_POW_IDX", 0, powers, 0);
    st.carrier_rpt_md = storedInt("RF_TX_CARRIER_RPT_MD", 0, 1, 0);
    st.rx_ch = storedInt("RF_RX_CH_IDX", 0, channels, 0);
    st.rx_phy = storedInt("RF_RX_PHY_IDX", 0, HciLeRxV2::phy_items.size() - 1, 0);
    st.rx_modu = storedInt("RF_RX_MODU_IDX", 0, HciLeRxV2::modu_items.size() - 1, 0);
    st.rx_rd_rssi = storedInt("RF_RX_RD_RSSI", 0, 1, 1);
    st.rx_log_view_mode = storedInt("RF_RX_LOG_VIEW_MODE", 0, 1, 1);
    // The atomic copy of the connection page keeps the routing readable from runner threads.
    con_mode = st.con_face;
    rf_tx_t_cont = st.tx_tcont;
}

void RfTestDlg::applyStateToRunners() {
    // Before initFaceView there are no runners, and only st changes. initFaceView calls
    // readConfigState and this method again once the runners exist.
    if (!rf_tx_test_ctrl)
        return;
    RfTxTest& tx = *rf_tx_test_ctrl;
    tx.le_tx_v2.setChannelValue(st.tx_ch);
    tx.le_tx_v2.setDataLen(st.tx_dlen);
    tx.le_tx_v2.setPacketPaload(st.tx_payload);
    tx.le_tx_v2.setPhyIdx(st.tx_phy);
    tx.tx_power.setPowerIdx(st.tx_pow);
    tx.tx_packet_count.setPacketCount(st.tx_pkn);
    tx.setDevNoReply(st.tx_dev_rpt_md != 0);
    RfCarrierTest& carrier = *rf_carrier_test_ctrl;
    carrier.carrier.setChannelValue(st.carrier_ch);
    carrier.power.setPowerIdx(st.carrier_pow);
    carrier.setDevNoReply(st.carrier_rpt_md != 0);
    RfRxTest& rx = *rf_rx_test_ctrl;
    rx.le_rx_v2.setChannelValue(st.rx_ch);
    rx.le_rx_v2.setPhyIdx(st.rx_phy);
    rx.le_rx_v2.setModulationIndex(st.rx_modu);
    // A stored 0 or 1 becomes a flag; storedInt has already limited these to [0, 1].
    rx.read_rssi_enable = st.rx_rd_rssi != 0;
    rx.only_view_read_enable = st.rx_log_view_mode != 0;
    rf_tx_t_cont = st.tx_tcont;
}

// ---- configuration file -------------------------------------------------

bool RfTestDlg::checkAllowOpen() const {
    // The state may be replaced only while both links are closed and none of the three tests runs.
    return !linkOpen() && !tx_running && !carrier_running && !rx_running;
}

bool RfTestDlg::saveToConfigFile(const QString& path) const {
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    gol.face_cfg->saveRfFaceStrConfigToFile(out, false);
    gol.face_cfg->saveRfFaceIntConfigToFile(out, false);
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}

int RfTestDlg::openFromConfigFile(const QString& path) {
    // The routing and the running tests depend on the state; the File menu
    // asks checkAllowOpen first, and a direct caller gets the same answer.
    if (!checkAllowOpen())
        return -1;
    // Returns -1 both for a refused open and for a load that reports fewer than one item; 1 means
    // the state was re-read. Re-reading through storedInt resets any out-of-range value the file
    // brought in.
    if (gol.face_cfg->loadTabConfigFile(path, CfgArea::RfTest) < 1)
        return -1;
    readConfigState();
    applyStateToRunners();
    // Before start-up, only st and the store change; initFaceView shows them later.
    if (inited)
        resetFaceSelectView();
    return 1;
}

void RfTestDlg::resetFaceSelectView() {
    if (!inited)
        return;
    setSelPortNum();
    setSerialBaudSelect();
    viewSerialParams();
    setUsbEditsView();
    {
        // The blocker keeps the selection from reaching onUsbDeviceChanged and being stored again.
        // A device name that is not listed leaves the current selection as it is.
        const QSignalBlocker blocker(usbDevCBox);
        const int idx = usbDevCBox->findText(st.usb_device);
        if (idx >= 0)
            usbDevCBox->setCurrentIndex(idx);
    }
    {
        // Switching the connection page here does not run onConFaceChanged; readConfigState has
        // already set con_mode.
        const QSignalBlocker blocker(conSettingTabWidget);
        conSettingTabWidget->setCurrentIndex(st.con_face);
    }
    // The mode tab is not blocked, so its change handlers run as for a user switch, including the
    // one that swaps the logs and the sweep results. The stored range 0 to 2 never selects the
    // Sweep page.
    rfTestModeTab->setCurrentIndex(st.test_face);
    viewTestSelections();
    setAllStartButtonsView();
    // Runs last, so the enabling rules see the boxes and start buttons already updated.
    setRfTestEnable();
}
