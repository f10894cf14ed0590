#include "rf_cli/rf_cli_host.h"

#include "rf_test/rf_hci_link.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/serial_port_ctrl.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

RfCliHost::RfCliHost(std::shared_ptr<HidBackend> b) : backend(std::move(b)) {}

RfCliHost::~RfCliHost() {
    close();
}

bool RfCliHost::open(const RfLinkSpec& s, QString* error, bool* ambiguous) {
    close();
    endpoint = s;
    lost = false;
    if (s.kind == RfLinkSpec::Serial) {
        serial = std::make_unique<SerialPortCtrl>();
        // A path given relative to the working folder (a virtual port) is
        // not a bare device name, which the port library would look up in /dev.
        const bool relative_path = s.port.contains(QLatin1Char('/')) && QFileInfo(s.port).isRelative();
        serial->setPortNum(relative_path ? QFileInfo(s.port).absoluteFilePath() : s.port);
        serial->setPortRate(s.baud);
        serial->setSerialDisconnectCallBack([this] { lost = true; });
        if (serial->open())
            return true;
        *error = QStringLiteral("cannot open the serial port \"%1\" (missing, busy or not a serial port)")
                     .arg(s.port);
    } else if (s.kind == RfLinkSpec::Hid) {
        usb = std::make_unique<HidDeviceControl>(s.vid, s.pid, s.filter, backend);
        usb->findUsbDevice();
        QList<HidDeviceInfo> found;
        for (const HidDeviceInfo& d : usb->list_ctrl.deviceInfos()) {
            // A window's choice names one listed device; otherwise serial and
            // location narrow the matches.
            if (!s.device.isEmpty() ? hidDeviceName(d) == s.device
                                    : (s.serial.isEmpty() || d.serial_number == s.serial) &&
                                          (s.location.isEmpty() || d.location == s.location))
                found << d;
        }
        if (found.isEmpty()) {
            *error = QStringLiteral("no USB HID device %1 is present").arg(s.describe());
        } else if (found.size() > 1) {
            // Never a silent pick: the person names the board.
            QStringList lines;
            for (const HidDeviceInfo& d : found)
                lines << QStringLiteral("  ") + hidDeviceListText(d);
            *error = QStringLiteral("%1 USB HID devices match %2; pick one with --serial or --location "
                                    "(per: ,serial=SN or ,location=LOC):\n%3")
                         .arg(found.size())
                         .arg(s.describe(), lines.join(QLatin1Char('\n')));
            if (ambiguous)
                *ambiguous = true;
        } else if (usb->dev_ctrl.open(found.first().path)) {
            return true;
        } else {
            *error = QStringLiteral("cannot open the USB HID device \"%1\" (busy or no access)")
                         .arg(hidDeviceListText(found.first()));
        }
    } else {
        *error = QStringLiteral("no link given");
    }
    close();
    return false;
}

void RfCliHost::close() {
    if (serial) {
        serial->setSerialDisconnectCallBack(nullptr);
        serial->close();
    }
    if (usb)
        usb->close_device();
    serial.reset();
    usb.reset();
}

void RfCliHost::clearRxBuffer() {
    if (serial) {
        RfHciLink::serialClear(*serial);
    } else if (usb) {
        // The program reads every reply before it sends again, so only what
        // already waits can be stale; the tab's 10 ms wait per drain would
        // cost more than a whole command here.
        usb->dev_ctrl.clear_input(0);
    }
}

bool RfCliHost::sendData(const QByteArray& datas) {
    bool sent = false;
    if (serial)
        sent = serial->isOpen() && RfHciLink::serialSend(*serial, datas);
    else if (usb)
        sent = RfHciLink::hidSend(usb->dev_ctrl, datas);
    // The program's links are open for the whole run: a send that fails
    // means the board is gone.
    if (!sent && !datas.isEmpty())
        lost = true;
    return sent;
}

RfReadResult RfCliHost::readData(int dlen, double timeout_s) {
    QElapsedTimer timer;
    timer.start();
    RfReadResult result;
    if (dlen > 0 && serial)
        result = RfHciLink::serialRead(*serial, dlen, timeout_s);
    else if (dlen > 0 && usb) {
        bool failed = false;
        result = RfHciLink::hidRead(usb->dev_ctrl, dlen, timeout_s, &failed);
        if (failed)
            lost = true;
    }
    RfHciLink::waitOutFailure(result, timer.elapsed(), timeout_s);
    return result;
}

QString RfCliHost::plainText(const QString& html) {
    static const QRegularExpression br(QStringLiteral("<br>"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = html;
    text.replace(br, QStringLiteral("\n"));
    text.remove(tag);
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text.trimmed();
}

void RfCliHost::setToLogView(const QString& text, int) {
    if (verbose && !text.isEmpty())
        std::fprintf(stderr, "%s: %s\n", qPrintable(endpoint.describe()), qPrintable(plainText(text)));
}

void RfCliHost::setToTranLogView(const QString& text, int mode) {
    setToLogView(text, mode);
}

void RfCliHost::captureHci(const QByteArray& packet, bool received, int) {
    // The program keeps the whole run; the log's first flag is the tab's.
    if (capture)
        capture->append(packet, received);
}
