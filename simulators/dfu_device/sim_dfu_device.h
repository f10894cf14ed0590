#pragma once
#include "hid_common/sim_hid_device.h"

#include <QByteArray>
#include <QList>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A simulated board that takes new firmware over the DFU protocol of USB HID
// reports (report ID 0x0A). It keeps a controller and an application version,
// takes an announced image sector by sector into a receive buffer of
// buff_size bytes, reports its own CRC-32 at the end and, told to restart,
// drops off the bus for restart_gone_ms and comes back running the received
// image's version when the image arrived intact.
//
// The fault switches below make it misbehave in the ways a real board or
// cable can; tests set them before the host starts talking.
class SimDfuDevice : public SimHidDevice {
public:
    static constexpr quint16 DEFAULT_VID = 0x046D;
    static constexpr quint16 DEFAULT_PID = 0xC077;

    explicit SimDfuDevice(quint16 vid = DEFAULT_VID, quint16 pid = DEFAULT_PID, int buff_size = 256);
    ~SimDfuDevice() override;

    // --- behaviour
    std::atomic<int> buff_size;
    std::atomic<int> area{1};              // area answered to check version
    std::atomic<int> restart_gone_ms{300}; // off the bus after a restart
    std::atomic<int> reply_delay_ms{0};    // every reply this late
    std::atomic<int> report_latency_ms{0}; // sector reports: frames to reach the host
    std::atomic<int> flash_write_ms{0};    // sector reports: time to write a sector

    // --- faults
    std::atomic<bool> silent_mouse_enable{false};
    std::atomic<int> lose_sector{-1};          // this sector's report never comes
    std::atomic<int> misnumber_sector{-1};     // this sector is reported as the next one
    std::atomic<bool> wrong_crc{false};        // finish reports a CRC one off
    std::atomic<bool> keep_old_version{false}; // restart keeps the old firmware
    std::atomic<qint64> vanish_at_byte{-1};    // unplugged once this many bytes came
    std::atomic<bool> refuse_image{false};     // check version answers result 5
    std::atomic<bool> garbage_replies{false};  // every reply is 0A FF ...

    // --- state, for tests
    void setVersions(const QByteArray& controller, const QByteArray& app);
    QByteArray controllerVersion() const;
    QByteArray appVersion() const;
    QByteArray receivedImage() const;
    QList<int> sectorReports() const;    // sector numbers reported, in order
    QList<int> mouseEnableCalls() const; // values of the mouse-enable commands
    // Arrival of each transfer command, in steady-clock nanoseconds.
    QList<qint64> transferTimes() const;
    int restarts() const;
    bool inDfuMode() const;

protected:
    void onOutputReport(const QByteArray& report) override;
    void onOpened() override;

private:
    void reply(const QByteArray& report, int extra_delay_ms = 0);
    void onCheckVersion(const QByteArray& report);
    void onStart();
    void onTransfer(const QByteArray& report);
    void onFinish();
    void onEnd(int flag);
    void restartLater();

    mutable std::mutex state_mutex;
    QByteArray ctrl_version;
    QByteArray app_version;
    QByteArray new_version;
    qint64 image_size = 0;
    quint32 image_crc = 0;
    bool announced = false;
    bool started = false;
    bool verified = false;
    bool mouse_off = false;
    QByteArray received;
    QList<int> sector_reports;
    QList<int> mouse_calls;
    QList<qint64> transfer_times;
    int restart_count = 0;

    std::thread restart_thread;
    std::mutex restart_mutex;
    std::condition_variable restart_cond;
    bool stopping = false;
};
