/*
 * Device selection and report I/O for HID links. HidDeviceList enumerates through a backend, keeps
 * devices matching the filter in a stable order, and maps display names (ids plus path) to paths.
 * HidDevice owns one open handle; io_mutex serialises open, close and every transfer. The closing
 * flag lets a close from another thread end a read loop that holds the mutex within one read
 * slice. HidDeviceControl keeps the selected device by name, lists again when that name is not
 * found, opens it by path, and pairs a padded write with one read. hidTrackOf picks a field that
 * tells one device apart from the others in a list.
 */
#include "serial_port/hid_device_control.h"
#include "serial_port/hid_bridge.h"

#include <QDebug>
#include <QElapsedTimer>
#include <algorithm>

namespace {

// A close() from another thread is noticed between slices of a long read.
constexpr int kReadSliceMs = 20;

std::shared_ptr<HidBackend> orHidapi(std::shared_ptr<HidBackend> backend) {
    // A null backend means the shared system backend, hidapi plus published devices.
    return backend ? std::move(backend) : systemHidBackend();
}

} // namespace

QString hidDeviceName(const HidDeviceInfo& info) {
    // Ids are four hex digits, upper-cased before the path is appended, so path case is kept:
    // vendor 0x1a2b, product 0x3c, interface 1 gives "VID_1A2B&PID_003C&MI_01 /dev/hidraw3".
    QString id = QStringLiteral("VID_%1&PID_%2")
                     .arg(info.vendor_id, 4, 16, QLatin1Char('0'))
                     .arg(info.product_id, 4, 16, QLatin1Char('0'))
                     .toUpper();
    // A negative interface number leaves out the MI part.
    if (info.interface_number >= 0)
        id += QStringLiteral("&MI_%1").arg(info.interface_number, 2, 16, QLatin1Char('0')).toUpper();
    return id + QLatin1Char(' ') + info.path;
}

bool hidDeviceMatchesFilter(const HidDeviceInfo& info, const QString& filter) {
    // The filter may match any part of the name, including the path, in any letter case.
    return hidDeviceName(info).contains(filter, Qt::CaseInsensitive);
}

QString hidDeviceListText(const HidDeviceInfo& info) {
    return info.displayName() + QStringLiteral("   ") + hidDeviceName(info);
}

bool HidTrack::matches(const HidDeviceInfo& info) const {
    // Only Serial and Location tracks can match; any other kind matches nothing.
    if (by == Serial)
        return info.serial_number == value;
    if (by == Location)
        return info.location == value;
    return false;
}

QString HidTrack::describe() const {
    if (by == Serial)
        return QStringLiteral("serial ") + value;
    if (by == Location)
        return QStringLiteral("location ") + value;
    return QStringLiteral("nothing");
}

// Serial is preferred when it is non-empty and no other listed device shares it, then location
// under the same rule; otherwise the default track is returned, which describes itself as
// "nothing". Two devices with the same serial fall back to their locations.
HidTrack hidTrackOf(const QList<HidDeviceInfo>& devices, int index) {
    HidTrack track;
    if (index < 0 || index >= devices.size())
        return track;
    const HidDeviceInfo& me = devices[index];
    const auto unique = [&](QString HidDeviceInfo::*field) {
        if ((me.*field).isEmpty())
            return false;
        for (int i = 0; i < devices.size(); ++i) {
            if (i != index && devices[i].*field == me.*field)
                return false;
        }
        return true;
    };
    if (unique(&HidDeviceInfo::serial_number))
        track = {HidTrack::Serial, me.serial_number};
    else if (unique(&HidDeviceInfo::location))
        track = {HidTrack::Location, me.location};
    return track;
}

// ---------------------------------------------------------------- HidDeviceList

HidDeviceList::HidDeviceList(std::shared_ptr<HidBackend> backend) : backend(std::move(backend)) {}

void HidDeviceList::setHidDeviceId(quint16 vid_, quint16 pid_, const QString& filter_) {
    vid = vid_;
    pid = pid_;
    filter = filter_;
}

// devices is rebuilt from scratch on each call, so indexes from an earlier call may name other
// devices.
int HidDeviceList::findDevice() {
    devices.clear();
    for (const HidDeviceInfo& info : backend->enumerate(vid, pid)) {
        if (hidDeviceMatchesFilter(info, filter))
            devices.append(info);
    }
    // Stable order regardless of how the system lists them; simulated
    // devices after the real ones.
    std::sort(devices.begin(), devices.end(), [](const HidDeviceInfo& a, const HidDeviceInfo& b) {
        // When exactly one is virtual, a sorts first only if b is the virtual one; otherwise names
        // are compared.
        if (a.is_virtual != b.is_virtual)
            return b.is_virtual;
        return hidDeviceName(a) < hidDeviceName(b);
    });
    return devices.size();
}

