/*
 * Builds the RF test dialog's widget tree in code, using the object names given at each call.
 * setupUi puts a scrolling left column, holding the connection tabs (serial and USB) above the
 * test-mode tabs (Tx, Rx, Carrier), beside a right column of two log views. Each page method fills
 * a tab widget that its caller has already created, so the tab pages must exist before the page
 * methods run. The anonymous-namespace helpers give every widget the same font and its object
 * name. fitLeftColumn has to run after all pages are filled, because it measures them.
 */
#include "rf_test/rf_test_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// Every widget goes through this, so the whole form shares one family and only the size and weight
// differ.
QFont timesFont(int points, bool bold = false) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(points);
    font.setBold(bold);
    return font;
}

// The widget is created with a parent, so Qt's object tree deletes it together with the parent.
// The object name is taken exactly as passed, so code that looks widgets up by name finds them
// under these names.
template <typename W> W* make(QWidget* parent, const char* name, int points = 10, bool bold = false) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    w->setFont(timesFont(points, bold));
    return w;
}

// Right alignment keeps each grid label flush against the field in the column to its right.
QLabel* rightLabel(QWidget* parent, const char* name, int points = 10) {
    QLabel* label = make<QLabel>(parent, name, points);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A button centred in its own row, as the designer lays the open and start
// buttons out.
QPushButton* centredButton(QWidget* parent, QVBoxLayout* column, const char* name, int points,
                           int min_width) {
    // Equal stretches on both sides of the button keep it in the middle of the row at any column
    // width. The row layout belongs to the column once it is added.
    auto* row = new QHBoxLayout();
    QPushButton* button = make<QPushButton>(parent, name, points);
    button->setMinimumWidth(min_width);
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    column->addLayout(row);
    return button;
}

// Five characters are enough for values up to 99999, such as a repetition count of 65535, and the
// width cap keeps the field from filling the grid cell.
QLineEdit* numberEdit(QWidget* parent, const char* name) {
    QLineEdit* edit = make<QLineEdit>(parent, name, 12, true);
    edit->setMaxLength(5);
    edit->setMaximumWidth(80);
    return edit;
}

// Without wrapping, a long line scrolls sideways instead of breaking. With the custom policy, Qt
// shows no menu of its own and emits customContextMenuRequested instead.
QPlainTextEdit* logView(QWidget* parent, const char* name) {
    QPlainTextEdit* log = make<QPlainTextEdit>(parent, name);
    log->setReadOnly(true);
    log->setLineWrapMode(QPlainTextEdit::NoWrap);
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    return log;
}
} // namespace

// The left column goes into the horizontal layout before the right one, so it sits on the left.
// Both sides are built in full before setupUi returns.
void Ui_rf_face::setupUi(QDialog* rf_face) {
    rf_face->setObjectName(QStringLiteral("rf_face"));
    rf_face->setFont(timesFont(10));
    // Passing the dialog installs this as its top-level layout. The small margins and spacing
    // leave most of the room to the widgets.
    rfFaceLayout = new QHBoxLayout(rf_face);
    rfFaceLayout->setObjectName(QStringLiteral("rfFaceLayout"));
    rfFaceLayout->setContentsMargins(2, 2, 2, 2);
    rfFaceLayout->setSpacing(4);

    rfLeftScrollArea = make<QScrollArea>(rf_face, "rfLeftScrollArea");
    rfLeftScrollArea->setFrameShape(QFrame::NoFrame);
    // With widgetResizable, the scroll area stretches the inner widget to fill the viewport, and
    // scroll bars appear only when the viewport is smaller than the widget's size hint.
    rfLeftScrollArea->setWidgetResizable(true);
    // Sideways too: the splitter may leave the column narrower than it needs.
    rfLeftScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rfLeftWidget = make<QWidget>(rfLeftScrollArea, "rfLeftWidget");
    auto* left = new QVBoxLayout(rfLeftWidget);
    left->setObjectName(QStringLiteral("rfLeftLayout"));
    left->setContentsMargins(0, 0, 0, 0);
    // The call order sets the stacking order: the connection tabs are added to the column first,
    // so they sit above the test tabs.
    setupConnection(rfLeftWidget, left);
    setupTestPages(rfLeftWidget, left);
    // setWidget comes after both groups are built, so the scroll area takes in a finished column.
    rfLeftScrollArea->setWidget(rfLeftWidget);
    rfFaceLayout->addWidget(rfLeftScrollArea);
    // This must follow setWidget and the page setups, because it reads the size hint of the filled
    // column. Called earlier, it would give a width too narrow for the pages.
    fitLeftColumn();

    rfRightWidget = make<QWidget>(rf_face, "rfRightWidget");
    setupLogs(rfRightWidget);
    rfFaceLayout->addWidget(rfRightWidget);
}

