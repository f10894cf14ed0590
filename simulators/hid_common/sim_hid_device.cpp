/*
 * Simulates HID devices inside the process. A SimHidDevice keeps an input-report queue and one
 * current session number, and hostOpen, hostWrite, hostRead and hostClose act only for that
 * number, so a reset or a newer open makes older handles fail. Written reports are logged and
 * passed to the subclass's onOutputReport, which answers through queueInputReport; that pads each
 * report to the report length and stamps when it becomes readable. SimHidBackend keeps the
 * registered devices, lists those present under a /dev/sim-hidraw path that changes whenever the
 * device's generation does, and wraps an opened session in a SimHidHandle. Each device's mutex
 * guards its state and its condition variable wakes waiting readers and writers; the backend's
 * mutex guards its list and counters.
 */
#include "hid_common/sim_hid_device.h"

#include <algorithm>

namespace {

// One simulated bus frame; with frame timing on, input reports become visible and output writes
// complete at least this far apart.
constexpr std::chrono::milliseconds kFrame(1);

} // namespace

// An open of a simulated device; fails once the device has gone, even if it
// comes back (a new open is needed, as with a real re-enumeration).
class SimHidHandle : public HidDeviceHandle {
public:
    SimHidHandle(std::shared_ptr<SimHidDevice> device, quint64 session)
        : device(std::move(device)), session(session) {}
    ~SimHidHandle() override { close(); }

    // After close, device is empty, so later calls return -1 or 0 without touching the device.
    int write(const QByteArray& report) override { return device ? device->hostWrite(session, report) : -1; }
    int read(QByteArray* report, int max_len, int timeout_ms) override {
        return device ? device->hostRead(session, report, max_len, timeout_ms) : -1;
    }
    int outputReportLength() const override { return device ? device->reportLength() : 0; }
    // The destructor calls this too; after the first call device is empty, so a second close does
    // nothing.
    void close() override {
        if (device)
            device->hostClose(session);
        device.reset();
    }

private:
    std::shared_ptr<SimHidDevice> device;
    quint64 session;
};

// ---------------------------------------------------------------- SimHidDevice

SimHidDevice::SimHidDevice(quint16 vid, quint16 pid, int interface_number, int report_length)
    : vid(vid), pid(pid), interface_number(interface_number), report_length(report_length) {}

SimHidDevice::~SimHidDevice() = default;

HidDeviceInfo SimHidDevice::info() const {
    std::lock_guard<std::mutex> lock(mutex);
    HidDeviceInfo i;
    i.path = path;
    i.vendor_id = vid;
    i.product_id = pid;
    i.interface_number = interface_number;
    i.manufacturer = manufacturer;
    i.product = product;
    i.serial_number = serial;
    i.location = location;
    return i;
}

void SimHidDevice::setLocation(const QString& location_) {
    std::lock_guard<std::mutex> lock(mutex);
    location = location_;
}

void SimHidDevice::setProduct(const QString& manufacturer_, const QString& product_, const QString& serial_) {
    std::lock_guard<std::mutex> lock(mutex);
    manufacturer = manufacturer_;
    product = product_;
    serial = serial_;
}

void SimHidDevice::setFrameTiming(bool on) {
    std::lock_guard<std::mutex> lock(mutex);
    frame_timing = on;
}

bool SimHidDevice::frameTiming() const {
    std::lock_guard<std::mutex> lock(mutex);
    return frame_timing;
}

void SimHidDevice::queueInputReport(const QByteArray& report, int delay_ms) {
    std::lock_guard<std::mutex> lock(mutex);
    // Reports queued with no open session, or while the device is off the bus, are dropped.
    if (session == 0 || !presentAt(Clock::now()))
        return;
    // Reports are cut or zero-padded to exactly report_length: with length 64, a 4-byte frame gets
    // 60 zero bytes.
    QByteArray padded = report.left(report_length);
    padded.append(QByteArray(report_length - padded.size(), '\0'));
    Clock::time_point at = Clock::now() + std::chrono::milliseconds(std::max(0, delay_ms));
    // With frame timing each report becomes visible at least one frame after the previous one, so
    // two reports queued together with no delay appear 1 ms apart.
    if (frame_timing) {
        at = std::max(at, last_in_visible + kFrame);
        last_in_visible = at;
    }
    // A device FIFO: no report overtakes one queued before it.
    if (!input.empty())
        at = std::max(at, input.back().visible_at);
    input.push_back({padded, at});
    cond.notify_all();
}

