// The transmitter, receiver and carrier pages: boxes, edits, check boxes,
// start and stop buttons, the enabling rules and the test-ended views.
#include "rf_test/rf_test_dlg.h"

#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "fun/fun.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "res/font.h"
#include "rf_test/rf_carrier_test.h"
#include "rf_test/rf_rx_test.h"
#include "rf_test/rf_sweep_page.h"
#include "rf_test/rf_tx_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>

namespace {
constexpr int kIconPlay = 61;
constexpr int kIconStop = 62;

void storeInt(const QString& key, int value) {
    gol.face_cfg->setToRfTestIntCfgValue(key, value);
}

// A whole number in [min, max] typed into an edit, or -1 (an empty edit too).
int editNumber(const QString& text, int min, int max) {
    const StrData data = Fun::getStrData(text, min, max, 5, false);
    return data.ok && !text.isEmpty() ? data.value : -1;
}
} // namespace

// Fills the three test pages and shows the stored choices before connectTestHandlers runs, so
// filling and selecting write nothing to the configuration.
void RfTestDlg::initTestPages() {
    // The tab's currentChanged is connected later, so showing the stored page does not store it
    // again.
    rfTestModeTab->setCurrentIndex(st.test_face);
    // Channel, data length and power lists are long: type-to-filter boxes.
    auto extended = [](QWidget* page, QComboBox*& box, QGridLayout* grid) {
        box = new ExtendedComboBox(page, 12, sizedTemplate(box), grid);
        box->lineEdit()->setFont(box->font());
    };
    auto plain = [](QWidget* page, QComboBox*& box, QGridLayout* grid) {
        box = new MyQComboBox(page, sizedTemplate(box), grid);
    };
    extended(rfTxTab, rfTxChCbx, txGridLayout);
    extended(rfTxTab, rfTxDataLenCbx, txGridLayout);
    plain(rfTxTab, rfTxPayloadCbx, txGridLayout);
    plain(rfTxTab, rfTxPhyCbx, txGridLayout);
    extended(rfTxTab, rfTxPowCbx, txGridLayout);
    extended(rfRxTab, rfRxChCbx, rxGridLayout);
    plain(rfRxTab, rfRxPhyCbx, rxGridLayout);
    plain(rfRxTab, rfRxModuIdxCbx, rxGridLayout);
    extended(rfCarrierTab, rfCarrierChCbx, carrierGridLayout);
    extended(rfCarrierTab, rfCarrierPowCbx, carrierGridLayout);

    const std::pair<QComboBox*, QStringList> lists[] = {
        {rfTxChCbx, HciLeTxV2::channel_items},      {rfTxDataLenCbx, HciLeTxV2::data_len_items},
        {rfTxPayloadCbx, HciLeTxV2::payload_items}, {rfTxPhyCbx, HciLeTxV2::phy_items},
        {rfTxPowCbx, HciTxPower::power_items},      {rfRxChCbx, HciLeRxV2::channel_items},
        {rfRxPhyCbx, HciLeRxV2::phy_items},         {rfRxModuIdxCbx, HciLeRxV2::modu_items},
        {rfCarrierChCbx, HciLeTxV2::channel_items}, {rfCarrierPowCbx, HciTxPower::power_items}};
    for (const auto& [box, items] : lists) {
        box->addItems(items);
        // Text typed into an editable box is never added as a new entry.
        box->setInsertPolicy(QComboBox::NoInsert);
    }
    viewTestSelections();
    connectTestHandlers();
    setAllStartButtonsView();
    // Runner threads emit these through setStopTxTest and its siblings; with Qt's automatic
    // connection the slots then run queued on the dialog's thread, where widgets may be touched.
    connect(this, &RfTestDlg::rf_tx_test_overed, this, &RfTestDlg::setTxTestOverView);
    connect(this, &RfTestDlg::rf_carrier_test_overed, this, &RfTestDlg::setCarrierTestOverView);
    connect(this, &RfTestDlg::rf_rx_test_overed, this, &RfTestDlg::setRxStopTestView);
    setRfTestEnable();
}

// Matches the template's height to its size hint, keeping its width, and returns it for the
// replacement's constructor.
QComboBox* RfTestDlg::sizedTemplate(QComboBox* box) {
    box->resize(box->width(), box->sizeHint().height());
    return box;
}

// An index outside the list, e.g. -1 or 40 for a box of 40 entries, falls back to the first entry.
void RfTestDlg::setBoxIndex(QComboBox* box, int idx) {
    box->setCurrentIndex(idx >= 0 && idx < box->count() ? idx : 0);
}