// Both pages are created and added before setupSerialPage and setupUsbPage run, because those
// methods lay out onto portSettingTab and usbSettingTab. The tab titles are left empty here.
void Ui_rf_face::setupConnection(QWidget* parent, QVBoxLayout* column) {
    conSettingTabWidget = make<QTabWidget>(parent, "conSettingTabWidget");
    portSettingTab = make<QWidget>(conSettingTabWidget, "portSettingTab");
    usbSettingTab = make<QWidget>(conSettingTabWidget, "usbSettingTab");
    conSettingTabWidget->addTab(portSettingTab, QString());
    conSettingTabWidget->addTab(usbSettingTab, QString());
    setupSerialPage();
    setupUsbPage();
    column->addWidget(conSettingTabWidget);
}

void Ui_rf_face::setupSerialPage() {
    QWidget* page = portSettingTab;
    auto* column = new QVBoxLayout(page);
    // The grid is created without a parent and becomes owned by the page's column when addLayout
    // takes it.
    portGridLayout = new QGridLayout();
    portGridLayout->setObjectName(QStringLiteral("portGridLayout"));
    labelPortNum = rightLabel(page, "labelPortNum");
    portNumCbx = make<QComboBox>(page, "portNumCbx");
    // The port combo box is sized for at least five characters rather than for its longest entry.
    portNumCbx->setMinimumContentsLength(5);
    portNumCbx->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    labelPortRate = rightLabel(page, "labelPortRate");
    portRateCbx = make<QComboBox>(page, "portRateCbx");
    // An editable rate box also accepts a rate typed by the user that is not in its list.
    portRateCbx->setEditable(true);
    labelPortCkBit = rightLabel(page, "labelPortCkBit");
    portCkBitCbx = make<QComboBox>(page, "portCkBitCbx");
    labelPortDataBit = rightLabel(page, "labelPortDataBit");
    portDataBitCbx = make<QComboBox>(page, "portDataBitCbx");
    labelPortStopBit = rightLabel(page, "labelPortStopBit");
    portStopBitCbx = make<QComboBox>(page, "portStopBitCbx");
    // The null pair keeps grid row 1 empty, which leaves a gap between the port number and the
    // rate rows.
    const std::pair<QLabel*, QComboBox*> rows[] = {
        {labelPortNum, portNumCbx},         {nullptr, nullptr},
        {labelPortRate, portRateCbx},       {labelPortCkBit, portCkBitCbx},
        {labelPortDataBit, portDataBitCbx}, {labelPortStopBit, portStopBitCbx}};
    // The bound 6 must match the number of entries in rows. Null rows are skipped, so they take no
    // widgets but still take up a grid index.
    for (int row = 0; row < 6; ++row) {
        if (!rows[row].first)
            continue;
        portGridLayout->addWidget(rows[row].first, row, 0);
        portGridLayout->addWidget(rows[row].second, row, 1);
    }
    // Only the field column stretches, so extra width goes to the combo boxes and the labels keep
    // their natural width.
    portGridLayout->setColumnStretch(1, 1);
    column->addLayout(portGridLayout);
    portOpenCtrlBt = centredButton(page, column, "portOpenCtrlBt", 12, 100);
    // The closing stretch takes all the spare height, which keeps the grid and the open button at
    // the top of the tab.
    column->addStretch(1);
}

