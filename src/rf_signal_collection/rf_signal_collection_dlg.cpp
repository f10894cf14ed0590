/*
 * Implements the RF signal collection tab. The constructor sets up only labels, colours and signal
 * connections. initFaceView builds the chart and history view, creates the serial port, the
 * protocol and the collector, and loads the stored settings. Settings are read from the shared
 * face configuration, and any value out of range is corrected and written back. The collection
 * timer drives checkCollection. The port's disconnect callback reaches the GUI through a queued
 * signal. reflashTexts touches the chart, the boxes and the waterfall objects, so texts are only
 * refreshed after init_done is set.
 */
#include "rf_signal_collection/rf_signal_collection_dlg.h"

#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_requests.h"
#include "res/font.h"
#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "rf_signal_collection/rssi_chart_view.h"
#include "rf_signal_collection/rssi_collector.h"
#include "rf_signal_collection/rssi_waterfall_view.h"

#include "fun/safe_write.h"
#include "serial_port/serial_port_ctrl.h"
#include <QAbstractItemView>
#include <QAction>

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Qt standard pixmaps of the two buttons.
constexpr int kIconPlay = 61;
constexpr int kIconStop = 62;
constexpr int kIconPause = 63;

// Looks up a text by its id in the current language.
QString str(int id) {
    return gol.language->getStr(id);
}
} // namespace

RfSignalCollectionDlg::RfSignalCollectionDlg(QWidget* parent) : QWidget(parent) {
    ui.setupUi(this);
    for (int i = 0; i < SIGNAL_CH_MAX; ++i) {
        // Channel i is labelled 2402 + 2·i, so channel 0 shows 2402 and channel 12 shows 2426.
        matplot_x_val << QString::number(2402 + 2 * i);
        // The three advertising channels stand out in the chart.
        matplot_bar_color << ((i == 0 || i == 12 || i == SIGNAL_TAIL_CH) ? QStringLiteral("green")
                                                                         : QStringLiteral("blue"));
    }
    replaceBoxes();
    collection_timer = new QTimer(this);
    // The timer is only connected here, not started.
    connect(collection_timer, &QTimer::timeout, this, &RfSignalCollectionDlg::checkCollection);
    connect(this, &RfSignalCollectionDlg::matplot_updated_view, this, &RfSignalCollectionDlg::setMatplotView);
    // Emitted on the port's receive thread; the slot touches widgets.
    connect(this, &RfSignalCollectionDlg::collection_serial_disconnected, this,
            &RfSignalCollectionDlg::onSerialDisconnectd, Qt::QueuedConnection);
}

// Members are destroyed in reverse order of declaration, so the collector, which holds references
// to the port and the protocol, goes before them.
RfSignalCollectionDlg::~RfSignalCollectionDlg() {
    // Stopping the timer first keeps any poll from running while the link is being closed.
    collection_timer->stop();
    if (serial) {
        // The callback refers to this panel; drop it before the link's
        // thread is joined.
        serial->setSerialDisconnectCallBack({});
        serial->close();
    }
}

void RfSignalCollectionDlg::replaceBoxes() {
    // The form builds the boxes as these kinds already.
    port_num_box = static_cast<MyQComboBox*>(ui.portNumCBox);
    // The casts are unchecked, so setupUi must keep building these boxes as MyQComboBox and
    // ExtendedComboBox.
    start_box = static_cast<ExtendedComboBox*>(ui.startChCBox);
    end_box = static_cast<ExtendedComboBox*>(ui.endChCBox);
    time_box = static_cast<ExtendedComboBox*>(ui.chTimeComboBox);
    max_num_box = static_cast<ExtendedComboBox*>(ui.maxLastNumCBox);
    min_rssi_box = static_cast<ExtendedComboBox*>(ui.minRssiComboBox);
    max_rssi_box = static_cast<ExtendedComboBox*>(ui.maxRssiComboBox);
    // The scroll bars are those of the lists; styling only the lists keeps
    // the boxes themselves on the plain style.
    for (QComboBox* box : {ui.portRateCBox, ui.portCheckBitCBox, ui.portDataBitCBox, ui.portStopBitCBox})
        box->view()->setStyleSheet(Font::scroll_bar_content);
}

