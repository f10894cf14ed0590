// Port boxes, opening and closing the port, and loss of the device.
#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_requests.h"
#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "rf_signal_collection/rf_signal_collection_dlg.h"
#include "serial_port/serial_port_ctrl.h"

#include <QDebug>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {
// Milliseconds the GUI thread blocks after a successful open before the receive buffer is cleared;
// the wait is taken in portCtrlClicked.
constexpr int kOpenSettleMs = 100;
// Upper bound of the range 1..1000000 that a typed baud rate is checked against in onRateEdited:
// 1000000 is accepted, 1000001 is refused.
constexpr int kMaxTypedRate = 1000000;
} // namespace

// Fills the rate, parity, data-bit and stop-bit boxes while their signals are blocked, so the fill
// cannot reach the change slots. It then selects the stored settings and only after that connects
// the slots. The port-number box stays empty here and is filled by findPortView when clicked.
void RfSignalCollectionDlg::initPortBoxes() {
    {
        const QSignalBlocker b1(ui.portRateCBox), b2(ui.portCheckBitCBox), b3(ui.portDataBitCBox),
            b4(ui.portStopBitCBox);
        ui.portRateCBox->addItems(SerialPortCtrl::port_baud_items);
        ui.portCheckBitCBox->addItems(SerialPortCtrl::parity_items);
        ui.portDataBitCBox->addItems(SerialPortCtrl::data_bits_items);
        ui.portStopBitCBox->addItems(SerialPortCtrl::stop_bits_items);
    }
    // Runs before any connect, so selecting the stored indices writes nothing back to the config.
    setPortBoxesView();
    // A click on the port box rescans the devices, so a newly plugged adapter shows up without
    // restarting.
    connect(port_num_box, &MyQComboBox::clicked, this, &RfSignalCollectionDlg::findPortView);
    connect(port_num_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RfSignalCollectionDlg::onPortSelected);
    connect(ui.portRateCBox, QOverload<int>::of(&QComboBox::activated), this,
            &RfSignalCollectionDlg::onRateActivated);
    // Typed rates arrive through the line edit. A picked list entry arrives through activated,
    // which also fires when the current entry is picked again.
    connect(ui.portRateCBox->lineEdit(), &QLineEdit::textEdited, this, &RfSignalCollectionDlg::onRateEdited);
    connect(ui.portCheckBitCBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RfSignalCollectionDlg::onParityChanged);
    connect(ui.portDataBitCBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RfSignalCollectionDlg::onDataBitsChanged);
    connect(ui.portStopBitCBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RfSignalCollectionDlg::onStopBitsChanged);
}

// Shows the stored rate, parity, data bits and stop bits and pushes the same indices to the serial
// object. filling stays set throughout, so the change slots do not store them a second time.
void RfSignalCollectionDlg::setPortBoxesView() {
    filling = true;
    setSerialBaudSelect();
    ui.portCheckBitCBox->setCurrentIndex(port_parity_idx);
    ui.portDataBitCBox->setCurrentIndex(port_data_bits_idx);
    ui.portStopBitCBox->setCurrentIndex(port_stop_bits_idx);
    serial->setParity(port_parity_idx);
    serial->setDataBits(port_data_bits_idx);
    serial->setStopBits(port_stop_bits_idx);
    filling = false;
}

// Rebuilds the port list from a fresh scan. listing keeps onPortSelected from acting on the index
// changes that clear() and addItems() cause. With no device found, both lists are emptied and the
// serial object's port name is set empty.
void RfSignalCollectionDlg::findPortView() {
    listing = true;
    port_num_box->clear();
    const SerialPortList found = SerialPortFind::findPortList();
    if (found.count <= 0) {
        port_number.clear();
        port_list.clear();
        serial->setPortNum(QString());
    } else {
        // port_number holds the device names handed to the serial object and port_list the texts
        // shown in the box; they share one index, which setSelPortNum and onPortSelected rely on.
        port_number = found.devices;
        port_list = found.names;
        port_num_box->addItems(port_list);
        setSelPortNum();
    }
    listing = false;
}

// Keeps the stored port if it is still present; otherwise it falls back to the first device found
// and stores that one. It needs a non-empty port_number for first(), and findPortView calls it
// only after devices were found.
void RfSignalCollectionDlg::setSelPortNum() {
    int idx = port_number.indexOf(port_select);
    if (idx < 0) {
        idx = 0;
        port_select = port_number.first();
        gol.face_cfg->setToRfSingStrCfgStrValue(QStringLiteral("SGCL_PORT"), port_select);
    }
    port_num_box->setCurrentIndex(idx);
    serial->setPortNum(port_select);
}

// Ignores the index changes fired while findPortView refills the box, and the -1 that an emptied
// box reports.
void RfSignalCollectionDlg::onPortSelected(int idx) {
    if (listing || idx < 0 || idx >= port_number.size())
        return;
    port_select = port_number[idx];
    serial->setPortNum(port_select);
    gol.face_cfg->setToRfSingStrCfgStrValue(QStringLiteral("SGCL_PORT"), port_select);
}

// Shows port_rate in the rate box. A listed rate selects its entry; any other rate selects the
// last entry and writes the number into its edit text. The box's own signals are silenced
// meanwhile.
void RfSignalCollectionDlg::setSerialBaudSelect() {
    const QSignalBlocker block(ui.portRateCBox);
    serial->setPortRate(port_rate);
    const int idx = serial->findRateStrIndex(QString::number(port_rate));
    // For example, a typed rate such as 250000 that is not in the list gives a negative index and
    // takes the free-entry branch.
    if (idx >= 0 && idx < serial->getPortRateNum()) {
        ui.portRateCBox->setCurrentIndex(idx);
    } else {
        ui.portRateCBox->setCurrentIndex(serial->getPortRateNum() - 1);
        ui.portRateCBox->setEditText(QString::number(port_rate));
    }
}