void Ui_rf_face::setupUsbPage() {
    QWidget* page = usbSettingTab;
    auto* column = new QVBoxLayout(page);
    usbGridLayout = new QGridLayout();
    usbGridLayout->setObjectName(QStringLiteral("usbGridLayout"));
    usbVidLabel = rightLabel(page, "usbVidLabel");
    // These two texts are fixed and end in "0x", so the field beside each label holds only the hex
    // digits.
    usbVidLabel->setText(QStringLiteral("USB VID 0x"));
    usbVidLineEdit = make<QLineEdit>(page, "usbVidLineEdit", 10, true);
    usbPidLabel = rightLabel(page, "usbPidLabel");
    usbPidLabel->setText(QStringLiteral("USB PID 0x"));
    usbPidLineEdit = make<QLineEdit>(page, "usbPidLineEdit", 10, true);
    usbFilterLabel = rightLabel(page, "usbFilterLabel");
    usbFilterLineEdit = make<QLineEdit>(page, "usbFilterLineEdit", 10, true);
    usbDeviceLabel = rightLabel(page, "usbDeviceLabel");
    usbDevCBox = make<QComboBox>(page, "usbDevCBox", 10, true);
    usbDevCBox->setMinimumContentsLength(5);
    usbDevCBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    usbGridLayout->addWidget(usbVidLabel, 0, 0);
    usbGridLayout->addWidget(usbVidLineEdit, 0, 1);
    usbGridLayout->addWidget(usbPidLabel, 1, 0);
    usbGridLayout->addWidget(usbPidLineEdit, 1, 1);
    usbGridLayout->addWidget(usbFilterLabel, 2, 0);
    usbGridLayout->addWidget(usbFilterLineEdit, 2, 1);
    usbGridLayout->addWidget(usbDeviceLabel, 3, 0);
    usbGridLayout->addWidget(usbDevCBox, 3, 1);
    usbGridLayout->setColumnStretch(1, 1);
    column->addLayout(usbGridLayout);
    devVersionLabel = make<QLabel>(page, "devVersionLabel");
    devVersionLabel->setTextFormat(Qt::RichText);
    // The label's MinimumExpanding vertical policy makes it grow into the spare height. This page
    // has no closing stretch, so that growth pushes the open button to the bottom.
    devVersionLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    devVersionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(devVersionLabel);
    usbOpenCtrlBt = centredButton(page, column, "usbOpenCtrlBt", 12, 100);
}

// Tab order is Tx, Rx, Carrier, and each page method relies on its tab already existing.
void Ui_rf_face::setupTestPages(QWidget* parent, QVBoxLayout* column) {
    rfTestModeTab = make<QTabWidget>(parent, "rfTestModeTab");
    rfTxTab = make<QWidget>(rfTestModeTab, "rfTxTab");
    rfRxTab = make<QWidget>(rfTestModeTab, "rfRxTab");
    rfCarrierTab = make<QWidget>(rfTestModeTab, "rfCarrierTab");
    rfTestModeTab->addTab(rfTxTab, QString());
    rfTestModeTab->addTab(rfRxTab, QString());
    rfTestModeTab->addTab(rfCarrierTab, QString());
    setupTxPage();
    setupRxPage();
    setupCarrierPage();
    // Index 2 is the third tab added, so the dialog opens on the Carrier page.
    rfTestModeTab->setCurrentIndex(2);
    // Stretch factor 1 gives this tab widget the column's extra height, while the connection tabs
    // keep their size hint.
    column->addWidget(rfTestModeTab, 1);
}

