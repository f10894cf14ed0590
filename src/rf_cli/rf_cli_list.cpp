// lmq-rf list: every board a link could name, with what tells them apart.
#include "rf_cli/rf_cli_run.h"

#include "serial_port/hid_device_control.h"
#include "serial_port/serial_port_ctrl.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Four upper-case hex digits, zero-padded on the left: 0x1a2b gives 1A2B and 0x12 gives 0012.
QString hex4(quint16 v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

void line(FILE* out, const QString& text) {
    std::fprintf(out, "%s\n", qPrintable(text));
}

// Compact form puts each object on one line, so a script can read one device per line.
void json(FILE* out, const QJsonObject& o) {
    line(out, QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

} // namespace

namespace RfCli {

// Serial ports are listed unless the link is HID, then HID devices; the IDs and filter narrow the
// HID list only for an HID link, while serial number and location narrow it whenever given. The
// only return is EXIT_PASS.
int listDevices(const RfCliOptions& o, std::shared_ptr<HidBackend> backend, FILE* out) {
    if (o.link.kind != RfLinkSpec::Hid) {
        const SerialPortList ports = SerialPortFind::findPortList();
        for (int i = 0; i < ports.count; ++i) {
            // names.value(i) yields an empty name when the names list is shorter than count.
            if (o.json)
                json(out, {{"kind", "serial"}, {"port", ports.devices[i]}, {"name", ports.names.value(i)}});
            else
                line(out, QStringLiteral("serial  %1  %2").arg(ports.devices[i], ports.names.value(i)));
        }
    }
    // Without --hid: every HID device (IDs 0 match any, the empty filter every path).
    const bool hid = o.link.kind == RfLinkSpec::Hid;
    HidDeviceControl usb(hid ? o.link.vid : 0, hid ? o.link.pid : 0, hid ? o.link.filter : QString(),
                         std::move(backend));
    usb.findUsbDevice();
    for (const HidDeviceInfo& d : usb.list_ctrl.deviceInfos()) {
        // An empty serial or location matches every device; a given one must match exactly.
        if ((!o.link.serial.isEmpty() && d.serial_number != o.link.serial) ||
            (!o.link.location.isEmpty() && d.location != o.link.location))
            continue;
        if (!o.json) {
            // The text form is the same device text that an ambiguous open lists as candidates.
            line(out, QStringLiteral("hid     ") + hidDeviceListText(d));
            continue;
        }
        json(out, {{"kind", "hid"},
                   {"product", d.product},
                   {"serial", d.serial_number},
                   {"location", d.location},
                   {"manufacturer", d.manufacturer},
                   {"vid", hex4(d.vendor_id)},
                   {"pid", hex4(d.product_id)},
                   {"interface", d.interface_number},
                   {"path", d.path},
                   {"name", hidDeviceName(d)}});
    }
    std::fflush(out);
    return EXIT_PASS;
}

} // namespace RfCli