QList<QByteArray> SimHidDevice::writtenReports() const {
    std::lock_guard<std::mutex> lock(mutex);
    return written;
}

void SimHidDevice::clearWrittenReports() {
    std::lock_guard<std::mutex> lock(mutex);
    written.clear();
}

int SimHidDevice::pendingInputReports() const {
    std::lock_guard<std::mutex> lock(mutex);
    return int(input.size());
}

// A negative back_after_ms removes the device for good; otherwise it reappears after that time
// with a raised generation, so opens that quote the old generation fail.
void SimHidDevice::simulateReset(int back_after_ms) {
    std::lock_guard<std::mutex> lock(mutex);
    present = false;
    comes_back = back_after_ms >= 0;
    if (comes_back)
        ++generation; // listed under a new path once back
    // back_at is consulted only while comes_back is set.
    back_at = Clock::now() + std::chrono::milliseconds(std::max(0, back_after_ms));
    session = 0; // every open handle now fails
    input.clear();
    // Waking all waiters lets blocked reads and frame-timed writes see the ended session and
    // return -1.
    cond.notify_all();
}

bool SimHidDevice::isPresent() const {
    std::lock_guard<std::mutex> lock(mutex);
    return presentAt(Clock::now());
}

bool SimHidDevice::presentAt(Clock::time_point now) const {
    // The device counts as present once back_at has passed, even before anyone reopens it;
    // hostOpen then makes that lasting.
    return present || (comes_back && now >= back_at);
}

bool SimHidDevice::presence(int* generation_now) const {
    std::lock_guard<std::mutex> lock(mutex);
    *generation_now = generation;
    return presentAt(Clock::now());
}

void SimHidDevice::setPath(const QString& path_) {
    std::lock_guard<std::mutex> lock(mutex);
    path = path_;
}

bool SimHidDevice::hostOpen(quint64* opened) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!presentAt(Clock::now()))
            return false;
        // Only the first open after the return clears comes_back and sets present again.
        if (!present) { // back from a reset
            present = true;
            comes_back = false;
        }
        // Every open takes a new number, so a handle from an earlier open no longer matches and
        // its session ends.
        session = next_session++;
        *opened = session;
        // Reports queued for the earlier session are discarded and both frame clocks restart from
        // now.
        input.clear();
        last_in_visible = next_out_frame = Clock::now();
    }
    // onOpened runs outside the lock because a subclass may queue reports from it, and
    // queueInputReport locks the same non-recursive mutex.
    onOpened();
    return true;
}

void SimHidDevice::hostClose(quint64 closing) {
    std::lock_guard<std::mutex> lock(mutex);
    // Closing a stale session number changes nothing, so an old handle cannot end a newer session;
    // the notify still wakes readers.
    if (session == closing) {
        session = 0;
        input.clear();
    }
    cond.notify_all();
}

int SimHidDevice::hostWrite(quint64 from, const QByteArray& report) {
    {
        std::unique_lock<std::mutex> lock(mutex);
        // Empty reports, reports longer than report_length, and writes from any but the current
        // session fail with -1.
        if (session != from || report.size() > report_length || report.isEmpty())
            return -1;
        if (frame_timing) { // an interrupt OUT transfer completes in its frame
            // Writes take consecutive frame slots: three writes issued together complete at now,
            // now + 1 ms and now + 2 ms. The wait ends early if the session goes away.
            const Clock::time_point slot = std::max(Clock::now(), next_out_frame);
            next_out_frame = slot + kFrame;
            cond.wait_until(lock, slot, [&] { return session != from; });
            if (session != from)
                return -1;
        }
        written.append(report);
    }
    // onOutputReport runs after the lock is released, so a handler can queue replies; the write
    // counts as done whatever the handler does.
    onOutputReport(report);
    return report.size();
}