void RfSignalCollectionDlg::initFaceView() {
    // Only the first call builds anything; later calls return at once.
    if (init_done)
        return;
    init_done = true;
    chart = new RssiChartView(this);
    chart->setObjectName(QStringLiteral("matplotCanvas"));
    ui.matplotLayout->addWidget(chart);
    chart->setChannels(matplot_x_val, matplot_bar_color);
    initHistoryView();

    serial = std::make_unique<SerialPortCtrl>();
    protocol_ctrl = std::make_unique<RfSignalCollectionContrl>();
    // The collector keeps references to both objects; they must outlive it, which the member order
    // ensures.
    collector = std::make_unique<RssiCollector>(*serial, *protocol_ctrl);
    serial->setSerialDisconnectCallBack([this] { dealSerialDisconnect(); });
    // Settings are read before the boxes are filled, so the boxes open on the stored values.
    readSettings();
    initPortBoxes();
    findPortView();
    initCollectionBoxes();
    // The collection button starts disabled.
    ui.collectionCtrlButton->setEnabled(false);
    connect(ui.portCtrlButton, &QPushButton::clicked, this, &RfSignalCollectionDlg::portCtrlClicked);
    connect(ui.collectionCtrlButton, &QPushButton::clicked, this,
            &RfSignalCollectionDlg::collectionCtrlClicked);
    // Runs last because it writes into the chart, the boxes and the waterfall objects built above.
    reflashTexts();
}

void RfSignalCollectionDlg::reflashView() {
    // Texts are redrawn only when the language has changed since the last apply. Before
    // initFaceView nothing is built, so nothing is drawn.
    if (!init_done || applied_language == gol.language->getIntModel())
        return;
    reflashTexts();
}

void RfSignalCollectionDlg::reflashTexts() {
    applied_language = gol.language->getIntModel();
    ui.portGroupBox->setTitle(str(PORT_SETTINGS_STR));
    ui.collectionGBox->setTitle(str(SIGNAL_COLLECTION_SET_STR));
    ui.channelGroupBox->setTitle(str(COLLECTION_CHANNEL_STR));
    ui.chScanTimeGroupBox->setTitle(str(ONCE_CH_SCAN_TIMES_STR));
    ui.maxRssiGroupBox->setTitle(str(MAX_FOR_LAST_SCANS_STR));
    ui.rssiRangeGroupBox->setTitle(str(RSSI_RANGE_STR));
    ui.portNumLabel->setText(str(PORT_COM_STR));
    ui.portRateLabel->setText(str(PORT_RATE_STR));
    ui.portChcekBitLabel->setText(str(PORT_CK_BIT_STR));
    ui.portDataBitLabel->setText(str(PORT_DATA_BIT_STR));
    ui.portStopBitLabel->setText(str(PORT_STOP_BIT_STR));
    setPortButtonView();
    setCollectionButtonView();
    ui.fitSettingColumn();
    // The titles keep their own words and add what the axes count in; the
    // numbers over the bars are unsigned, so the y title says so.
    const QString sep = QStringLiteral("  ·  ");
    chart->setTexts(str(SIGNAL_FREQ_STR) + sep + str(SIGNAL_X_UNIT_STR),
                    str(SIGNAL_RSSI_STR) + sep + str(SIGNAL_LABEL_UNIT_STR), str(SIGNAL_MAX_RSSI_STR),
                    str(SIGNAL_RSSI_STR));
    chart->setToolTexts(str(SIGNAL_HOME_STR), str(SIGNAL_PAN_STR), str(SIGNAL_ZOOM_STR),
                        str(SIGNAL_SAVE_FIG_STR));
    // Only the first time entry carries words, and it is renamed only once the box has been
    // filled.
    if (time_box->count() > 0)
        time_box->setItemText(0, str(SIGNAL_TIME_DEFAULT_STR));
    waterfall_action->setText(str(SIGNAL_WATERFALL_STR));
    waterfall_action->setToolTip(str(SIGNAL_WATERFALL_STR));
    csv_action->setText(str(SIGNAL_SAVE_CSV_STR));
    csv_action->setToolTip(str(SIGNAL_SAVE_CSV_STR));
    waterfall->setTitle(str(SIGNAL_WATERFALL_STR), str(SIGNAL_SCANS_STR), str(SIGNAL_SCAN_AXIS_STR));
    // Redraws the chart so the new titles take effect.
    setMatplotView();
}

void RfSignalCollectionDlg::setPortButtonView() {
    ui.portCtrlButton->setText(str(port_open ? PORT_CLOSE_STR : PORT_OPEN_STR));
    ui.portCtrlButton->setIcon(FunUi::getQtStdIcon(port_open ? kIconPause : kIconPlay));
}

void RfSignalCollectionDlg::setCollectionButtonView() {
    ui.collectionCtrlButton->setText(str(collection_state ? STOP_COLLECTION_STR : START_COLLECTION_STR));
    ui.collectionCtrlButton->setStyleSheet(Font::getTxtColorStr(
        collection_state ? QStringLiteral("rgb(200,0,0)") : QStringLiteral("rgb(0,200,0)")));
    ui.collectionCtrlButton->setIcon(FunUi::getQtStdIcon(collection_state ? kIconStop : kIconPlay));
}

// Code 1 marks a ready device and code 2 a missing one; lose only picks which of the two missing
// texts is shown.
void RfSignalCollectionDlg::setStatusView(bool lose) {
    if (port_open)
        viewStatus(1, str(RF_DEV_REDY_STR));
    else
        viewStatus(2, str(lose ? RF_DEV_LOSE_STR : RF_DEV_NO_CONNECT_STR));
}

