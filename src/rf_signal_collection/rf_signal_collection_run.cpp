// Collection boxes, start and stop, the timer tick and the bars.
#include "combox/extended_combobox.h"
#include "config/config.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_requests.h"
#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_signal_collection/rssi_chart_view.h"
#include "rf_signal_collection/rssi_collector.h"
#include "rf_signal_collection/rssi_waterfall_view.h"

#include "fun/safe_write.h"
#include "serial_port/serial_port_ctrl.h"
#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QStyle>
#include <QToolBar>

#include <QPushButton>
#include <QTimer>

namespace {
constexpr double kFirstReportWait = 0.1;
// The time box has a default entry at index 0 followed by 1 ms to 20 ms, so an index equals its
// milliseconds: 21 entries, indices 0 to 20.
constexpr int kMaxTimeItems = 20;
// The last-N box lists 1 to 100; index i stands for N = i + 1.
constexpr int kMaxLastNum = 100;

// Stores an integer setting of this panel under the given key.
void storeInt(const char* key, int value) {
    gol.face_cfg->setToRfSingIntCfgValue(QLatin1String(key), value);
}
} // namespace

// Fills the channel, time, last-N and dBm boxes with filling set, selects the stored values and
// connects the slots last, so none of this is written back.
void RfSignalCollectionDlg::initCollectionBoxes() {
    filling = true;
    start_box->addItems(matplot_x_val);
    end_box->addItems(matplot_x_val);
    QStringList times{gol.language->getStr(SIGNAL_TIME_DEFAULT_STR)};
    for (int ms = 1; ms <= kMaxTimeItems; ++ms)
        times << QStringLiteral("%1 ms").arg(ms);
    time_box->addItems(times);
    QStringList nums;
    for (int n = 1; n <= kMaxLastNum; ++n)
        nums << QString::number(n);
    max_num_box->addItems(nums);
    QStringList dbms;
    // One entry per dBm from SIGNAL_MIN_VAL upward, so index = value - SIGNAL_MIN_VAL. With -110
    // as the minimum, -60 is index 50.
    for (int v = SIGNAL_MIN_VAL; v <= SIGNAL_MAX_VAL; ++v)
        dbms << QString::number(v);
    min_rssi_box->addItems(dbms);
    max_rssi_box->addItems(dbms);
    filling = false;
    setCollectionBoxesView();
    auto on_index = [this](QComboBox* box, void (RfSignalCollectionDlg::*slot)(int)) {
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, slot);
    };
    on_index(start_box, &RfSignalCollectionDlg::onStartChChanged);
    on_index(end_box, &RfSignalCollectionDlg::onEndChChanged);
    on_index(time_box, &RfSignalCollectionDlg::onChTimeChanged);
    on_index(max_num_box, &RfSignalCollectionDlg::onMaxNumChanged);
    on_index(min_rssi_box, &RfSignalCollectionDlg::onMinRssiChanged);
    on_index(max_rssi_box, &RfSignalCollectionDlg::onMaxRssiChanged);
}

// Selects the stored value in every box, then pushes the scan time and the channel range to the
// protocol object. The range goes through applyChannelRange, which also asks for a redraw.
void RfSignalCollectionDlg::setCollectionBoxesView() {
    filling = true;
    start_box->setCurrentIndex(collection_start_idx);
    end_box->setCurrentIndex(collection_end_idx);
    // once_channel_time is the box index itself, 0 being the default entry.
    time_box->setCurrentIndex(once_channel_time);
    max_num_box->setCurrentIndex(max_rssi_num - 1);
    min_rssi_box->setCurrentIndex(dbm_range_min - SIGNAL_MIN_VAL);
    max_rssi_box->setCurrentIndex(dbm_range_max - SIGNAL_MIN_VAL);
    filling = false;
    protocol_ctrl->setOnceChannelTime(once_channel_time);
    applyChannelRange();
}

// The two channel boxes may be set in either order, so the range is their sorted pair and n counts
// both ends. For example, start 12 and end 5 give lower 5, higher 12 and n 8.
ChannelRange RfSignalCollectionDlg::getChannelRangeIdx() const {
    const int lower = std::min(collection_start_idx, collection_end_idx);
    const int higher = std::max(collection_start_idx, collection_end_idx);
    return {lower, higher, higher - lower + 1};
}

void RfSignalCollectionDlg::onStartChChanged(int idx) {
    // An unchanged index is ignored, so picking the same channel again neither rewrites the config
    // nor resends the range.
    if (filling || idx < 0 || idx > SIGNAL_TAIL_CH || idx == collection_start_idx)
        return;
    collection_start_idx = idx;
    storeInt("SGCL_START_FREQ", idx);
    applyChannelRange();
}