int SimHidDevice::hostRead(quint64 from, QByteArray* report, int max_len, int timeout_ms) {
    std::unique_lock<std::mutex> lock(mutex);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
    for (;;) {
        if (session != from)
            return -1;
        const Clock::time_point now = Clock::now();
        // Checking only the front is enough because queueInputReport never lets a later report
        // become visible before an earlier one.
        if (!input.empty() && input.front().visible_at <= now) {
            *report = input.front().report.left(max_len);
            input.pop_front();
            return report->size();
        }
        // A zero timeout makes this a poll that returns 0 at once when nothing is visible.
        if (now >= deadline)
            return 0;
        // Sleeps until the front report becomes visible or the deadline comes, whichever is first;
        // a new report, a close or a reset wakes it sooner to check again.
        const Clock::time_point wake =
            input.empty() ? deadline : std::min(deadline, input.front().visible_at);
        cond.wait_until(lock, wake);
    }
}

// ---------------------------------------------------------------- SimHidBackend

void SimHidBackend::addDevice(std::shared_ptr<SimHidDevice> device) {
    std::lock_guard<std::mutex> lock(mutex);
    // Adding the same device twice is ignored.
    for (const Entry& e : devices) {
        if (e.device == device)
            return;
    }
    {
        // The device's mutex is taken inside the backend's, the same order enumerate and open use
        // through isPresent and refreshPath.
        std::lock_guard<std::mutex> dlock(device->mutex);
        device->present = true;
        device->comes_back = false;
        // The raised generation makes refreshPath hand out a fresh path.
        ++device->generation;
    }
    devices.push_back({std::move(device), -1, QString()});
    refreshPath(devices.back());
}

void SimHidBackend::removeDevice(const std::shared_ptr<SimHidDevice>& device) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it =
        std::find_if(devices.begin(), devices.end(), [&](const Entry& e) { return e.device == device; });
    if (it == devices.end())
        return;
    // The device leaves the bus for good, ending any open session, before it leaves the list.
    device->simulateReset(-1);
    devices.erase(it);
}

int SimHidBackend::openCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return opens;
}

void SimHidBackend::refreshPath(Entry& entry) {
    int generation;
    {
        std::lock_guard<std::mutex> dlock(entry.device->mutex);
        generation = entry.device->generation;
    }
    // A path is reissued only when the generation changed, so listing twice gives the same path;
    // after a reset with return, /dev/sim-hidraw0 becomes /dev/sim-hidraw1 if no other device took
    // a number in between.
    if (generation == entry.generation)
        return;
    entry.generation = generation;
    entry.path = QStringLiteral("/dev/sim-hidraw%1").arg(next_number++);
    entry.device->setPath(entry.path);
}

QList<HidDeviceInfo> SimHidBackend::enumerate(quint16 vid, quint16 pid) {
    std::lock_guard<std::mutex> lock(mutex);
    QList<HidDeviceInfo> list;
    for (Entry& e : devices) {
        // Devices off the bus are skipped and keep their old path until they are present again.
        if (!e.device->isPresent())
            continue;
        refreshPath(e);
        const HidDeviceInfo info = e.device->info();
        // A vid or pid of 0 matches any value.
        if ((vid == 0 || info.vendor_id == vid) && (pid == 0 || info.product_id == pid))
            list.append(info);
    }
    return list;
}

std::unique_ptr<HidDeviceHandle> SimHidBackend::open(const QString& path, QString* error) {
    std::shared_ptr<SimHidDevice> device;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (Entry& e : devices) {
            // Paths are refreshed first, so a path handed out before a reset no longer matches
            // once the device is back.
            if (e.device->isPresent())
                refreshPath(e);
            if (e.path == path && e.device->isPresent())
                device = e.device;
        }
    }
    quint64 session = 0;
    // hostOpen runs outside the backend lock because it calls the subclass's onOpened; it also
    // fails if the device left the bus since the lookup.
    if (!device || !device->hostOpen(&session)) {
        if (error)
            *error = QStringLiteral("no such device: %1").arg(path);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mutex);
    // Only successful opens are counted.
    ++opens;
    return std::make_unique<SimHidHandle>(device, session);
}
