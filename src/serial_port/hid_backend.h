#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

// The seam between the USB HID device link and the system's HID access.
// The real backend sits on hidapi; the board simulators plug in their own
// (simulators/hid_common/sim_hid_device.h), because development machines and
// CI rarely have a board attached.

// One HID interface as the system lists it.
struct HidDeviceInfo {
    QString path; // system path, e.g. "/dev/hidraw3"; opens the device
    quint16 vendor_id = 0;
    quint16 product_id = 0;
    int interface_number = -1; // USB interface of a composite device, -1 when not USB / unknown
    quint16 release_number = 0;
    quint16 usage_page = 0;
    quint16 usage = 0;
    QString manufacturer;
    QString product;
    QString serial_number;
    // Where the board is plugged in: USB bus and port chain as the kernel
    // names it ("1-1.4.2"); empty when unknown. It stays the same across a
    // restart of the board and tells apart boards that share a serial number.
    QString location;
    bool is_virtual = false; // published by a simulator (hid_bridge.h), listed after the real ones

    // "product — serial — location", unknown parts as "?": what a person
    // reads to tell boards apart. Lists show it before the path form.
    QString displayName() const;
};

// An open device. Not thread-safe by itself: the link serialises its calls.
class HidDeviceHandle {
public:
    virtual ~HidDeviceHandle() = default;
    // Writes one output report; report[0] is the report ID. Returns the bytes
    // written, or -1 on failure (device gone, report too long).
    virtual int write(const QByteArray& report) = 0;
    // Waits up to timeout_ms for one input report (report ID first) and
    // stores at most max_len bytes of it in *report. Returns its length,
    // 0 when none came in time, -1 on failure (device gone).
    virtual int read(QByteArray* report, int max_len, int timeout_ms) = 0;
    // Full output report length including the report ID byte; short
    // commands are padded with zeros to this length.
    virtual int outputReportLength() const = 0;
    // Closes the device; further calls fail. Also done by the destructor.
    virtual void close() = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // Every HID interface whose IDs match; 0 for vid or pid matches any.
    // Never fails: no devices (or no access) gives an empty list.
    virtual QList<HidDeviceInfo> enumerate(quint16 vid, quint16 pid) = 0;
    // Opens by system path; nullptr with *error set when that fails.
    virtual std::unique_ptr<HidDeviceHandle> open(const QString& path, QString* error = nullptr) = 0;
};

// The USB location of a hidraw node ("/dev/hidraw3" -> "1-1.4.2"), read
// from <sysfs>/class/hidraw/<node>/device; empty when it is not a USB device.
QString hidrawUsbLocation(const QString& path, const QString& sysfs = QStringLiteral("/sys"));

// The process-wide hidapi backend. hid_init runs once at the first call;
// hid_exit runs once, after the last user (link or open handle) is gone at
// process exit.
std::shared_ptr<HidBackend> hidapiBackend();