void Ui_rf_face::setupTxPage() {
    QWidget* page = rfTxTab;
    auto* column = new QVBoxLayout(page);
    txGridLayout = new QGridLayout();
    txGridLayout->setObjectName(QStringLiteral("txGridLayout"));
    rfTxFreqLabel = rightLabel(page, "rfTxFreqLabel", 12);
    rfTxChCbx = make<QComboBox>(page, "rfTxChCbx", 12, true);
    rfTxDataLenLabel = rightLabel(page, "rfTxDataLenLabel", 12);
    rfTxDataLenCbx = make<QComboBox>(page, "rfTxDataLenCbx", 12, true);
    rfTxPkPldLabel = rightLabel(page, "rfTxPkPldLabel", 12);
    rfTxPayloadCbx = make<QComboBox>(page, "rfTxPayloadCbx", 12, true);
    rfTxPhyLabel = rightLabel(page, "rfTxPhyLabel", 12);
    rfTxPhyCbx = make<QComboBox>(page, "rfTxPhyCbx", 12, true);
    rfTxPowerLabel = rightLabel(page, "rfTxPowerLabel", 12);
    rfTxPowCbx = make<QComboBox>(page, "rfTxPowCbx", 12, true);
    const std::pair<QLabel*, QComboBox*> rows[] = {{rfTxFreqLabel, rfTxChCbx},
                                                   {rfTxDataLenLabel, rfTxDataLenCbx},
                                                   {rfTxPkPldLabel, rfTxPayloadCbx},
                                                   {rfTxPhyLabel, rfTxPhyCbx},
                                                   {rfTxPowerLabel, rfTxPowCbx}};
    // The bound 5 matches the five pairs. Rows 5 and 6 are filled by hand below, because they hold
    // a line edit instead of a combo box.
    for (int row = 0; row < 5; ++row) {
        txGridLayout->addWidget(rows[row].first, row, 0);
        txGridLayout->addWidget(rows[row].second, row, 1);
    }
    labelTxPackNum = rightLabel(page, "labelTxPackNum", 12);
    rfTxPackNumLEdit = numberEdit(page, "rfTxPackNumLEdit");
    rfTxPknExpLabel = make<QLabel>(page, "rfTxPknExpLabel", 9);
    // The packet count field and its explanation share one grid cell. The label takes the leftover
    // width, so the field stays at its capped width.
    auto* packets_row = new QHBoxLayout();
    packets_row->addWidget(rfTxPackNumLEdit);
    packets_row->addWidget(rfTxPknExpLabel, 1);
    txGridLayout->addWidget(labelTxPackNum, 5, 0);
    txGridLayout->addLayout(packets_row, 5, 1);
    labelTxCont = rightLabel(page, "labelTxCont", 12);
    rfTxContLEdit = numberEdit(page, "rfTxContLEdit");
    txGridLayout->addWidget(labelTxCont, 6, 0);
    txGridLayout->addWidget(rfTxContLEdit, 6, 1);
    txGridLayout->setColumnStretch(1, 1);
    column->addLayout(txGridLayout);
    rfTxDevNoRxCkBox = make<QCheckBox>(page, "rfTxDevNoRxCkBox", 12);
    column->addWidget(rfTxDevNoRxCkBox);
    // The stretch comes before the start button, so the button sits at the bottom of the tab and
    // the settings sit at the top.
    column->addStretch(1);
    rfTxStartBt = centredButton(page, column, "rfTxStartBt", 14, 120);
}

void Ui_rf_face::setupRxPage() {
    QWidget* page = rfRxTab;
    auto* column = new QVBoxLayout(page);
    rxGridLayout = new QGridLayout();
    rxGridLayout->setObjectName(QStringLiteral("rxGridLayout"));
    rfRxFreqLabel = rightLabel(page, "rfRxFreqLabel", 12);
    rfRxChCbx = make<QComboBox>(page, "rfRxChCbx", 12, true);
    rfRxPhylabel = rightLabel(page, "rfRxPhylabel", 12);
    rfRxPhyCbx = make<QComboBox>(page, "rfRxPhyCbx", 12, true);
    rfRxModuLabel = rightLabel(page, "rfRxModuLabel", 12);
    rfRxModuIdxCbx = make<QComboBox>(page, "rfRxModuIdxCbx", 12, true);
    rxGridLayout->addWidget(rfRxFreqLabel, 0, 0);
    rxGridLayout->addWidget(rfRxChCbx, 0, 1);
    rxGridLayout->addWidget(rfRxPhylabel, 1, 0);
    rxGridLayout->addWidget(rfRxPhyCbx, 1, 1);
    rxGridLayout->addWidget(rfRxModuLabel, 2, 0);
    rxGridLayout->addWidget(rfRxModuIdxCbx, 2, 1);
    rxGridLayout->setColumnStretch(1, 1);
    column->addLayout(rxGridLayout);
    // The trailing stretch keeps the read button and the RSSI check box together at the left of
    // the row.
    auto* read_row = new QHBoxLayout();
    rfRxReadRxCntBt = make<QPushButton>(page, "rfRxReadRxCntBt", 12);
    rfRdRssiCkBox = make<QCheckBox>(page, "rfRdRssiCkBox", 12);
    read_row->addWidget(rfRxReadRxCntBt);
    read_row->addWidget(rfRdRssiCkBox);
    read_row->addStretch(1);
    column->addLayout(read_row);
    rfRxMegViewCkBox = make<QCheckBox>(page, "rfRxMegViewCkBox", 12);
    column->addWidget(rfRxMegViewCkBox);
    column->addStretch(1);
    rfRxStartBt = centredButton(page, column, "rfRxStartBt", 14, 120);
}

