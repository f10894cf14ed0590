// The USB page: VID, PID and filter edits, the device box, open and close,
// and the device identity read.
#include "rf_test/rf_test_dlg.h"
#include "serial_port/hid_open_fail.h"

#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "fun/fun.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "res/font.h"
#include "serial_port/hid_device_control.h"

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
constexpr int kIconPause = 63;
constexpr int kIdentityWaitMs = 100;

// Four upper-case hex digits, zero-padded: 0x1a2 gives 01A2.
QString hex4(int value) {
    return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper();
}

// Six address bytes as the label shows them: hex pairs, each followed by a blank.
QString macText(const QByteArray& bytes) {
    return Fun::getHexStr(bytes) + QLatin1Char(' ');
}

// Reads len bytes from pos with the first byte lowest, so bytes 34 12 give 0x1234; each byte is
// taken as quint8 so none sign-extends, and len must be 1 to 4 to fit.
quint32 littleEndian(const QByteArray& bytes, int pos, int len) {
    quint32 value = 0;
    for (int i = len - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(pos + i));
    return value;
}
} // namespace

// The edits are filled under blockers and the device list before any handler is connected, so
// setup writes to the configuration only when setUsbDevBoxSelection has to pick a default device.
void RfTestDlg::initUsbPage() {
    setUsbEditsView();
    usb_dev_box = new MyQComboBox(usbSettingTab, sizedTemplate(usbDevCBox), usbGridLayout);
    usbDevCBox = usb_dev_box;
    findUsbView();
    // Every change is checked as it is typed, and the text is reformatted once editing finishes.
    connect(usbVidLineEdit, &QLineEdit::textChanged, this,
            [this] { onVidPidChanged(usbVidLineEdit, false); });
    connect(usbVidLineEdit, &QLineEdit::editingFinished, this,
            [this] { onVidPidChanged(usbVidLineEdit, true); });
    connect(usbPidLineEdit, &QLineEdit::textChanged, this,
            [this] { onVidPidChanged(usbPidLineEdit, false); });
    connect(usbPidLineEdit, &QLineEdit::editingFinished, this,
            [this] { onVidPidChanged(usbPidLineEdit, true); });
    connect(usbFilterLineEdit, &QLineEdit::textChanged, this, &RfTestDlg::onUsbFilterChanged);
    // Both signals go to the same handler; its equality check makes the second call a no-op.
    connect(usbFilterLineEdit, &QLineEdit::editingFinished, this, &RfTestDlg::onUsbFilterChanged);
    connect(usb_dev_box, &MyQComboBox::clicked, this, &RfTestDlg::findUsbView);
    connect(usbDevCBox, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RfTestDlg::onUsbDeviceChanged);
    connect(usbOpenCtrlBt, &QPushButton::clicked, this, &RfTestDlg::usbOpenCtrl);
    setUsbOpenView();
}

void RfTestDlg::setUsbEditsView() {
    const QSignalBlocker vid(usbVidLineEdit), pid(usbPidLineEdit), filter(usbFilterLineEdit);
    usbVidLineEdit->setText(hex4(st.usb_vid));
    usbPidLineEdit->setText(hex4(st.usb_pid));
    usbFilterLineEdit->setText(st.usb_filter);
}

// Accepted text that differs from the stored value is saved and rescans the devices; rejected text
// loses its last character while typing, and on finishing the last stored value is shown again.
void RfTestDlg::onVidPidChanged(QLineEdit* edit, bool finished) {
    const bool is_vid = edit == usbVidLineEdit;
    int& stored = is_vid ? st.usb_vid : st.usb_pid;
    const QString text = edit->text();
    const StrData data = Fun::getStrData(text, 0, 65535, 4, true);
    if (data.ok) {
        if (data.value != stored) {
            stored = data.value;
            gol.face_cfg->setToRfTestIntCfgValue(
                is_vid ? QStringLiteral("RF_USB_VID") : QStringLiteral("RF_USB_PID"), stored);
            findUsbView();
        }
        if (!finished)
            return;
    } else if (!finished) {
        // Drop the last character; the shorter text comes back through this
        // handler and is tested in turn.
        edit->setText(text.left(text.size() - 1));
        return;
    }
    // Editing finished: show the value in its four-digit form.
    const QSignalBlocker blocker(edit);
    // The blocker keeps this text from re-entering through textChanged; a stored 0x1A shows as
    // 001A.
    edit->setText(hex4(stored));
}