// The last entry is the free-entry slot. Choosing it empties the edit text for typing and leaves
// port_rate as it was until onRateEdited accepts a number.
void RfSignalCollectionDlg::onRateActivated(int idx) {
    if (idx == serial->getPortRateNum() - 1) {
        ui.portRateCBox->setEditText(QString());
        return;
    }
    const int rate = serial->getIndxRateValue(idx);
    // A non-positive value from the lookup means the index has no usable rate, and nothing is
    // stored.
    if (rate <= 0)
        return;
    port_rate = rate;
    serial->setPortRate(rate);
    gol.face_cfg->setToRfSingIntCfgValue(QStringLiteral("SGCL_PORT_BAUD"), rate);
}

// Each keystroke is checked and applied at once. Typing 9600 stores 9, 96, 960 and then 9600 in
// turn. An empty field is left alone so the user can clear it and retype. A rejected text is
// replaced by the last accepted rate.
void RfSignalCollectionDlg::onRateEdited(const QString& text) {
    if (text.isEmpty())
        return;
    const StrData rate = Fun::getStrData(text, 1, kMaxTypedRate, 7, false);
    if (!rate.ok) {
        ui.portRateCBox->setEditText(QString::number(port_rate));
        return;
    }
    port_rate = rate.value;
    serial->setPortRate(port_rate);
    gol.face_cfg->setToRfSingIntCfgValue(QStringLiteral("SGCL_PORT_BAUD"), port_rate);
}

// Parity, data bits and stop bits follow one pattern. The index is kept and stored only when the
// serial object accepts it, and it is ignored while setPortBoxesView fills the boxes.
void RfSignalCollectionDlg::onParityChanged(int idx) {
    if (filling || !serial->setParity(idx))
        return;
    port_parity_idx = idx;
    gol.face_cfg->setToRfSingIntCfgValue(QStringLiteral("SGCL_PORT_PARITY"), idx);
}

void RfSignalCollectionDlg::onDataBitsChanged(int idx) {
    if (filling || !serial->setDataBits(idx))
        return;
    port_data_bits_idx = idx;
    gol.face_cfg->setToRfSingIntCfgValue(QStringLiteral("SGCL_PORT_DATA_BITS"), idx);
}

void RfSignalCollectionDlg::onStopBitsChanged(int idx) {
    if (filling || !serial->setStopBits(idx))
        return;
    port_stop_bits_idx = idx;
    gol.face_cfg->setToRfSingIntCfgValue(QStringLiteral("SGCL_PORT_STOP_BITS"), idx);
}

// Port settings are locked while the port is open and unlocked again on close or on loss of the
// device.
void RfSignalCollectionDlg::setPortBoxesEnabled(bool on) {
    for (QComboBox* box :
         {ui.portNumCBox, ui.portRateCBox, ui.portCheckBitCBox, ui.portDataBitCBox, ui.portStopBitCBox})
        box->setEnabled(on);
}

// Reports a failed open through the main window's message request; if that request returns false,
// the text goes to the debug log instead.
void RfSignalCollectionDlg::showOpenFailure() {
    const QString title = gol.language->getStr(PORT_OPEN_STR);
    const QString info = gol.language->getStr(PORT_OPEN_FAIL_STR);
    if (!requestMessageView(title, 0, QMessageBox::Critical, serial->getPortNum(), info))
        qWarning().noquote() << title << serial->getPortNum() << info;
}

// Toggles the port and does nothing until init_done is set. Closing resets the collection state
// locally and disables the collection button. Opening enables that button, flushes what arrived
// during the settle pause and sends a stop command.
void RfSignalCollectionDlg::portCtrlClicked() {
    if (!init_done)
        return;
    if (port_open) {
        serial->close();
        port_open = false;
        // No stop command can reach the board any more.
        setCollectionStopped();
        ui.collectionCtrlButton->setEnabled(false);
        setPortBoxesEnabled(true);
    } else {
        if (!serial->open()) {
            showOpenFailure();
            return;
        }
        port_open = true;
        ui.collectionCtrlButton->setEnabled(true);
        // A board left collecting by an earlier session still streams; what
        // arrives while the port settles is stale, and it must be told to
        // stop before a new start can be answered cleanly.
        QThread::msleep(kOpenSettleMs);
        serial->clearRxBuffer();
        sendStopCmd();
        setPortBoxesEnabled(false);
    }
    // Both branches end here except a failed open, which leaves the button and the status as they
    // were.
    setPortButtonView();
    setStatusView();
}

// Only closes the port and clears the flag; all widget work is left to onSerialDisconnectd, which
// receives the emitted signal.
void RfSignalCollectionDlg::dealSerialDisconnect() {
    // Receive thread: no widgets here.
    if (serial->isOpen())
        serial->close();
    port_open = false;
    Q_EMIT collection_serial_disconnected();
}

// Resets the collection and port widgets as a manual close does, then relists the ports, because
// the lost device may no longer be present.
void RfSignalCollectionDlg::onSerialDisconnectd() {
    if (port_open) // reopened before this queued report arrived
        return;
    setCollectionStopped();
    ui.collectionCtrlButton->setEnabled(false);
    setPortBoxesEnabled(true);
    findPortView();
    setPortButtonView();
    setStatusView(true);
}
