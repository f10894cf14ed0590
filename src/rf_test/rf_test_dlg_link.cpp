// The serial port page, the connection mode, serial device loss and the
// routing of the runners' bytes to whichever link is open.
#include "rf_test/rf_test_dlg.h"

#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "fun/fun.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "res/font.h"
#include "rf_test/rf_hci_link.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/serial_port_ctrl.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QThread>

namespace {
constexpr int kIconPlay = 61;  // QStyle::SP_MediaPlay
constexpr int kIconPause = 63; // QStyle::SP_MediaPause
// onPortRateEdited accepts 1 to this; a typed 2000000 is replaced by the last accepted rate.
constexpr int kMaxBaud = 1000000;

void storeInt(const char* key, int value) {
    gol.face_cfg->setToRfTestIntCfgValue(QLatin1String(key), value);
}
} // namespace

// Fills the lists and shows the stored settings before any handler is connected, so addItems and
// the initial selections write nothing back.
void RfTestDlg::initSerialPage() {
    port_num_box = new MyQComboBox(portSettingTab, sizedTemplate(portNumCbx), portGridLayout);
    portNumCbx = port_num_box;
    // The thin scroll bars belong to the lists; a sheet on the boxes would
    // put every box of the tab on the slower style-sheet style.
    for (QComboBox* box : {portRateCbx, portCkBitCbx, portDataBitCbx, portStopBitCbx})
        box->view()->setStyleSheet(Font::scroll_bar_content);
    portRateCbx->lineEdit()->setFont(portRateCbx->font());
    portRateCbx->addItems(SerialPortCtrl::port_baud_items);
    // A typed rate is kept in the edit field, never added to the list.
    portRateCbx->setInsertPolicy(QComboBox::NoInsert);
    portCkBitCbx->addItems(SerialPortCtrl::parity_items);
    portDataBitCbx->addItems(SerialPortCtrl::data_bits_items);
    portStopBitCbx->addItems(SerialPortCtrl::stop_bits_items);
    setSerialBaudSelect();
    viewSerialParams();

    // A click rescans the ports, so a device plugged in later appears.
    connect(port_num_box, &MyQComboBox::clicked, this, &RfTestDlg::findPortView);
    connect(portNumCbx, qOverload<int>(&QComboBox::currentIndexChanged), this, &RfTestDlg::onPortNumChanged);
    // activated fires only for a user's pick, even of the same entry, so choosing the custom entry
    // clears the edit each time.
    connect(portRateCbx, qOverload<int>(&QComboBox::activated), this, &RfTestDlg::onPortRateChanged);
    // textEdited is not emitted by setText or setEditText, so the restore in onPortRateEdited does
    // not come back here.
    connect(portRateCbx->lineEdit(), &QLineEdit::textEdited, this, &RfTestDlg::onPortRateEdited);
    connect(portCkBitCbx, qOverload<int>(&QComboBox::currentIndexChanged), this, &RfTestDlg::onParityChanged);
    connect(portDataBitCbx, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RfTestDlg::onDataBitsChanged);
    connect(portStopBitCbx, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RfTestDlg::onStopBitsChanged);
    connect(portOpenCtrlBt, &QPushButton::clicked, this, &RfTestDlg::portOpenCtrl);
    findPortView();
}

// With no port found the box stays empty and serial_ctrl's port name is cleared rather than left
// on a vanished device.
void RfTestDlg::findPortView() {
    if (!serial_ctrl)
        return;
    // Index changes caused by refilling the box are not a choice.
    port_listing = true;
    portNumCbx->clear();
    const SerialPortList list = SerialPortFind::findPortList();
    // onPortNumChanged and usePortDevice treat a box index as an index into port_devices, so
    // list.devices and list.names must share one order.
    port_devices = list.devices;
    if (port_devices.isEmpty()) {
        serial_ctrl->setPortNum(QString());
    } else {
        portNumCbx->addItems(list.names);
        setSelPortNum();
    }
    port_listing = false;
}

// Selects the saved port if it is still listed, otherwise the first one, and uses it either way:
// with three ports and the saved one gone, index 0 is chosen and st.serial_port becomes
// port_devices[0].
void RfTestDlg::setSelPortNum() {
    if (port_devices.isEmpty())
        return;
    // The flag is saved and restored rather than cleared, because findPortView calls this while
    // already listing and clears it itself afterwards.
    const bool listing = port_listing;
    port_listing = true;
    int idx = port_devices.indexOf(st.serial_port);
    if (idx < 0)
        idx = 0;
    portNumCbx->setCurrentIndex(idx);
    port_listing = listing;
    // Called directly because the signal from setCurrentIndex was ignored, and no signal comes at
    // all when the index did not change.
    usePortDevice(idx);
}