void RfSignalCollectionDlg::onEndChChanged(int idx) {
    if (filling || idx < 0 || idx > SIGNAL_TAIL_CH || idx == collection_end_idx)
        return;
    collection_end_idx = idx;
    storeInt("SGCL_END_FREQ", idx);
    applyChannelRange();
}

void RfSignalCollectionDlg::applyChannelRange() {
    // The protocol object swaps ends on its own; widening it first makes the
    // two setters land on exactly the panel's range, so the start command
    // asks for the channels the reports are checked against.
    const ChannelRange range = getChannelRangeIdx();
    protocol_ctrl->setEndChannel(RfSignalCollectionContrl::MAX_CHANNEL);
    protocol_ctrl->setStartChannel(range.lower);
    protocol_ctrl->setEndChannel(range.higher);
    // Bars of channels that left the range drop to 0 at once; the bars inside keep their heights
    // until the next scan.
    bars.clearOutside(range.lower, range.higher);
    Q_EMIT matplot_updated_view();
}

void RfSignalCollectionDlg::onChTimeChanged(int idx) {
    // Index 0 is the default entry and is a valid setting.
    if (filling || idx < 0 || idx > kMaxTimeItems || idx == once_channel_time)
        return;
    once_channel_time = idx;
    storeInt("SGCL_CH_TIM", idx);
    protocol_ctrl->setOnceChannelTime(idx);
}

// There is no equality check here, so picking the same N again stores it again. The history is
// trimmed to a smaller N only at the next addScan.
void RfSignalCollectionDlg::onMaxNumChanged(int idx) {
    if (filling || idx < 0 || idx >= kMaxLastNum)
        return;
    max_rssi_num = idx + 1;
    storeInt("SGCL_MAX_LAST_N", max_rssi_num);
}

// The minimum must stay strictly below the maximum. A choice at or above it is undone by
// reselecting the old value, with the box silenced so this slot is not entered again. New limits
// apply from the next scan and redraw; stored heights are not recomputed.
void RfSignalCollectionDlg::onMinRssiChanged(int idx) {
    if (filling || idx < 0)
        return;
    const int v = idx + SIGNAL_MIN_VAL;
    if (v < dbm_range_max) {
        dbm_range_min = v;
        storeInt("SGCL_MIN_RSSI", v);
        return;
    }
    const QSignalBlocker block(min_rssi_box);
    min_rssi_box->setCurrentIndex(dbm_range_min - SIGNAL_MIN_VAL);
}

// Mirror of onMinRssiChanged: the maximum must stay strictly above the minimum, and a refused
// choice is put back the same way.
void RfSignalCollectionDlg::onMaxRssiChanged(int idx) {
    if (filling || idx < 0)
        return;
    const int v = idx + SIGNAL_MIN_VAL;
    if (v > dbm_range_min) {
        dbm_range_max = v;
        storeInt("SGCL_MAX_RSSI", v);
        return;
    }
    const QSignalBlocker block(max_rssi_box);
    max_rssi_box->setCurrentIndex(dbm_range_max - SIGNAL_MIN_VAL);
}

// Only the range and scan-time boxes are locked while collecting; last-N and the dBm limits stay
// editable.
void RfSignalCollectionDlg::setCollectionBoxesEnabled(bool on) {
    for (QComboBox* box : {static_cast<QComboBox*>(start_box), static_cast<QComboBox*>(end_box),
                           static_cast<QComboBox*>(time_box)})
        box->setEnabled(on);
}

// Stops locally only and sends nothing to the board. It therefore serves both after an explicit
// stop command and when the port is already gone.
void RfSignalCollectionDlg::setCollectionStopped() {
    collection_timer->stop();
    collection_state = false;
    setCollectionBoxesEnabled(true);
    setCollectionButtonView();
}

bool RfSignalCollectionDlg::sendStopCmd() {
    return collector->sendStopCmd();
}

bool RfSignalCollectionDlg::startCollection() {
    return collector->begin();
}

// Stopping sends the stop command and resets locally. Starting needs an open port and clears the
// previous run's history. If begin fails, every bar is lowered and redrawn and a communication
// error is shown. On success the timer drives checkCollection.
void RfSignalCollectionDlg::collectionCtrlClicked() {
    if (!init_done)
        return;
    setStatusView();
    if (collection_state) {
        collection_timer->stop();
        sendStopCmd();
        setCollectionStopped();
        return;
    }
    if (!port_open)
        return;
    // clearHistory keeps the bars, so the previous picture stays visible until the first new scan
    // replaces it.
    bars.clearHistory();
    scan_history.clear();
    if (!startCollection()) {
        bars.clearAll();
        setMatplotView();
        QString text = gol.language->getStr(COMMUNICATION_FAIL_STR);
        // Nothing RSSI-like came back: most likely the wrong board's port.
        if (!collector->heardFrames())
            text += QLatin1Char(' ') + gol.language->getStr(SIGNAL_NO_RSSI_FRAMES_STR);
        viewStatus(2, text);
        return;
    }
    collection_timer->start(COLLECTION_DATA_TIMES);
    collection_state = true;
    setCollectionBoxesEnabled(false);
    setCollectionButtonView();
}

