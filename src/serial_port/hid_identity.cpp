// What tells one USB HID board from another: the text people read, and the
// USB location the kernel gives a hidraw node.
#include "serial_port/hid_backend.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString HidDeviceInfo::displayName() const {
    const auto part = [](const QString& text) { return text.isEmpty() ? QStringLiteral("?") : text; };
    const QString dash = QStringLiteral(" \u2014 ");
    return part(product) + dash + part(serial_number) + dash + part(location);
}

QString hidrawUsbLocation(const QString& path, const QString& sysfs) {
    const QString node = QFileInfo(path).fileName();
    if (!node.startsWith(QLatin1String("hidraw")) || node.contains(QLatin1Char('/')))
        return QString();
    // device -> .../usb1/1-1/1-1.4/1-1.4.2/1-1.4.2:1.2/0003:046D:C077.0005;
    // the first folder up that is named bus-port.port... is the USB device
    // (its interfaces carry ":config.interface", root hubs are "usbN").
    const QString real =
        QFileInfo(QStringLiteral("%1/class/hidraw/%2/device").arg(sysfs, node)).canonicalFilePath();
    static const QRegularExpression usb_port(QStringLiteral("^\\d+-\\d+(\\.\\d+)*$"));
    for (QString dir = real; !dir.isEmpty() && dir != QLatin1String("/"); dir = QFileInfo(dir).path()) {
        const QString name = QFileInfo(dir).fileName();
        if (usb_port.match(name).hasMatch())
            return name;
    }
    return QString();
}