void RfTestDlg::onPortNumChanged(int idx) {
    if (port_listing || idx < 0 || idx >= port_devices.size())
        return;
    usePortDevice(idx);
}

void RfTestDlg::usePortDevice(int idx) {
    st.serial_port = port_devices.at(idx);
    serial_ctrl->setPortNum(st.serial_port);
    gol.face_cfg->setToRfTestStrCfgStrValue(QStringLiteral("RF_SERIAL_PORT"), st.serial_port);
}

// A stored rate missing from the list, e.g. 250000, selects the last, custom entry and appears as
// edit text.
void RfTestDlg::setSerialBaudSelect() {
    serial_ctrl->setPortRate(st.serial_baud);
    const QSignalBlocker blocker(portRateCbx);
    const int custom = SerialPortCtrl::port_baud_items.size() - 1;
    const int idx = SerialPortCtrl::port_baud_items.indexOf(QString::number(st.serial_baud));
    if (idx >= 0 && idx < custom) {
        portRateCbx->setCurrentIndex(idx);
    } else {
        portRateCbx->setCurrentIndex(custom);
        portRateCbx->setEditText(QString::number(st.serial_baud));
    }
}

void RfTestDlg::onPortRateChanged(int idx) {
    const int rate = serial_ctrl->getIndxRateValue(idx);
    if (rate <= 0) {
        // "Customize": the user types the rate next.
        portRateCbx->setEditText(QString());
        return;
    }
    useBaudRate(rate);
}

void RfTestDlg::onPortRateEdited(const QString& text) {
    if (text.isEmpty())
        return;
    const StrData data = Fun::getStrData(text, 1, kMaxBaud, 7, false);
    if (!data.ok) {
        portRateCbx->lineEdit()->setText(QString::number(st.serial_baud));
        return;
    }
    useBaudRate(data.value);
}

void RfTestDlg::useBaudRate(int rate) {
    st.serial_baud = rate;
    serial_ctrl->setPortRate(rate);
    storeInt("RF_SERIAL_BAUD", rate);
}

// serial_ctrl decides: an index it refuses is neither kept nor saved, so the field and the
// configuration hold only values it took; data and stop bits follow the same rule.
void RfTestDlg::onParityChanged(int idx) {
    if (idx < 0 || !serial_ctrl->setParity(idx))
        return;
    st.serial_parity = idx;
    storeInt("RF_SERIAL_PARITY", idx);
}

void RfTestDlg::onDataBitsChanged(int idx) {
    if (idx < 0 || !serial_ctrl->setDataBits(idx))
        return;
    st.serial_data_bits = idx;
    storeInt("RF_SERIAL_DATA_BITS", idx);
}

void RfTestDlg::onStopBitsChanged(int idx) {
    if (idx < 0 || !serial_ctrl->setStopBits(idx))
        return;
    st.serial_stop_bits = idx;
    storeInt("RF_SERIAL_STOP_BITS", idx);
}

void RfTestDlg::portOpenCtrl() {
    // Only one link may be open: while USB is open this does nothing, and usbOpenCtrl refuses
    // while the serial port is open.
    if (!serial_ctrl || usb_open)
        return;
    const bool was_open = serial_open;
    if (serial_open) {
        serial_ctrl->close();
        // The epoch is bumped before the runners are aborted, so any runner thread that began
        // under this link gets failures from sendData, readData and clearRxBuffer from now on (see
        // linkCallAllowed).
        ++link_epoch;
        serial_open = false;
        abortRunners();
        // stopAllTestsView passes false, so it only resets the run flags and buttons without
        // calling the runners' stop methods.
        stopAllTestsView();
        setRfTestEnable();
    } else if (serial_ctrl->open()) {
        ++link_epoch;
        serial_open = true;
        setRfTestEnable();
        clearLogs();
    } else {
        showMessage(gol.language->getStr(PORT_OPEN_STR), serial_ctrl->getPortNum(),
                    gol.language->getStr(PORT_OPEN_FAIL_STR));
    }
    if (was_open != serial_open) {
        setSerialOpenView();
        setStatusView();
        setPortBoxesEnabled(!serial_open);
    }
}

void RfTestDlg::setSerialOpenView() {
    portOpenCtrlBt->setText(gol.language->getStr(serial_open ? PORT_CLOSE_STR : PORT_OPEN_STR));
    portOpenCtrlBt->setIcon(FunUi::getQtStdIcon(serial_open ? kIconPause : kIconPlay));
}