void RfTestDlg::onUsbFilterChanged() {
    const QString text = usbFilterLineEdit->text();
    if (text == st.usb_filter)
        return;
    st.usb_filter = text;
    gol.face_cfg->setToRfTestStrCfgStrValue(QStringLiteral("RF_USB_FILTER"), text);
    findUsbView();
}

// The list control gets the VID, PID and filter, then the box is rebuilt from the names
// findUsbDevice returns.
void RfTestDlg::findUsbView() {
    if (!usb_ctrl)
        return;
    usb_ctrl->list_ctrl.setHidDeviceId(static_cast<quint16>(st.usb_vid), static_cast<quint16>(st.usb_pid),
                                       st.usb_filter);
    setUsbDevBoxSelection(usb_ctrl->findUsbDevice());
}

// The saved device is reselected if listed; otherwise the first is picked and saved. With no
// devices idx stays -1 and the box is empty. The blocker keeps onUsbDeviceChanged out during the
// rebuild.
void RfTestDlg::setUsbDevBoxSelection(const QStringList& names) {
    const QSignalBlocker blocker(usbDevCBox);
    usbDevCBox->clear();
    // Identity first (product, serial, location), then the name the filter
    // matches; the whole text also as the tool tip, for a narrow box.
    for (int i = 0; i < names.size(); ++i) {
        // names[i] and list_ctrl's entry i must describe the same device for the item text and its
        // data to agree.
        const QString text = hidDeviceListText(usb_ctrl->list_ctrl.getIndexDeviceInfo(i));
        usbDevCBox->addItem(text, names[i]);
        usbDevCBox->setItemData(i, text, Qt::ToolTipRole);
    }
    int idx = names.indexOf(st.usb_device);
    if (idx < 0 && !names.isEmpty()) {
        idx = 0;
        st.usb_device = names.first();
        gol.face_cfg->setToRfTestStrCfgStrValue(QStringLiteral("RF_USB_DEVICE"), st.usb_device);
    }
    usbDevCBox->setCurrentIndex(idx);
    usbDevCBox->setToolTip(usbDevCBox->itemText(idx));
}

void RfTestDlg::onUsbDeviceChanged(int idx) {
    usbDevCBox->setToolTip(usbDevCBox->itemText(idx));
    // The name comes from list_ctrl by index, not from the item data.
    const QString name = usb_ctrl->list_ctrl.getIndexDeviceName(idx);
    if (name.isEmpty() || name == st.usb_device)
        return;
    st.usb_device = name;
    gol.face_cfg->setToRfTestStrCfgStrValue(QStringLiteral("RF_USB_DEVICE"), name);
}

void RfTestDlg::usbOpenCtrl() {
    // Refused while the serial port is open. Closing bumps link_epoch and resets the tests as the
    // serial close does.
    if (!usb_ctrl || serial_open)
        return;
    if (usb_open) {
        usb_ctrl->close_device();
        ++link_epoch;
        usb_open = false;
        abortRunners();
        stopAllTestsView();
        setUsbOpenView();
        return;
    }
    const LanguageControl& lang = *gol.language;
    if (!usb_ctrl->open_name_device(st.usb_device)) {
        showMessage(lang.getStr(USB_OPEN_STR), st.usb_device,
                    lang.getStr(USB_OPEN_FAIL_STR) + QLatin1Char('\n') +
                        hidOpenFailDetail(usb_ctrl->list_ctrl, st.usb_device));
        return;
    }
    ++link_epoch;
    usb_open = true;
    clearLogs();
    dev_version.clear();
    dev_mac.clear();
    dev_pair_mac.clear();
    // Opening clears the logs and identity fields first, then reads the identity; if a step fails
    // the device is closed again and the epoch bumped once more, so a runner that saw the brief
    // link gets failures too.
    const QString failed_step = getUsdDeviceInfo();
    if (!failed_step.isEmpty()) {
        usb_ctrl->close_device();
        ++link_epoch;
        usb_open = false;
        showMessage(lang.getStr(USB_OPEN_STR), st.usb_device,
                    lang.getStr(USB_OPEN_FAIL_STR) + QLatin1Char('\n') + failed_step);
    }
    // Shown either way: after a failed read the fields may be empty or only partly filled.
    setDevVersionView();
    setUsbOpenView();
}