// NotOpened means the name is still listed, so opening itself failed; NotListed means matching
// devices exist but not this one. With no match, a listing with no ids or filter tells NoDevice
// (no HID device at all) from NoMatch.
HidDeviceList::OpenFailCause HidDeviceList::openFailCause(const QString& name) const {
    bool matched = false;
    for (const HidDeviceInfo& info : backend->enumerate(vid, pid)) {
        if (!hidDeviceMatchesFilter(info, filter))
            continue;
        matched = true;
        if (hidDeviceName(info) == name)
            return OpenFailCause::NotOpened;
    }
    if (matched)
        return OpenFailCause::NotListed;
    return backend->enumerate(0, 0).isEmpty() ? OpenFailCause::NoDevice : OpenFailCause::NoMatch;
}

int HidDeviceList::count() const {
    return devices.size();
}

QString HidDeviceList::getIndexDeviceName(int index) const {
    return index >= 0 && index < devices.size() ? hidDeviceName(devices[index]) : QString();
}

QString HidDeviceList::getIndexDevicePath(int index) const {
    return index >= 0 && index < devices.size() ? devices[index].path : QString();
}

HidDeviceInfo HidDeviceList::getIndexDeviceInfo(int index) const {
    return index >= 0 && index < devices.size() ? devices[index] : HidDeviceInfo();
}

int HidDeviceList::getNameDeviceIndex(const QString& name) const {
    // An empty name never matches, even though no device name is empty.
    if (name.isEmpty())
        return -1;
    for (int i = 0; i < devices.size(); ++i) {
        if (hidDeviceName(devices[i]) == name)
            return i;
    }
    return -1;
}

QStringList HidDeviceList::deviceNames() const {
    QStringList names;
    for (const HidDeviceInfo& info : devices)
        names << hidDeviceName(info);
    return names;
}

// ---------------------------------------------------------------- HidDevice

HidDevice::HidDevice(std::shared_ptr<HidBackend> backend) : backend(std::move(backend)) {}

HidDevice::~HidDevice() {
    close();
}

bool HidDevice::open(const QString& path) {
    // close runs before the lock is taken, since close takes io_mutex itself; an empty path fails
    // without calling the backend.
    close();
    std::lock_guard<std::mutex> lock(io_mutex);
    QString error;
    handle = path.isEmpty() ? nullptr : backend->open(path, &error);
    last_error = handle ? QString() : (path.isEmpty() ? QStringLiteral("no device path") : error);
    if (!handle)
        qDebug() << "HID open failed:" << path << last_error;
    return handle != nullptr;
}

void HidDevice::close() {
    // closing is set before waiting for io_mutex, so a read holding the mutex sees it and returns
    // -1 within one slice; it is cleared once the handle is gone.
    closing = true;
    std::lock_guard<std::mutex> lock(io_mutex);
    if (handle) {
        handle->close();
        handle.reset();
    }
    closing = false;
}

bool HidDevice::isOpen() const {
    std::lock_guard<std::mutex> lock(io_mutex);
    return handle != nullptr;
}

QString HidDevice::lastError() const {
    std::lock_guard<std::mutex> lock(io_mutex);
    return last_error;
}

int HidDevice::reportLength() const {
    std::lock_guard<std::mutex> lock(io_mutex);
    return handle ? handle->outputReportLength() : 0;
}

bool HidDevice::send_datas(const QByteArray& cmd) {
    std::lock_guard<std::mutex> lock(io_mutex);
    if (!handle || cmd.isEmpty())
        return false;
    const int length = handle->outputReportLength();
    // Commands are zero-padded to the output report length: with length 64, a 5-byte command gets
    // 59 zero bytes; a longer command is refused with a message.
    if (cmd.size() > length) {
        last_error =
            QStringLiteral("command of %1 bytes exceeds the report length %2").arg(cmd.size()).arg(length);
        return false;
    }
    QByteArray report = cmd;
    report.append(QByteArray(length - cmd.size(), '\0'));
    // Success needs the backend to report the whole padded report written.
    if (handle->write(report) != report.size()) {
        last_error = QStringLiteral("write failed");
        return false;
    }
    return true;
}