// This page follows the same pattern as the Tx page: a grid, an option check box, a stretch, and
// then a start button at the bottom.
void Ui_rf_face::setupCarrierPage() {
    QWidget* page = rfCarrierTab;
    auto* column = new QVBoxLayout(page);
    carrierGridLayout = new QGridLayout();
    carrierGridLayout->setObjectName(QStringLiteral("carrierGridLayout"));
    rfCarrierFreqLabel = rightLabel(page, "rfCarrierFreqLabel", 12);
    rfCarrierChCbx = make<QComboBox>(page, "rfCarrierChCbx", 12, true);
    rfCarrierPowerLabel = rightLabel(page, "rfCarrierPowerLabel", 12);
    rfCarrierPowCbx = make<QComboBox>(page, "rfCarrierPowCbx", 12, true);
    carrierGridLayout->addWidget(rfCarrierFreqLabel, 0, 0);
    carrierGridLayout->addWidget(rfCarrierChCbx, 0, 1);
    carrierGridLayout->addWidget(rfCarrierPowerLabel, 1, 0);
    carrierGridLayout->addWidget(rfCarrierPowCbx, 1, 1);
    carrierGridLayout->setColumnStretch(1, 1);
    column->addLayout(carrierGridLayout);
    rfCarrierDevNoRptCkBox = make<QCheckBox>(page, "rfCarrierDevNoRptCkBox", 12);
    column->addWidget(rfCarrierDevNoRptCkBox);
    column->addStretch(1);
    rfCarrierStartBt = centredButton(page, column, "rfCarrierStartBt", 14, 120);
}

// Each log view fills its tab with zero margins. The test log is added first, so it has index 0.
void Ui_rf_face::setupLogs(QWidget* parent) {
    auto* column = new QVBoxLayout(parent);
    column->setContentsMargins(0, 0, 0, 0);
    rfLogTabWidget = make<QTabWidget>(parent, "rfLogTabWidget");
    rfTestLogTab = make<QWidget>(rfLogTabWidget, "rfTestLogTab");
    rfTranLogTab = make<QWidget>(rfLogTabWidget, "rfTranLogTab");
    auto* test_layout = new QVBoxLayout(rfTestLogTab);
    test_layout->setContentsMargins(0, 0, 0, 0);
    rfTestLogPTE = logView(rfTestLogTab, "rfTestLogPTE");
    test_layout->addWidget(rfTestLogPTE);
    auto* tran_layout = new QVBoxLayout(rfTranLogTab);
    tran_layout->setContentsMargins(0, 0, 0, 0);
    rfTranLogPTE = logView(rfTranLogTab, "rfTranLogPTE");
    tran_layout->addWidget(rfTranLogPTE);
    rfLogTabWidget->addTab(rfTestLogTab, QString());
    rfLogTabWidget->addTab(rfTranLogTab, QString());
    // Index 1 is the transfer log, so that tab is the one shown first.
    rfLogTabWidget->setCurrentIndex(1);
    column->addWidget(rfLogTabWidget);
}

void Ui_rf_face::fitLeftColumn() {
    // The width of the vertical bar is added because the bar, when it appears, takes that width
    // out of the viewport. For example, a column hint of 300 and a bar hint of 16 give a minimum
    // width of 316.
    const int bar = rfLeftScrollArea->verticalScrollBar()->sizeHint().width();
    // Wide enough for every text of the column; a narrower window scrolls
    // the whole tab, not the texts.
    rfLeftScrollArea->setMinimumWidth(rfLeftWidget->sizeHint().width() + bar);
}
