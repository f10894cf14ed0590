/*
 * Sends and receives HCI packets over either a serial port or a USB HID device. Serial calls pass
 * straight through to the port. HID commands get the two tunnel bytes put in front, and HID reads
 * skip every input report that is not a full-length tunnelled reply until the time-out runs out.
 * waitOutFailure lets a caller stretch a failed read to its full time-out.
 */
#include "rf_test/rf_hci_link.h"

#include "serial_port/hid_device_control.h"
#include "serial_port/serial_port_ctrl.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace RfHciLink {

namespace {
const QByteArray& tunnelHead() {
    // Built once on first use; these two bytes lead every HID command and every reply that hidRead
    // accepts.
    static const QByteArray head{QByteArray() + TUNNEL_REPORT_ID + TUNNEL_HCI_CMD};
    return head;
}
} // namespace

void serialClear(SerialPortCtrl& serial) {
    serial.clearRxBuffer();
}

bool serialSend(SerialPortCtrl& serial, const QByteArray& hci) {
    return serial.send(hci);
}

RfReadResult serialRead(SerialPortCtrl& serial, int dlen, double timeout_s) {
    const SerialReadResult rx = serial.read(dlen, timeout_s);
    return {rx.ok, rx.data};
}

void hidClear(HidDevice& hid) {
    hid.clear_input(10);
}

bool hidSend(HidDevice& hid, const QByteArray& hci) {
    return hid.send_datas(tunnelHead() + hci);
}

RfReadResult hidRead(HidDevice& hid, int dlen, double timeout_s, bool* link_failed) {
    // A board may send reports of its own between command and reply; only a
    // tunnelled HCI report (0A 30) can be the reply, the others are passed.
    const int want = dlen + 2;
    // The time-out in whole milliseconds, e.g. 0.5 s gives 500; each read below gets only what is
    // left of it.
    const qint64 limit_ms = static_cast<qint64>(timeout_s * 1000);
    QElapsedTimer timer;
    timer.start();
    if (link_failed)
        *link_failed = false;
    do {
        const int left = static_cast<int>(std::max<qint64>(0, limit_ms - timer.elapsed()));
        const HidReadResult rx = hid.read_datas(want, left);
        // A negative status is a failed device, not a time-out, so the loop stops at once and
        // reports it.
        if (rx.status < 0) {
            if (link_failed)
                *link_failed = true;
            break;
        }
        if (rx.status > 0 && rx.data.size() == want && rx.data.startsWith(tunnelHead()))
            return {true, rx.data.mid(2)};
    } while (timer.elapsed() < limit_ms);
    return {};
}

void waitOutFailure(const RfReadResult& result, qint64 elapsed_ms, double timeout_s) {
    const qint64 left_ms = static_cast<qint64>(timeout_s * 1000) - elapsed_ms;
    if (!result.ok && left_ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(left_ms));
}

} // namespace RfHciLink