// Waits in slices so that close() from another thread ends the wait soon.
int HidDevice::readReport(QByteArray* report, int max_len, int timeout_ms) {
    // Callers already hold io_mutex. Each handle read waits at most kReadSliceMs and the loop ends
    // on data, an error, or when the rest fits one slice: for 50 ms, reads wait 20, 20, then 10 ms
    // before returning.
    if (!handle)
        return -1;
    QElapsedTimer clock;
    clock.start();
    while (!closing) {
        const int left = std::max(0, timeout_ms - int(clock.elapsed()));
        const int got = handle->read(report, max_len, std::min(left, kReadSliceMs));
        if (got != 0 || left <= kReadSliceMs)
            return got;
    }
    // The loop ends only through closing, and that case reports -1.
    return -1;
}

HidReadResult HidDevice::read_once_package(int timeout_ms) {
    std::lock_guard<std::mutex> lock(io_mutex);
    QByteArray report;
    const int got = readReport(&report, 1024, timeout_ms);
    if (got > 0)
        return {HidDeviceControl::kReplyOk, report};
    // 0 (time-out) maps to kNoReply and any negative result to kLinkFailed.
    return {got == 0 ? HidDeviceControl::kNoReply : HidDeviceControl::kLinkFailed, {}};
}

HidReadResult HidDevice::read_datas(int n, int timeout_ms) {
    std::lock_guard<std::mutex> lock(io_mutex);
    if (n <= 0)
        return {-1, {}};
    QByteArray report;
    const int got = readReport(&report, n, timeout_ms);
    if (got > 0)
        return report.size() == n ? HidReadResult{n, report} : HidReadResult{0, {}};
    return {got == 0 ? 0 : -1, {}};
}

int HidDevice::clear_input(int wait_ms) {
    std::lock_guard<std::mutex> lock(io_mutex);
    // A device that keeps sending on its own never leaves the queue empty:
    // the drain stops after a bounded time or count, so every caller (and a
    // stop waiting on the GUI thread) gets the link back.
    QElapsedTimer timer;
    timer.start();
    int dropped = 0;
    QByteArray report;
    while (dropped < kClearInputMaxReports) {
        const qint64 left = kClearInputMaxMs - timer.elapsed();
        if (left <= 0 && dropped > 0)
            break;
        // Each read waits at most wait_ms and never past the kClearInputMaxMs budget; once the
        // budget is spent the read waits 0 ms. With nothing dropped yet, one more read runs even
        // after the budget.
        const int got = readReport(&report, 1024, static_cast<int>(std::clamp<qint64>(left, 0, wait_ms)));
        if (got < 0)
            return -1;
        // The first empty read ends the drain; an error returns -1 and loses the count.
        if (got == 0)
            break;
        ++dropped;
    }
    return dropped;
}

// ---------------------------------------------------------------- HidDeviceControl

HidDeviceControl::HidDeviceControl(quint16 vid, quint16 pid, const QString& filter,
                                   std::shared_ptr<HidBackend> backend_)
    : backend(orHidapi(std::move(backend_))), list_ctrl(backend), dev_ctrl(backend) {
    // The list and the device share one backend, so a listed path is opened by the backend that
    // listed it.
    list_ctrl.setHidDeviceId(vid, pid, filter);
}

QStringList HidDeviceControl::findUsbDevice() {
    list_ctrl.findDevice();
    return list_ctrl.deviceNames();
}

void HidDeviceControl::setSelectIndexDevice(int index) {
    // The selection is stored by name, not index, so it survives a reordered or rebuilt list; an
    // invalid index stores an empty name, which never matches.
    select_name = list_ctrl.getIndexDeviceName(index);
}

bool HidDeviceControl::check_select() {
    list_ctrl.findDevice();
    return list_ctrl.getNameDeviceIndex(select_name) >= 0;
}

bool HidDeviceControl::open_select_device() {
    return open_name_device(select_name);
}

bool HidDeviceControl::open_name_device(const QString& name) {
    // The cached list is tried first and enumerated again only on a miss; a device still not found
    // closes any open device and fails.
    int index = list_ctrl.getNameDeviceIndex(name);
    if (index < 0) {
        list_ctrl.findDevice();
        index = list_ctrl.getNameDeviceIndex(name);
    }
    if (index < 0) {
        dev_ctrl.close();
        return false;
    }
    return dev_ctrl.open(list_ctrl.getIndexDevicePath(index));
}

void HidDeviceControl::close_device() {
    dev_ctrl.close();
}

HidReadResult HidDeviceControl::send_and_read(const QByteArray& cmd, int timeout_ms) {
    // A failed or refused write returns kLinkFailed without attempting a read.
    if (!dev_ctrl.send_datas(cmd))
        return {kLinkFailed, {}};
    return dev_ctrl.read_once_package(timeout_ms);
}