// Three exchanges in order, stopping at the first failure and returning its translated message; an
// empty string means all three succeeded.
QString RfTestDlg::getUsdDeviceInfo() {
    // One report out, one report back within 100 ms that echoes the command.
    auto exchange = [this](const QByteArray& cmd, int payload, QByteArray* reply) {
        if (!usb_ctrl->dev_ctrl.send_datas(cmd))
            return false;
        const HidReadResult rx = usb_ctrl->dev_ctrl.read_once_package(kIdentityWaitMs);
        // A reply counts only with status 1, the command echoed at its start and at least payload
        // bytes after it, which covers the highest byte read below.
        if (rx.status != 1 || !rx.data.startsWith(cmd) || rx.data.size() < cmd.size() + payload)
            return false;
        *reply = rx.data;
        return true;
    };
    const LanguageControl& lang = *gol.language;
    QByteArray reply;
    if (!exchange(QByteArray("\x0A\x00\x01", 3), 8, &reply))
        return lang.getStr(GET_DEV_V_FAIL_STR);
    // After the 3 echoed bytes: two single bytes, then a 2-byte and a 4-byte little-endian number,
    // all printed in hex; bytes 01 02 34 12 78 56 34 12 give 01 02 1234 12345678.
    dev_version = QString::asprintf("%.2X %.2X %.4X %.8X", static_cast<quint8>(reply.at(3)),
                                    static_cast<quint8>(reply.at(4)), littleEndian(reply, 5, 2),
                                    littleEndian(reply, 7, 4));
    if (!exchange(QByteArray("\x0A\x35", 2), 6, &reply))
        return lang.getStr(GET_DEV_M_FAIL_STR);
    // The six bytes right after the 2-byte echo.
    dev_mac = macText(reply.mid(2, 6));
    if (!exchange(QByteArray("\x0A\x36", 2), 6, &reply))
        return lang.getStr(GET_DEV_PM_FAIL_STR);
    dev_pair_mac = macText(reply.mid(2, 6));
    return QString();
}

void RfTestDlg::setDevVersionView() {
    const LanguageControl& lang = *gol.language;
    devVersionLabel->setText(lang.getStr(DEV_VERSION_STR) + Font::formatHtml(dev_version, 3, Rgb{0, 0, 255}) +
                             QStringLiteral("<br>") + lang.getStr(DEV_MAC_STR) +
                             Font::formatHtml(dev_mac, 3, Rgb{255, 100, 0}) + QStringLiteral("<br>") +
                             lang.getStr(DEV_PAIR_MAC_STR) +
                             Font::formatHtml(dev_pair_mac, 3, Rgb{100, 0, 255}));
}

void RfTestDlg::setUsbOpenView() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{usbVidLineEdit, usbPidLineEdit, usbFilterLineEdit, usbDevCBox})
        w->setEnabled(!usb_open);
    usbOpenCtrlBt->setText(gol.language->getStr(usb_open ? USB_CLOSE_STR : USB_OPEN_STR));
    usbOpenCtrlBt->setIcon(FunUi::getQtStdIcon(usb_open ? kIconPause : kIconPlay));
    // The status and enabling are refreshed only once inited is set; initUsbPage calls this too.
    if (inited) {
        setStatusView();
        setRfTestEnable();
    }
}
