#pragma once
#include "serial_port/hid_backend.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class SimHidBackend;

// A simulated USB HID interface. Board simulators derive from it and answer
// in onOutputReport(), usually by queueing input reports.
//
// Threads: onOutputReport() runs on the host thread that wrote the report,
// with no lock of this class held, so it may call queueInputReport(),
// simulateReset() and the backend freely. A host read waits on a condition
// variable (never spins) and wakes at once when a report becomes visible or
// the device disappears.
//
// Timing: by default reports pass at once. With setFrameTiming(true) each
// direction carries at most one report per 1 ms USB frame: a write waits for
// its frame, and queued input reports become visible one frame apart.
class SimHidDevice {
public:
    using Clock = std::chrono::steady_clock;

    SimHidDevice(quint16 vid, quint16 pid, int interface_number = 2, int report_length = 64);
    virtual ~SimHidDevice();
    SimHidDevice(const SimHidDevice&) = delete;
    SimHidDevice& operator=(const SimHidDevice&) = delete;

    // Identity shown by enumeration (path is set by the backend).
    HidDeviceInfo info() const;
    void setProduct(const QString& manufacturer, const QString& product, const QString& serial);
    // USB location ("1-1.4.2"); it survives simulateReset as a port does.
    void setLocation(const QString& location);
    int reportLength() const { return report_length; }

    void setFrameTiming(bool on);
    bool frameTiming() const;

    // Queues one input report (report ID first), padded with zeros to the
    // report length; visible to the host after delay_ms (and after the
    // previous report's frame when frame timing is on). Dropped when no host
    // has the device open, as a real device's reports are.
    void queueInputReport(const QByteArray& report, int delay_ms = 0);
    // Every output report the host wrote, in order (tests inspect it).
    QList<QByteArray> writtenReports() const;
    void clearWrittenReports();
    int pendingInputReports() const;

    // The device drops off the bus now (open handles fail, waiting reads
    // return at once) and, when back_after_ms >= 0, is listed again after
    // that time under a new path, as a rebooting board would be.
    void simulateReset(int back_after_ms);
    bool isPresent() const;

protected:
    // One output report from the host: report ID first, padded to the
    // report length.
    virtual void onOutputReport(const QByteArray& report) = 0;
    // The host opened the device (fresh session, input queue empty).
    virtual void onOpened() {}

private:
    friend class SimHidBackend;
    friend class SimHidHandle;
    friend class HidBridgePublisher;

    // Host side, used by the backend's handles. session identifies the open.
    bool hostOpen(quint64* session);
    void hostClose(quint64 session);
    int hostWrite(quint64 session, const QByteArray& report);
    int hostRead(quint64 session, QByteArray* report, int max_len, int timeout_ms);
    bool presentAt(Clock::time_point now) const; // caller holds mutex
    // Present now, and the generation that names its current appearance.
    bool presence(int* generation) const;
    void setPath(const QString& path);

    const quint16 vid;
    const quint16 pid;
    const int interface_number;
    const int report_length;

    mutable std::mutex mutex;
    std::condition_variable cond;
    QString path, manufacturer, product, serial, location;
    bool frame_timing = false;
    quint64 session = 0; // current open, 0 when closed
    quint64 next_session = 1;
    bool present = true;
    Clock::time_point back_at; // when absent: time it reappears
    bool comes_back = false;
    int generation = 0; // bumped at each reappearance, gives a new path
    Clock::time_point next_out_frame;
    Clock::time_point last_in_visible;
    struct Pending {
        QByteArray report;
        Clock::time_point visible_at;
    };
    std::deque<Pending> input;
    QList<QByteArray> written;
};

// A HID backend whose devices are SimHidDevice objects. Devices can be
// added and removed at any time, from any thread.
class SimHidBackend : public HidBackend {
public:
    SimHidBackend() = default;
    // Lists the device from now on under "/dev/sim-hidrawN".
    void addDevice(std::shared_ptr<SimHidDevice> device);
    // Unplugs it: open handles fail, waiting reads return.
    void removeDevice(const std::shared_ptr<SimHidDevice>& device);
    // Number of successful opens so far (tests check re-open behaviour).
    int openCount() const;

    QList<HidDeviceInfo> enumerate(quint16 vid, quint16 pid) override;
    std::unique_ptr<HidDeviceHandle> open(const QString& path, QString* error = nullptr) override;

private:
    struct Entry {
        std::shared_ptr<SimHidDevice> device;
        int generation = -1; // device generation the path was given for
        QString path;
    };
    // Gives a device that came back (or is new) its next path; caller holds mutex.
    void refreshPath(Entry& entry);

    mutable std::mutex mutex;
    std::vector<Entry> devices;
    int next_number = 0;
    int opens = 0;
};
