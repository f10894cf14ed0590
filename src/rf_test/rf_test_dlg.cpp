// Construction, start-up, texts and status of the RF test tab.
#include "rf_test/rf_test_dlg.h"

#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "fun/fun.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_requests.h"
#include "res/font.h"
#include "rf_test/rf_carrier_test.h"
#include "rf_test/rf_rx_test.h"
#include "rf_test/rf_sweep_page.h"
#include "rf_test/rf_test_dlg_log.h"
#include "rf_test/rf_tx_test.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/serial_port_ctrl.h"
#include "splitter/splitter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <algorithm>

RfTestDlg::RfTestDlg(QWidget* parent) : QDialog(parent) {
    // A tab page, not a window of its own.
    setWindowFlags(Qt::Widget);
    setupUi(this);
}

QString RfTestDlg::rxOverflowEntry(qint64 dropped) {
    return Font::formatColor(QStringLiteral("[") + Fun::getNowTimeStr() + QStringLiteral("]"),
                             Rgb{150, 150, 150}) +
           QStringLiteral(" ") +
           Font::formatColor(QStringLiteral("Receive buffer full (%1 bytes kept): %2 oldest bytes dropped, "
                                            "and more until the buffer is emptied")
                                 .arg(SerialPortCtrl::kRxBufferLimit)
                                 .arg(dropped),
                             Rgb{255, 127, 0});
}

RfTestDlg::~RfTestDlg() {
    // Removing the page switches the mode tabs; their handlers must not
    // reach a page or panel half torn down.
    disconnect(rfTestModeTab, nullptr, this, nullptr);
    // A sweep may be using the tab's link: it ends first.
    delete sweep_page;
    sweep_page = nullptr;
    // A loss reported from now on would reach a panel going away.
    if (serial_ctrl) {
        serial_ctrl->setSerialDisconnectCallBack({});
        serial_ctrl->setRxOverflowCallBack({});
    }
    // Runner threads still in a step call back into this panel; stop and
    // join them while the panel and its links are whole.
    rf_tx_test_ctrl.reset();
    rf_carrier_test_ctrl.reset();
    rf_rx_test_ctrl.reset();
    serial_ctrl.reset();
    usb_ctrl.reset();
}

void RfTestDlg::setUsbBackend(std::shared_ptr<HidBackend> backend) {
    usb_backend = std::move(backend);
}

void RfTestDlg::keyPressEvent(QKeyEvent* event) {
    // QDialog would hide the whole tab on Escape and click a default button
    // on Enter; as a tab page it handles neither.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RfTestDlg::initFaceView() {
    if (inited)
        return;
    inited = true;
    serial_ctrl = std::make_unique<SerialPortCtrl>();
    // The stored VID, PID and filter are handed over before every listing.
    usb_ctrl = std::make_unique<HidDeviceControl>(0, 0, QString(), usb_backend);
    rf_tx_test_ctrl = std::make_unique<RfTxTest>(this);
    rf_carrier_test_ctrl = std::make_unique<RfCarrierTest>(this);
    rf_rx_test_ctrl = std::make_unique<RfRxTest>(this);

    readConfigState();
    applyStateToRunners();

    initSplitter();
    setStatusView();
    setRfTestEnable();
    reflashView();

    initSerialPage();
    serial_ctrl->setSerialDisconnectCallBack([this] { dealSerialDisconnect(); });
    // Port thread: the entry reaches the transfer log through the queued
    // log signal.
    serial_ctrl->setRxOverflowCallBack(
        [this](qint64 dropped) { Q_EMIT rf_test_tran_log_view(rxOverflowEntry(dropped), 0); });
    connect(this, &RfTestDlg::rf_test_serial_disconnected, this, &RfTestDlg::setSerialDisconnect,
            Qt::QueuedConnection);
    initUsbPage();

    conSettingTabWidget->setCurrentIndex(st.con_face);
    con_mode = st.con_face;
    connect(conSettingTabWidget, &QTabWidget::currentChanged, this, &RfTestDlg::onConFaceChanged);
    initTestPages();
    initLogs();
    initSweepPage();
    // The boxes the pages now hold decide how wide the column must be.
    fitLeftColumn();
}

void RfTestDlg::initSweepPage() {
    sweep_page = new RfSweepPage(this, rfRightWidget);
    rfTestModeTab->addTab(sweep_page, gol.language ? gol.language->getStr(RF_SWEEP_STR) : QString());
    connect(sweep_page, &RfSweepPage::message, this, &RfTestDlg::showMessage);
    connect(sweep_page, &RfSweepPage::runningChanged, this, [this] {
        setRfTestEnable();
        setStatusView();
    });
    // The sweep's results take the place of the logs while its page shows.
    // The connection pages stay, so the page switcher never moves (the left
    // column scrolls when the sweep's settings need more height). The
    // results view is built when the page first shows.
    auto show_results = [this](int idx) {
        const bool sweep = idx == kSweepPageIndex;
        if (sweep)
            sweep_page->ensureResultsView();
        if (QWidget* results = sweep_page->resultsView())
            results->setVisible(sweep);
        rfLogTabWidget->setVisible(!sweep);
    };
    connect(rfTestModeTab, &QTabWidget::currentChanged, this, show_results);
    show_results(rfTestModeTab->currentIndex());
    if (gol.language)
        sweep_page->reflashTexts();
}

void RfTestDlg::abortRunners() {
    rf_tx_test_ctrl->abortRunning();
    rf_carrier_test_ctrl->abortRunning();
    rf_rx_test_ctrl->abortRunning();
}