void RfTestDlg::connectTestHandlers() {
    connect(rfTestModeTab, &QTabWidget::currentChanged, this, &RfTestDlg::onTestFaceChanged);
    // One row per box: its configuration key and the field that mirrors its index, so a single
    // lambda serves all ten boxes.
    struct BoxHandler {
        QComboBox* box;
        const char* key;
        int* field;
    };
    const BoxHandler handlers[] = {{rfTxChCbx, "RF_TX_CH_IDX", &st.tx_ch},
                                   {rfTxDataLenCbx, "RF_TX_DLEN_IDX", &st.tx_dlen},
                                   {rfTxPayloadCbx, "RF_TX_PAYLOAD_IDX", &st.tx_payload},
                                   {rfTxPhyCbx, "RF_TX_PHY_IDX", &st.tx_phy},
                                   {rfTxPowCbx, "RF_TX_POW_IDX", &st.tx_pow},
                                   {rfRxChCbx, "RF_RX_CH_IDX", &st.rx_ch},
                                   {rfRxPhyCbx, "RF_RX_PHY_IDX", &st.rx_phy},
                                   {rfRxModuIdxCbx, "RF_RX_MODU_IDX", &st.rx_modu},
                                   {rfCarrierChCbx, "RF_CARRIER_CH_IDX", &st.carrier_ch},
                                   {rfCarrierPowCbx, "RF_CARRIER_POW_IDX", &st.carrier_pow}};
    for (const BoxHandler& h : handlers) {
        // The key is a string literal, so the captured pointer stays valid for the life of the
        // connection.
        connect(h.box, qOverload<int>(&QComboBox::currentIndexChanged), this,
                [this, key = h.key, field = h.field](int idx) { onTestBoxChanged(key, field, idx); });
    }
    connect(rfTxPackNumLEdit, &QLineEdit::editingFinished, this, &RfTestDlg::onPacketsEdited);
    connect(rfTxContLEdit, &QLineEdit::editingFinished, this, &RfTestDlg::onTestTimesEdited);
    // clicked comes only from the user, not from setChecked in viewTestSelections, so showing a
    // loaded state does not write it back or reach the runners here.
    connect(rfTxDevNoRxCkBox, &QCheckBox::clicked, this, [this](bool on) {
        st.tx_dev_rpt_md = on ? 1 : 0;
        storeInt(QStringLiteral("RF_TX_DEV_RPT_MD"), st.tx_dev_rpt_md);
        rf_tx_test_ctrl->setDevNoReply(on);
    });
    connect(rfCarrierDevNoRptCkBox, &QCheckBox::clicked, this, [this](bool on) {
        st.carrier_rpt_md = on ? 1 : 0;
        storeInt(QStringLiteral("RF_TX_CARRIER_RPT_MD"), st.carrier_rpt_md);
        rf_carrier_test_ctrl->setDevNoReply(on);
    });
    connect(rfRdRssiCkBox, &QCheckBox::clicked, this, [this](bool on) {
        st.rx_rd_rssi = on ? 1 : 0;
        storeInt(QStringLiteral("RF_RX_RD_RSSI"), st.rx_rd_rssi);
        rf_rx_test_ctrl->read_rssi_enable = on;
    });
    connect(rfRxMegViewCkBox, &QCheckBox::clicked, this, [this](bool on) {
        st.rx_log_view_mode = on ? 1 : 0;
        storeInt(QStringLiteral("RF_RX_LOG_VIEW_MODE"), st.rx_log_view_mode);
        rf_rx_test_ctrl->only_view_read_enable = on;
    });
    connect(rfTxStartBt, &QPushButton::clicked, this, &RfTestDlg::onTxStartClicked);
    connect(rfRxStartBt, &QPushButton::clicked, this, &RfTestDlg::onRxStartClicked);
    connect(rfCarrierStartBt, &QPushButton::clicked, this, &RfTestDlg::onCarrierStartClicked);
    // Reading the count is a separate request; its button is enabled only while an Rx test runs on
    // an open link.
    connect(rfRxReadRxCntBt, &QPushButton::clicked, this, [this] { rf_rx_test_ctrl->startReadRxCount(); });
}

void RfTestDlg::onTestFaceChanged(int idx) {
    // The stored choice covers the three test pages; the Sweep page is not
    // one of its values.
    if (idx == kSweepPageIndex)
        return;
    st.test_face = idx;
    storeInt(QStringLiteral("RF_TEST_FACE"), idx);
}

// idx -1 comes from a cleared box and is ignored; an accepted pick updates the field and the
// configuration, then applyStateToRunners is called.
void RfTestDlg::onTestBoxChanged(const char* key, int* field, int idx) {
    if (idx < 0)
        return;
    *field = idx;
    storeInt(QLatin1String(key), idx);
    applyStateToRunners();
}

