/*
 * Adapts the hidapi library to the HidBackend and HidDeviceHandle interfaces. One HidapiLibrary,
 * built on the first hidapiBackend() call, runs hid_init. The backend and every handle it opens
 * share ownership of it, so hid_exit runs only after the backend and the last handle are gone.
 * enumerate copies each hid_device_info into a HidDeviceInfo while holding the backend mutex. open
 * returns an HidapiHandle whose report length comes from the sysfs report descriptor when the path
 * is a hidraw node, and from the default otherwise.
 */
#include "serial_port/hid_backend.h"
#include "serial_port/hid_report_descriptor.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <hidapi/hidapi.h>
#include <mutex>
#include <vector>

namespace {

// Without a readable report descriptor: report ID plus 63 bytes, the usual
// full-speed interrupt report.

// hid_init on construction, hid_exit when the last holder goes.
struct HidapiLibrary {
    bool ok = false;
    // ok records whether hid_init returned 0; enumerate and open check it and return an empty list
    // or a failure without calling hidapi again.
    HidapiLibrary() { ok = hid_init() == 0; }
    ~HidapiLibrary() { hid_exit(); }
};

QString fromWide(const wchar_t* s) {
    // A null pointer maps to an empty QString, so a missing string field yields empty text.
    return s ? QString::fromWCharArray(s) : QString();
}

// hidraw exposes the descriptor in sysfs; hidapi 0.13 has no call for it.
int reportLengthOf(const QString& path) {
    // The node is the last path component, e.g. "/dev/hidraw3" gives "hidraw3" and the file
    // /sys/class/hidraw/hidraw3/device/report_descriptor; non-hidraw paths or an unreadable file
    // fall back to kDefaultHidReportLength, and at most 4096 descriptor bytes are parsed.
    const QString node = QFileInfo(path).fileName();
    QFile f(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(node));
    if (!node.startsWith(QLatin1String("hidraw")) || !f.open(QIODevice::ReadOnly))
        return kDefaultHidReportLength;
    return hidReportLengthOrDefault(f.read(4096));
}

class HidapiHandle : public HidDeviceHandle {
public:
    HidapiHandle(std::shared_ptr<HidapiLibrary> lib, hid_device* dev, int report_length)
        : lib(std::move(lib)), dev(dev), report_length(report_length) {}
    ~HidapiHandle() override { close(); }

    int write(const QByteArray& report) override {
        if (!dev)
            return -1;
        // The report goes to hid_write unchanged, so its first byte is what hidapi takes as the
        // report ID; the result is hidapi's byte count or its error value.
        return hid_write(dev, reinterpret_cast<const unsigned char*>(report.constData()),
                         size_t(report.size()));
    }

    int read(QByteArray* report, int max_len, int timeout_ms) override {
        if (!dev || max_len <= 0)
            return -1;
        // The buffer is sized to max_len; only the got bytes are copied, a timeout (0) leaves
        // *report untouched, and any negative hidapi result becomes -1.
        std::vector<unsigned char> buf(static_cast<size_t>(max_len));
        const int got = hid_read_timeout(dev, buf.data(), buf.size(), timeout_ms);
        if (got > 0)
            *report = QByteArray(reinterpret_cast<const char*>(buf.data()), got);
        return got < 0 ? -1 : got;
    }

    int outputReportLength() const override { return report_length; }

    // Clearing dev makes close repeatable: later write and read return -1 and the destructor does
    // not close the device twice.
    void close() override {
        if (dev)
            hid_close(dev);
        dev = nullptr;
    }

private:
    std::shared_ptr<HidapiLibrary> lib; // keeps hid_exit after the last close
    hid_device* dev;
    int report_length;
};

class HidapiBackend : public HidBackend {
public:
    explicit HidapiBackend(std::shared_ptr<HidapiLibrary> lib) : lib(std::move(lib)) {}

    QList<HidDeviceInfo> enumerate(quint16 vid, quint16 pid) override {
        QList<HidDeviceInfo> list;
        if (!lib->ok)
            return list;
        // Serialises hidapi enumeration and opening on this backend.
        std::lock_guard<std::mutex> lock(mutex);
        hid_device_info* all = hid_enumerate(vid, pid);
        for (hid_device_info* d = all; d; d = d->next) {
            HidDeviceInfo info;
            info.path = QString::fromLocal8Bit(d->path);
            info.vendor_id = d->vendor_id;
            info.product_id = d->product_id;
            info.interface_number = d->interface_number;
            info.release_number = d->release_number;
            info.usage_page = d->usage_page;
            info.usage = d->usage;
            info.manufacturer = fromWide(d->manufacturer_string);
            info.product = fromWide(d->product_string);
            info.serial_number = fromWide(d->serial_number);
            info.location = hidrawUsbLocation(info.path);
            list.append(info);
        }
        hid_free_enumeration(all);
        return list;
    }

    std::unique_ptr<HidDeviceHandle> open(const QString& path, QString* error) override {
        hid_device* dev = nullptr;
        if (lib->ok) {
            std::lock_guard<std::mutex> lock(mutex);
            // The report length is read after the lock is released, from sysfs only.
            dev = hid_open_path(path.toLocal8Bit().constData());
        }
        if (!dev) {
            if (error)
                *error =
                    lib->ok ? QStringLiteral("cannot open %1").arg(path) : QStringLiteral("hid_init failed");
            return nullptr;
        }
        return std::make_unique<HidapiHandle>(lib, dev, reportLengthOf(path));
    }

private:
    std::shared_ptr<HidapiLibrary> lib;
    std::mutex mutex; // hid_enumerate from two panels at once
};

} // namespace

std::shared_ptr<HidBackend> hidapiBackend() {
    // Function-local statics behind a mutex: the first caller builds the backend and its library,
    // and every later caller gets the same instance, so hid_init runs once.
    static std::mutex mutex;
    static std::shared_ptr<HidBackend> backend;
    std::lock_guard<std::mutex> lock(mutex);
    if (!backend)
        backend = std::make_shared<HidapiBackend>(std::make_shared<HidapiLibrary>());
    return backend;
}
