// Collection boxes, start and stop, the timer tick and the bars.
#include "combox/extended_combobox.h"
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "rf_signal_collection/rssi_chart_view.h"
#include "serial_port/serial_port_ctrl.h"

#include <QPushButton>
#include <QTimer>

namespace {
constexpr int kCmdTries = 3;
constexpr double kStartReplyWait = 1.0;
constexpr double kStopReplyWait = 0.1;
constexpr double kFirstReportWait = 0.1;
constexpr int kMaxTimeItems = 20;
constexpr int kMaxLastNum = 100;
// A tick never takes more than this many reports, so a board that streams
// faster than the tick can read cannot hold the GUI thread.
constexpr int kMaxReportsPerTick = 1000;

void storeInt(const char* key, int value) {
    gol.face_cfg->setToRfSingIntCfgValue(QLatin1String(key), value);
}
} // namespace

void RfSignalCollectionDlg::initCollectionBoxes() {
    filling = true;
    start_box->addItems(matplot_x_val);
    end_box->addItems(matplot_x_val);
    QStringList times{QStringLiteral("Default")};
    for (int ms = 1; ms <= kMaxTimeItems; ++ms)
        times << QStringLiteral("%1 ms").arg(ms);
    time_box->addItems(times);
    QStringList nums;
    for (int n = 1; n <= kMaxLastNum; ++n)
        nums << QString::number(n);
    max_num_box->addItems(nums);
    QStringList dbms;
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

void RfSignalCollectionDlg::setCollectionBoxesView() {
    filling = true;
    start_box->setCurrentIndex(collection_start_idx);
    end_box->setCurrentIndex(collection_end_idx);
    time_box->setCurrentIndex(once_channel_time);
    max_num_box->setCurrentIndex(max_rssi_num - 1);
    min_rssi_box->setCurrentIndex(dbm_range_min - SIGNAL_MIN_VAL);
    max_rssi_box->setCurrentIndex(dbm_range_max - SIGNAL_MIN_VAL);
    filling = false;
    protocol_ctrl->setOnceChannelTime(once_channel_time);
    applyChannelRange();
}

ChannelRange RfSignalCollectionDlg::getChannelRangeIdx() const {
    const int lower = std::min(collection_start_idx, collection_end_idx);
    const int higher = std::max(collection_start_idx, collection_end_idx);
    return {lower, higher, higher - lower + 1};
}

void RfSignalCollectionDlg::onStartChChanged(int idx) {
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
    bars.clearOutside(range.lower, range.higher);
    Q_EMIT matplot_updated_view();
}

void RfSignalCollectionDlg::onChTimeChanged(int idx) {
    if (filling || idx < 0 || idx > kMaxTimeItems || idx == once_channel_time)
        return;
    once_channel_time = idx;
    storeInt("SGCL_CH_TIM", idx);
    protocol_ctrl->setOnceChannelTime(idx);
}

void RfSignalCollectionDlg::onMaxNumChanged(int idx) {
    if (filling || idx < 0 || idx >= kMaxLastNum)
        return;
    max_rssi_num = idx + 1;
    storeInt("SGCL_MAX_LAST_N", max_rssi_num);
}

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

void RfSignalCollectionDlg::setCollectionBoxesEnabled(bool on) {
    for (QComboBox* box : {static_cast<QComboBox*>(start_box), static_cast<QComboBox*>(end_box),
                           static_cast<QComboBox*>(time_box)})
        box->setEnabled(on);
}

void RfSignalCollectionDlg::setCollectionStopped() {
    collection_timer->stop();
    collection_state = false;
    setCollectionBoxesEnabled(true);
    setCollectionButtonView();
}

bool RfSignalCollectionDlg::sendStopCmd() {
    using C = RfSignalCollectionContrl;
    return sendCmdForReport(C::getStopCmd(), C::getStopCmdReportHead(), C::getStopCmdReportLen(),
                            &C::checkStopReport, kStopReplyWait);
}

bool RfSignalCollectionDlg::startCollection() {
    using C = RfSignalCollectionContrl;
    return sendCmdForReport(protocol_ctrl->getStartCmd(), C::getStartCmdReportHead(),
                            C::getStartCmdReportLen(), &C::checkStartReport, kStartReplyWait);
}

bool RfSignalCollectionDlg::sendCmdForReport(const QByteArray& cmd, const QByteArray& head, int len,
                                             bool (*check)(const QByteArray&), double wait_s) {
    for (int i = 0; i < kCmdTries; ++i) {
        serial->clearRxBuffer();
        if (!serial->send(cmd))
            continue;
        const SerialReadResult rpt = serial->readAt(head, len, wait_s);
        if (rpt.ok && check(rpt.data))
            return true;
    }
    return false;
}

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
    bars.clearHistory();
    if (serial->readAll().ok)
        sendStopCmd();
    if (!startCollection()) {
        viewStatus(2, gol.language->getStr(COMMUNICATION_FAIL_STR));
        return;
    }
    collection_timer->start(COLLECTION_DATA_TIMES);
    collection_state = true;
    setCollectionBoxesEnabled(false);
    setCollectionButtonView();
}

void RfSignalCollectionDlg::closeStopCollection() {
    if (!collection_state)
        return;
    collection_timer->stop();
    if (port_open)
        sendStopCmd();
    collection_state = false;
}

void RfSignalCollectionDlg::checkCollection() {
    if (!collection_state || !port_open)
        return;
    const QByteArray head = protocol_ctrl->getColloctionHeadVal();
    const int len = protocol_ctrl->getCollectionPackLen();
    SerialReadResult rpt = serial->readAt(head, len, kFirstReportWait);
    bool accepted = false;
    for (int taken = 0; rpt.ok && taken < kMaxReportsPerTick; ++taken) {
        const RfCollectionValues vals = protocol_ctrl->checkAndGetCollectionVal(rpt.data);
        if (vals.ok && setScanRssiToView(vals.values))
            accepted = true;
        rpt = serial->readAt(head, len, 0);
    }
    if (accepted)
        Q_EMIT matplot_updated_view();
}

bool RfSignalCollectionDlg::setScanRssiToView(const QVector<int>& values) {
    const ChannelRange range = getChannelRangeIdx();
    return bars.addScan(values, range.lower, range.n, max_rssi_num, dbm_range_min, dbm_range_max);
}

void RfSignalCollectionDlg::setMatplotView() {
    if (!chart)
        return;
    const RssiBarData::Heights h = bars.snapshot();
    chart->setBars(h.max, h.cur, dbm_range_min, dbm_range_max);
}