void RfTestDlg::setPortBoxesEnabled(bool enabled) {
    for (QComboBox* box : {portNumCbx, portRateCbx, portCkBitCbx, portDataBitCbx, portStopBitCbx})
        box->setEnabled(enabled);
}

// Runs on the serial receive thread: no widgets here.
void RfTestDlg::dealSerialDisconnect() {
    // The check keeps a repeated loss report from closing twice or bumping the epoch again; the
    // signal is emitted either way.
    if (serial_open) {
        serial_ctrl->close();
        ++link_epoch;
        serial_open = false;
    }
    Q_EMIT rf_test_serial_disconnected();
}

void RfTestDlg::setSerialDisconnect() {
    setPortBoxesEnabled(true);
    findPortView();
    setSerialOpenView();
    setStatusView(true);
    abortRunners();
    stopAllTestsView();
    setRfTestEnable();
}

void RfTestDlg::onConFaceChanged(int idx) {
    if (linkOpen()) {
        // The runners route by the mode; it cannot change under an open link.
        const QSignalBlocker blocker(conSettingTabWidget);
        // The blocker keeps the put-back tab change from re-entering this handler.
        conSettingTabWidget->setCurrentIndex(st.con_face);
        return;
    }
    st.con_face = idx;
    // con_mode is what the link calls below branch on: 0 routes to the serial port, 1 to the USB
    // device, anything else to nothing.
    con_mode = idx;
    storeInt("RF_CON_FACE", idx);
}

void RfTestDlg::stopAllTestsView() {
    setTxTestOverView(false);
    setCarrierTestOverView(false);
    setRxStopTestView(false);
}

// The dialog's own thread always passes. Any other thread records link_epoch at its first call for
// this dialog and passes only while it is unchanged: a runner that first calls at epoch 4 gets
// false after a close (5) and a new open (6), although a link is open again.
bool RfTestDlg::linkCallAllowed() const {
    if (QThread::currentThread() == thread())
        return true;
    // A runner thread belongs to the link that was open when it made its
    // first call; after a close (and maybe a new open) it gets failures.
    thread_local const RfTestDlg* owner = nullptr;
    thread_local quint64 epoch = 0;
    if (owner != this) {
        owner = this;
        epoch = link_epoch.load();
    }
    return epoch == link_epoch.load();
}

void RfTestDlg::clearRxBuffer() {
    if (!linkCallAllowed())
        return;
    if (con_mode == 0 && serial_ctrl)
        RfHciLink::serialClear(*serial_ctrl);
    else if (con_mode == 1 && usb_ctrl && usb_open)
        RfHciLink::hidClear(usb_ctrl->dev_ctrl);
}

bool RfTestDlg::sendData(const QByteArray& datas) {
    if (!linkCallAllowed())
        return false;
    if (con_mode == 0 && serial_ctrl)
        return serial_open && RfHciLink::serialSend(*serial_ctrl, datas);
    if (con_mode == 1 && usb_ctrl && usb_open)
        return RfHciLink::hidSend(usb_ctrl->dev_ctrl, datas);
    return false;
}

RfReadResult RfTestDlg::readData(int dlen, double timeout_s) {
    // The timer starts before any check so the elapsed time covers the whole call; a rejected
    // call, with dlen of zero or less or a stale runner, still passes its default-built result
    // through waitOutFailure.
    QElapsedTimer timer;
    timer.start();
    RfReadResult result;
    if (dlen > 0 && linkCallAllowed()) {
        if (con_mode == 0 && serial_ctrl)
            result = RfHciLink::serialRead(*serial_ctrl, dlen, timeout_s);
        else if (con_mode == 1 && usb_ctrl && usb_open)
            result = RfHciLink::hidRead(usb_ctrl->dev_ctrl, dlen, timeout_s);
    }
    RfHciLink::waitOutFailure(result, timer.elapsed(), timeout_s);
    return result;
}

void RfTestDlg::viewSerialParams() {
    portCkBitCbx->setCurrentIndex(st.serial_parity);
    portDataBitCbx->setCurrentIndex(st.serial_data_bits);
    portStopBitCbx->setCurrentIndex(st.serial_stop_bits);
    // The link takes them at once, whether or not a box index changed.
    serial_ctrl->setParity(st.serial_parity);
    serial_ctrl->setDataBits(st.serial_data_bits);
    serial_ctrl->setStopBits(st.serial_stop_bits);
}
