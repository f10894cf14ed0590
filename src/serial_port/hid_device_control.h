#pragma once
#include "serial_port/hid_backend.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

// Outcome of a read from the HID link.
//   read_once_package / send_and_read: status 1 = one report came (data holds
//   it, report ID first), -1 = no report in time, 0 = link failure (not open,
//   send failed, device gone).
//   read_datas: status = n on success (data holds exactly n bytes), 0 =
//   nothing of that length in time, -1 = link failure.
struct HidReadResult {
    int status = 0;
    QByteArray data;
};

// Name shown for a device and the text the path filter is matched against:
//   "VID_046D&PID_C077&MI_02 /dev/hidraw3"
// i.e. the Windows-style hardware ID tokens (hex upper case, "&MI_xx" only
// when the interface number is known) followed by the system path. With the
// tokens in the text, the default filter "&MI_02" means "interface 2 of a
// composite device" on every system. The filter matches without regard to
// case (Windows paths spell "&mi_02"); an empty filter matches every device.
QString hidDeviceName(const HidDeviceInfo& info);
bool hidDeviceMatchesFilter(const HidDeviceInfo& info, const QString& filter);
// What device lists show: identity first, then the name above
//   "LMQ472x DFU — SIM0001 — 1-1.4.2   VID_046D&PID_C077&MI_02 /dev/hidraw3"
QString hidDeviceListText(const HidDeviceInfo& info);

// How a board is found again once it restarted under a new path: by its
// serial number when no other listed board has it, else by its USB location
// when that is unique; by None when neither tells it from another board.
struct HidTrack {
    enum By { None, Serial, Location };
    By by = None;
    QString value;
    bool matches(const HidDeviceInfo& info) const;
    QString describe() const; // "serial SIM0001", "location 1-1.4", "nothing"
};
HidTrack hidTrackOf(const QList<HidDeviceInfo>& devices, int index);

// The device list: the devices that match VID, PID and filter.
class HidDeviceList {
public:
    explicit HidDeviceList(std::shared_ptr<HidBackend> backend);

    void setHidDeviceId(quint16 vid, quint16 pid, const QString& filter);
    // Lists afresh; returns the number of matching devices.
    int findDevice();
    int count() const;
    QString getIndexDeviceName(int index) const; // empty when out of range
    QString getIndexDevicePath(int index) const; // empty when out of range
    HidDeviceInfo getIndexDeviceInfo(int index) const;
    int getNameDeviceIndex(const QString& name) const; // -1 when absent
    QStringList deviceNames() const;
    const QList<HidDeviceInfo>& deviceInfos() const { return devices; }

    // Why a device of this name could not be opened, asked afresh: nothing
    // connected at all, nothing matching VID/PID/filter, the name no longer
    // listed, or listed but not opened (busy or no access).
    enum class OpenFailCause { NoDevice, NoMatch, NotListed, NotOpened };
    OpenFailCause openFailCause(const QString& name) const;
    quint16 vendorId() const { return vid; }
    quint16 productId() const { return pid; }
    QString pathFilter() const { return filter; }

private:
    std::shared_ptr<HidBackend> backend;
    quint16 vid = 0;
    quint16 pid = 0;
    QString filter;
    QList<HidDeviceInfo> devices;
};

// The open device. Calls may come from the GUI thread and from workers;
// they are serialised, and close() interrupts a read in progress within a
// few milliseconds.
class HidDevice {
public:
    explicit HidDevice(std::shared_ptr<HidBackend> backend);
    ~HidDevice();

    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString lastError() const;
    // Report length of the open device (0 when closed).
    int reportLength() const;

    // Writes cmd (report ID first) as one output report, padded with zeros
    // to the device's report length. False when closed, empty, too long or
    // the write fails.
    bool send_datas(const QByteArray& cmd);
    // The next input report, waiting up to timeout_ms.
    HidReadResult read_once_package(int timeout_ms);
    // The first n bytes of the next input report, waiting up to timeout_ms.
    // A report shorter than n is taken and answered with status 0: callers
    // rely on a success holding all n bytes.
    HidReadResult read_datas(int n, int timeout_ms);
    // Drops waiting input reports: reads with wait_ms per report until a
    // wait brings none, but for at most kClearInputMaxMs in all and at most
    // kClearInputMaxReports reports. Returns the number dropped, -1 on link
    // failure.
    int clear_input(int wait_ms = 10);
    static constexpr int kClearInputMaxMs = 50;
    static constexpr int kClearInputMaxReports = 64;

private:
    int readReport(QByteArray* report, int max_len, int timeout_ms);

    std::shared_ptr<HidBackend> backend;
    mutable std::mutex io_mutex;
    std::unique_ptr<HidDeviceHandle> handle;
    std::atomic<bool> closing{false};
    QString last_error;
};

// The USB HID device link of one panel: device list plus open device.
class HidDeviceControl {
    // Declared first: list_ctrl and dev_ctrl are built on it.
    std::shared_ptr<HidBackend> backend;

public:
    static constexpr int kReplyOk = 1;
    static constexpr int kNoReply = -1;
    static constexpr int kLinkFailed = 0;
    static constexpr int kDefaultReplyTimeoutMs = 200;

    // backend: nullptr = systemHidBackend() (hidapi, then the virtual device folder).
    HidDeviceControl(quint16 vid = 0, quint16 pid = 0, const QString& filter = QStringLiteral("&MI_02"),
                     std::shared_ptr<HidBackend> backend = nullptr);

    HidDeviceList list_ctrl;
    HidDevice dev_ctrl;

    // Lists afresh; the names in list order.
    QStringList findUsbDevice();
    // Remembers the device at that index of the current list.
    void setSelectIndexDevice(int index);
    QString selectedDeviceName() const { return select_name; }
    // Lists afresh; true when the selected device is present.
    bool check_select();
    bool open_select_device();
    bool open_name_device(const QString& name);
    void close_device();
    // Writes cmd and returns the next input report. Earlier reports still
    // waiting are not dropped here (the callers drain when they need to).
    HidReadResult send_and_read(const QByteArray& cmd, int timeout_ms = kDefaultReplyTimeoutMs);

private:
    QString select_name;
};