// The status is kept so that statusCode and statusText report the last line shown.
void RfSignalCollectionDlg::viewStatus(int code, const QString& text) {
    status_code = code;
    status_text = text;
    requestStatusView(code, text);
}

void RfSignalCollectionDlg::readSettings() {
    FaceConfig& cfg = *gol.face_cfg;
    // A value that no box can show (hand-edited or foreign settings) falls
    // back to the default and is written back, like the range corrections.
    auto read = [&cfg](const char* key, int lo, int hi, int fallback) {
        const QString k = QLatin1String(key);
        const int v = cfg.getIntCfg(k).value_or(fallback);
        if (v >= lo && v <= hi)
            return v;
        cfg.setToRfSingIntCfgValue(k, fallback);
        return fallback;
    };
    port_rate = read("SGCL_PORT_BAUD", 1, 1000000, 115200);
    // The upper bounds follow the sizes of the item lists, so each index names an existing item.
    port_parity_idx = read("SGCL_PORT_PARITY", 0, SerialPortCtrl::parity_items.size() - 1, 0);
    port_data_bits_idx = read("SGCL_PORT_DATA_BITS", 0, SerialPortCtrl::data_bits_items.size() - 1, 3);
    port_stop_bits_idx = read("SGCL_PORT_STOP_BITS", 0, SerialPortCtrl::stop_bits_items.size() - 1, 0);
    collection_start_idx = read("SGCL_START_FREQ", 0, SIGNAL_TAIL_CH, 0);
    collection_end_idx = read("SGCL_END_FREQ", 0, SIGNAL_TAIL_CH, SIGNAL_TAIL_CH);
    once_channel_time = read("SGCL_CH_TIM", 0, 20, 0);
    max_rssi_num = read("SGCL_MAX_LAST_N", 1, 100, 30);
    // The RSSI pair has no single range: each end is clamped on its own side and then the order is
    // checked. Example: a stored min of -30 and max of -40 pass both clamps, then fail the order
    // check and reset to SIGNAL_MIN_VAL and -20.
    dbm_range_min = cfg.getIntCfg(QStringLiteral("SGCL_MIN_RSSI")).value_or(SIGNAL_MIN_VAL);
    dbm_range_max = cfg.getIntCfg(QStringLiteral("SGCL_MAX_RSSI")).value_or(-20);
    if (dbm_range_min < SIGNAL_MIN_VAL) {
        dbm_range_min = SIGNAL_MIN_VAL;
        cfg.setToRfSingIntCfgValue(QStringLiteral("SGCL_MIN_RSSI"), dbm_range_min);
    }
    if (dbm_range_max > SIGNAL_MAX_VAL) {
        dbm_range_max = SIGNAL_MAX_VAL;
        cfg.setToRfSingIntCfgValue(QStringLiteral("SGCL_MAX_RSSI"), dbm_range_max);
    }
    if (dbm_range_min >= dbm_range_max) {
        // An empty or inverted range would draw nothing; use the defaults.
        dbm_range_min = SIGNAL_MIN_VAL;
        dbm_range_max = -20;
        cfg.setToRfSingIntCfgValue(QStringLiteral("SGCL_MIN_RSSI"), dbm_range_min);
        cfg.setToRfSingIntCfgValue(QStringLiteral("SGCL_MAX_RSSI"), dbm_range_max);
    }
    // The port name is taken as stored; whether it exists is not checked here.
    port_select = cfg.getStrCfg(QStringLiteral("SGCL_PORT")).value_or(QStringLiteral("COM1"));
}

bool RfSignalCollectionDlg::saveToConfigFile(const QString& path) const {
    SafeSaveFile file(path);
    // The file counts as saved only when the stream reports no error and commit succeeds; both are
    // checked before returning true.
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    gol.face_cfg->saveRfSingFaceIntConfigToFile(out, false);
    gol.face_cfg->saveRfSingFaceStrConfigToFile(out, false);
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}

int RfSignalCollectionDlg::openFromConfigFile(const QString& path) {
    // The menu asks checkAllowOpen first; changing the port parameters under
    // an open port would leave the boxes out of step with the link.
    if (port_open)
        return -1;
    // A result of zero or less is treated as nothing loaded, and the panel keeps its current
    // settings.
    if (gol.face_cfg->loadTabConfigFile(path, CfgArea::RfSing) <= 0)
        return -1;
    // The loaded values pass the same checks as at start-up, so out-of-range entries from the file
    // are corrected and written back.
    readSettings();
    // Before initFaceView the boxes are not filled; initFaceView reads the settings itself later.
    if (init_done) {
        setPortBoxesView();
        findPortView();
        setCollectionBoxesView();
    }
    // 1 means loaded, -1 means refused or failed.
    return 1;
}