// Stops a running collection without touching any widget; the stop command is sent only while the
// port is open.
void RfSignalCollectionDlg::closeStopCollection() {
    if (!collection_state)
        return;
    collection_timer->stop();
    if (port_open)
        sendStopCmd();
    collection_state = false;
}

// Timer tick: takes every scan the collector holds and redraws once if any of them was accepted.
// accepted is or-ed after the call, so every scan is still offered to the bars.
void RfSignalCollectionDlg::checkCollection() {
    if (!collection_state || !port_open)
        return;
    bool accepted = false;
    for (const QVector<int>& values : collector->takeScans(kFirstReportWait))
        accepted = setScanRssiToView(values) || accepted;
    if (accepted)
        Q_EMIT matplot_updated_view();
}

// A scan counts only if the bars take it. A scan of the wrong length for the current range is
// therefore also kept out of the waterfall history.
bool RfSignalCollectionDlg::setScanRssiToView(const QVector<int>& values) {
    const ChannelRange range = getChannelRangeIdx();
    if (!bars.addScan(values, range.lower, range.n, max_rssi_num, dbm_range_min, dbm_range_max))
        return false;
    scan_history.add(QDateTime::currentMSecsSinceEpoch(), range.lower, values);
    return true;
}

// Copies the bar heights under the bars' lock, then draws them with the current dBm limits. The
// waterfall is refreshed only while visible, and CSV export is enabled once any scan is stored.
void RfSignalCollectionDlg::setMatplotView() {
    if (!chart)
        return;
    const RssiBarData::Heights h = bars.snapshot();
    chart->setBars(h.max, h.cur, dbm_range_min, dbm_range_max);
    waterfall->setRange(dbm_range_min, dbm_range_max);
    if (waterfall->isVisibleTo(chart))
        waterfall->refresh();
    csv_action->setEnabled(!scan_history.isEmpty());
}

// Places the waterfall under the chart's plot and adds its show/hide and CSV actions to the
// chart's tool bar. Needs chart to exist.
void RfSignalCollectionDlg::initHistoryView() {
    waterfall = new RssiWaterfallView(chart);
    waterfall->setObjectName(QStringLiteral("rssiWaterfall"));
    waterfall->setHistory(&scan_history);
    // Reserves room on the plot's right side as wide as the waterfall's scale plus 4 px.
    chart->addBelowPlot(waterfall, 0, RssiWaterfallView::scaleRoom() + 4);
    // The history's columns stand under the bars: one horizontal map for both.
    waterfall->setColumnSource([this] {
        const RssiChartView::ColumnSpan s = chart->channelColumns(waterfall);
        return RssiWaterfallView::Columns{s.first, s.last, s.clip_left, s.clip_right};
    });
    QToolBar* bar = chart->toolBar();
    bar->addSeparator();
    waterfall_action = bar->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QString());
    waterfall_action->setCheckable(true);
    waterfall_action->setChecked(true);
    connect(waterfall_action, &QAction::toggled, this, [this](bool on) {
        waterfall->setVisible(on);
        if (on)
            waterfall->refresh();
    });
    csv_action = bar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton), QString());
    csv_action->setEnabled(false);
    connect(csv_action, &QAction::triggered, this, &RfSignalCollectionDlg::saveScansCsv);
}

bool RfSignalCollectionDlg::writeScansCsv(const QString& path) const {
    return safe_write::writeFile(path, scan_history.csvText());
}

// Exports the whole scan history; nothing happens without a FunUi or with an empty history. A name
// without a suffix gets .csv, and a failed write is reported with the save-failure text.
void RfSignalCollectionDlg::saveScansCsv() {
    auto* fun_ui = dynamic_cast<FunUi*>(gol.fun.get());
    if (!fun_ui || scan_history.isEmpty())
        return;
    const QString title = gol.language->getStr(SIGNAL_SAVE_CSV_STR);
    QString path = fun_ui->getSaveFile({{QStringLiteral("csv"), QStringLiteral(".csv")}},
                                       QStringLiteral("rssi.csv"), title, QString());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    if (!writeScansCsv(path))
        requestMessageView(title, 0, 3, path, gol.language->getStr(SAVE_FAIL_STR));
}