void RfTestDlg::initSplitter() {
    constexpr int kHandle = 10;
    const int kLeft = std::max(240, rfLeftScrollArea->minimumWidth());
    splitter = new Splitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("rfSplitter"));
    splitter->setHandleWidth(kHandle);
    splitter->setChildrenCollapsible(false);
    rfFaceLayout->removeWidget(rfLeftScrollArea);
    rfFaceLayout->removeWidget(rfRightWidget);
    splitter->addWidget(rfLeftScrollArea);
    splitter->addWidget(rfRightWidget);
    rfFaceLayout->addWidget(splitter);
    if (isVisible() && width() > kLeft + kHandle) {
        splitter->setSizes({kLeft, width() - kLeft - kHandle});
    } else {
        splitter->setStretchFactor(0, 2);
        splitter->setStretchFactor(1, 5);
    }
}

void RfTestDlg::reflashView() {
    if (!gol.language || gol.language->getIntModel() == last_language)
        return;
    last_language = gol.language->getIntModel();
    reflashConnectionTexts();
    reflashTestTexts();
    fitLeftColumn();
}

void RfTestDlg::reflashConnectionTexts() {
    const LanguageControl& lang = *gol.language;
    conSettingTabWidget->setTabText(0, lang.getStr(PORT_SETTINGS_STR));
    labelPortNum->setText(lang.getStr(PORT_COM_STR));
    labelPortRate->setText(lang.getStr(PORT_RATE_STR));
    labelPortCkBit->setText(lang.getStr(PORT_CK_BIT_STR));
    labelPortDataBit->setText(lang.getStr(PORT_DATA_BIT_STR));
    labelPortStopBit->setText(lang.getStr(PORT_STOP_BIT_STR));
    conSettingTabWidget->setTabText(1, lang.getStr(USB_SETTING_STR));
    usbFilterLabel->setText(lang.getStr(USB_PATH_FILTER_STR));
    usbDeviceLabel->setText(lang.getStr(USB_DEVICE_NAME_STR));
    setSerialOpenView();
    setUsbOpenView();
    setDevVersionView();
}

void RfTestDlg::reflashTestTexts() {
    const LanguageControl& lang = *gol.language;
    rfTestModeTab->setTabText(0, lang.getStr(RF_TX_STR));
    rfTestModeTab->setTabText(1, lang.getStr(RF_RX_STR));
    rfTestModeTab->setTabText(2, lang.getStr(RF_CARRIER_STR));
    for (QLabel* label : {rfTxFreqLabel, rfRxFreqLabel, rfCarrierFreqLabel})
        label->setText(lang.getStr(RF_FREQ_STR));
    rfTxDataLenLabel->setText(lang.getStr(RF_TX_BYTES_STR));
    rfTxPkPldLabel->setText(lang.getStr(RF_TX_PLD_TYPE_STR));
    rfTxPhyLabel->setText(lang.getStr(RF_PHY_STR));
    rfRxPhylabel->setText(lang.getStr(RF_PHY_STR));
    rfTxPowerLabel->setText(lang.getStr(RF_TX_POWER_STR));
    rfCarrierPowerLabel->setText(lang.getStr(RF_TX_POWER_STR));
    rfTxPknExpLabel->setText(lang.getStr(RF_TX_KEEP_SEND_STR));
    labelTxPackNum->setText(lang.getStr(RF_TX_SEND_PKN_STR));
    labelTxCont->setText(lang.getStr(RF_TX_T_COUT_STR));
    rfTxDevNoRxCkBox->setText(lang.getStr(RF_DEVICE_NO_RPT_STR));
    rfCarrierDevNoRptCkBox->setText(lang.getStr(RF_DEVICE_NO_RPT_STR));
    rfRxModuLabel->setText(lang.getStr(RF_RX_MODU_STR));
    rfRxReadRxCntBt->setText(lang.getStr(RF_READ_RX_CNT_STR));
    rfRdRssiCkBox->setText(lang.getStr(RF_READ_RSSI_STR));
    rfRxMegViewCkBox->setText(lang.getStr(RF_ALL_MEG_VIEW_STR));
    rfLogTabWidget->setTabText(0, lang.getStr(RF_LOG_VIEW_STR));
    rfLogTabWidget->setTabText(1, lang.getStr(RF_TRAN_LOG_VIEW_STR));
    setAllStartButtonsView();
    if (sweep_page) {
        rfTestModeTab->setTabText(kSweepPageIndex, lang.getStr(RF_SWEEP_STR));
        sweep_page->reflashTexts();
    }
}

void RfTestDlg::setToCurrentFaceView() {
    setStatusView();
}

void RfTestDlg::setStatusView(bool lose) {
    if (linkOpen()) {
        status_code = 1;
        status_text = gol.language->getStr(RF_DEV_REDY_STR);
    } else {
        status_code = 2;
        status_text = gol.language->getStr(lose ? RF_DEV_LOSE_STR : RF_DEV_NO_CONNECT_STR);
    }
    requestStatusView(status_code, status_text);
}

void RfTestDlg::showMessage(const QString& title, const QString& text, const QString& info) {
    Q_EMIT message_requested(title, text, info);
    if (!requestMessageView(title, 0, 3, text, info))
        qWarning().noquote() << title << ":" << text << info;
}

void RfTestDlg::clearLogs() {
    if (test_log)
        test_log->clear();
    if (tran_log)
        tran_log->clear();
    hci_capture.clear();
}