void RfTestDlg::onPacketsEdited() {
    // 0 to 65535 packets, where 0 means no count and the test runs until stopped. Rejected or
    // empty text restores the last value, and an accepted value is written back in plain form,
    // e.g. 7 for an accepted 007.
    const int packets = editNumber(rfTxPackNumLEdit->text(), 0, 65535);
    if (packets < 0) {
        rfTxPackNumLEdit->setText(QString::number(st.tx_pkn));
        return;
    }
    st.tx_pkn = packets;
    storeInt(QStringLiteral("RF_TX_PKN"), packets);
    rf_tx_test_ctrl->tx_packet_count.setPacketCount(packets);
    rfTxPackNumLEdit->setText(QString::number(packets));
    // The test-times edit depends on a nonzero packet count, so the enabling is refreshed.
    setRfTestEnable();
}

void RfTestDlg::onTestTimesEdited() {
    // At least 1; the value goes to both st.tx_tcont and rf_tx_t_cont.
    const int times = editNumber(rfTxContLEdit->text(), 1, 65535);
    if (times < 0) {
        rfTxContLEdit->setText(QString::number(st.tx_tcont));
        return;
    }
    st.tx_tcont = times;
    rf_tx_t_cont = times;
    storeInt(QStringLiteral("RF_TX_TCONT"), times);
    rfTxContLEdit->setText(QString::number(times));
}

// With a packet count a second click does nothing and the end comes back through
// setTxTestOverView; without one a second click stops the test.
void RfTestDlg::onTxStartClicked() {
    if (!tx_running) {
        // The flag and the locked boxes come before startTxTest, so the settings cannot change
        // once the runner starts.
        tx_running = true;
        setStartButtonView(rfTxStartBt, true, st.tx_pkn > 0);
        setRfTestEnable();
        rf_tx_test_ctrl->startTxTest();
        return;
    }
    // A counted test ends by itself; its button only shows that it runs.
    if (st.tx_pkn > 0)
        return;
    rf_tx_test_ctrl->stopTxTest();
    tx_running = false;
    setStartButtonView(rfTxStartBt, false, false);
    setRfTestEnable();
}

void RfTestDlg::onCarrierStartClicked() {
    if (!carrier_running) {
        carrier_running = true;
        setStartButtonView(rfCarrierStartBt, true, false);
        setRfTestEnable();
        rf_carrier_test_ctrl->startCarrierTest();
        return;
    }
    carrier_running = false;
    rf_carrier_test_ctrl->stopCarrierTest();
    setStartButtonView(rfCarrierStartBt, false, false);
    setRfTestEnable();
}

void RfTestDlg::onRxStartClicked() {
    if (!rx_running) {
        rx_running = true;
        setStartButtonView(rfRxStartBt, true, false);
        setRfTestEnable();
        rf_rx_test_ctrl->startRxTest();
        return;
    }
    rx_running = false;
    rf_rx_test_ctrl->setStopTest();
    setStartButtonView(rfRxStartBt, false, false);
    setRfTestEnable();
}

// Three looks: green START_TEST_STR when idle, red STOP_TEST_STR while an open-ended test runs,
// and orange TEST_RUN_STR with a stop icon while a counted test runs, whose clicks do nothing.
void RfTestDlg::setStartButtonView(QPushButton* button, bool running, bool counted) {
    const LanguageControl& lang = *gol.language;
    if (!running) {
        button->setText(lang.getStr(START_TEST_STR));
        button->setStyleSheet(Font::getTxtColorStr(QStringLiteral("rgb(0,200,0)")));
        button->setIcon(FunUi::getQtStdIcon(kIconPlay));
    } else if (counted) {
        button->setText(lang.getStr(TEST_RUN_STR));
        button->setStyleSheet(Font::getTxtColorStr(QStringLiteral("rgb(255,100,0)")));
        button->setIcon(FunUi::getQtStdIcon(kIconStop));
    } else {
        button->setText(lang.getStr(STOP_TEST_STR));
        button->setStyleSheet(Font::getTxtColorStr(QStringLiteral("rgb(200,0,0)")));
        button->setIcon(FunUi::getQtStdIcon(kIconStop));
    }
}

// The Tx button shows the counted look when a nonzero packet count is stored.
void RfTestDlg::setAllStartButtonsView() {
    setStartButtonView(rfTxStartBt, tx_running, st.tx_pkn > 0);
    setStartButtonView(rfRxStartBt, rx_running, false);
    setStartButtonView(rfCarrierStartBt, carrier_running, false);
}

// Start buttons need an open link and no sweep, the open buttons only no sweep. Each page's
// settings lock while its own test runs, whatever the link. The Rx count read and the RSSI box
// need the link and a running Rx test; the message-view box is always enabled.
void RfTestDlg::setRfTestEnable() {
    // A sweep may borrow the open link: the tab's tests and the open buttons
    // wait for it.
    const bool sweeping = sweep_page && sweep_page->isRunning();
    const bool link = linkOpen() && !sweeping;
    for (QPushButton* button : {rfTxStartBt, rfRxStartBt, rfCarrierStartBt})
        button->setEnabled(link);
    portOpenCtrlBt->setEnabled(!sweeping);
    usbOpenCtrlBt->setEnabled(!sweeping);
    for (QWidget* w : std::initializer_list<QWidget*>{rfTxChCbx, rfTxDataLenCbx, rfTxPayloadCbx, rfTxPhyCbx,
                                                      rfTxPowCbx, rfTxPackNumLEdit, rfTxDevNoRxCkBox})
        w->setEnabled(!tx_running);
    // The repeat-count edit also needs a packet count: with tx_pkn 0 it stays disabled even when
    // idle.
    rfTxContLEdit->setEnabled(!tx_running && st.tx_pkn > 0);
    for (QWidget* w : std::initializer_list<QWidget*>{rfRxChCbx, rfRxPhyCbx, rfRxModuIdxCbx})
        w->setEnabled(!rx_running);
    rfRxReadRxCntBt->setEnabled(link && rx_running);
    rfRdRssiCkBox->setEnabled(link && rx_running);
    for (QWidget* w :
         std::initializer_list<QWidget*>{rfCarrierChCbx, rfCarrierPowCbx, rfCarrierDevNoRptCkBox})
        w->setEnabled(!carrier_running);
    rfRxMegViewCkBox->setEnabled(true);
}

// Reached through the runner's end signal, or with false from stopAllTestsView; the tx_running
// check turns a late or repeated report into a no-op, and stopTxTest is called only when result is
// true.
void RfTestDlg::setTxTestOverView(bool result) {
    if (!tx_running)
        return;
    tx_running = false;
    if (result)
        rf_tx_test_ctrl->stopTxTest();
    setStartButtonView(rfTxStartBt, false, false);
    setRfTestEnable();
}

void RfTestDlg::setCarrierTestOverView(bool result) {
    if (!carrier_running)
        return;
    carrier_running = false;
    if (result)
        rf_carrier_test_ctrl->stopCarrierTest();
    setStartButtonView(rfCarrierStartBt, false, false);
    setRfTestEnable();
}

void RfTestDlg::setRxStopTestView(bool result) {
    if (!rx_running)
        return;
    rx_running = false;
    if (result)
        rf_rx_test_ctrl->setStopTest();
    setStartButtonView(rfRxStartBt, false, false);
    setRfTestEnable();
}

// Runner threads: only signals from here on.
void RfTestDlg::setStopTxTest(bool result) {
    // A runner whose link has closed since its first call reports nothing, so an old test cannot
    // reset the buttons of a newer one; on the dialog thread the check always passes.
    if (linkCallAllowed())
        Q_EMIT rf_tx_test_overed(result);
}

void RfTestDlg::setStopCarrierTest(bool result) {
    if (linkCallAllowed())
        Q_EMIT rf_carrier_test_overed(result);
}

void RfTestDlg::setRxStopTest(bool result) {
    if (linkCallAllowed())
        Q_EMIT rf_rx_test_overed(result);
}

// Box changes made here reach onTestBoxChanged once the handlers are connected, while setText and
// setChecked raise neither editingFinished nor clicked, so edits and check boxes write nothing
// back.
void RfTestDlg::viewTestSelections() {
    const std::pair<QComboBox*, int> indices[] = {
        {rfTxChCbx, st.tx_ch},           {rfTxDataLenCbx, st.tx_dlen},
        {rfTxPayloadCbx, st.tx_payload}, {rfTxPhyCbx, st.tx_phy},
        {rfTxPowCbx, st.tx_pow},         {rfRxChCbx, st.rx_ch},
        {rfRxPhyCbx, st.rx_phy},         {rfRxModuIdxCbx, st.rx_modu},
        {rfCarrierChCbx, st.carrier_ch}, {rfCarrierPowCbx, st.carrier_pow}};
    for (const auto& [box, idx] : indices)
        setBoxIndex(box, idx);
    // Numbers are shown as stored; they are checked only when the user finishes editing.
    rfTxPackNumLEdit->setText(QString::number(st.tx_pkn));
    rfTxContLEdit->setText(QString::number(st.tx_tcont));
    // A loaded file sets the device-no-reply flags too; their boxes must not
    // keep the previous state.
    rfTxDevNoRxCkBox->setChecked(st.tx_dev_rpt_md != 0);
    rfCarrierDevNoRptCkBox->setChecked(st.carrier_rpt_md != 0);
    rfRdRssiCkBox->setChecked(st.rx_rd_rssi != 0);
    rfRxMegViewCkBox->setChecked(st.rx_log_view_mode != 0);
}
