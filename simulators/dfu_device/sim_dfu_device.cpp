/*
 * Simulates the device side of a firmware download carried in reports of report ID 0x0A.
 * onOutputReport dispatches on the command byte to handlers that change the download state under
 * state_mutex and answer through reply, which hands frames to the base class's queueInputReport. A
 * download runs check version (0x01), start (0x02), transfers (0x10) and finish (0x03): check
 * version sets announced, start turns it into started and clears the buffers, transfers append
 * data only while started, and finish computes the CRC and clears started. End (0x04) with flag 0
 * starts a restart thread that adopts the announced version if the image was verified and then
 * takes the device off the bus. The atomic fault switches are read as each command is handled.
 */
#include "dfu_device/sim_dfu_device.h"

#include <QtEndian>
#include <chrono>

namespace {

// onOutputReport ignores any report whose first byte differs, and every answer starts with this
// byte.
constexpr char kReportId = 0x0A;

// Report ID, then command, then payload; frame(0x10, two bytes) gives four bytes, which
// queueInputReport later pads with zeros to the report length.
QByteArray frame(quint8 cmd, const QByteArray& datas = {}) {
    QByteArray out;
    out.append(kReportId);
    out.append(static_cast<char>(cmd));
    return out + datas;
}

// Keeps only the low eight bits, so byte(256) gives a single zero byte.
QByteArray byte(int v) {
    return QByteArray(1, static_cast<char>(v & 0xFF));
}

// Reads four bytes at offset at as little-endian; the caller must ensure at + 4 fits in d, as
// onCheckVersion does with its size check of 22.
quint32 le32(const QByteArray& d, int at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(d.constData()) + at);
}

// The standard CRC-32 (reflected 0x04C11DB7, start and final XOR all ones),
// bit by bit as the device firmware computes it.
quint32 deviceCrc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= static_cast<quint8>(c);
        // The mask 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is XORed in without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

// The base gets interface 2 and a 64-byte report length; 64 minus the ID and command bytes gives
// the 62 data bytes per transfer used in onTransfer.
SimDfuDevice::SimDfuDevice(quint16 vid, quint16 pid, int buff)
    : SimHidDevice(vid, pid, 2, 64), buff_size(buff), ctrl_version(QByteArray::fromHex("0001000001000000")),
      app_version(QByteArray::fromHex("0009000001000000")) {
    setProduct(QStringLiteral("LMQ"), QStringLiteral("LMQ472x DFU"), QStringLiteral("SIM0001"));
}

// stopping is set under restart_mutex before the notify, so a restart thread still in its 20 ms
// wait wakes and returns without touching state; the join keeps it from outliving this object.
SimDfuDevice::~SimDfuDevice() {
    {
        std::lock_guard<std::mutex> lock(restart_mutex);
        stopping = true;
    }
    restart_cond.notify_all();
    if (restart_thread.joinable())
        restart_thread.join();
}

// Longer versions are cut to 8 bytes; shorter ones are stored as given.
void SimDfuDevice::setVersions(const QByteArray& controller, const QByteArray& app) {
    std::lock_guard<std::mutex> lock(state_mutex);
    ctrl_version = controller.left(8);
    app_version = app.left(8);
}

QByteArray SimDfuDevice::controllerVersion() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return ctrl_version;
}

QByteArray SimDfuDevice::appVersion() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return app_version;
}

QByteArray SimDfuDevice::receivedImage() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return QByteArray(received.constData(), received.size()); // not shared with the host thread
}

QList<int> SimDfuDevice::sectorReports() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return sector_reports;
}

QList<int> SimDfuDevice::mouseEnableCalls() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return mouse_calls;
}

QList<qint64> SimDfuDevice::transferTimes() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return transfer_times;
}

int SimDfuDevice::restarts() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return restart_count;
}

bool SimDfuDevice::inDfuMode() const {
    std::lock_guard<std::mutex> lock(state_mutex);
    return mouse_off;
}

void SimDfuDevice::onOpened() {
    // A new host session starts a download afresh, as the board's firmware
    // forgets a half-done transfer when its interface is reopened.
    std::lock_guard<std::mutex> lock(state_mutex);
    started = false;
}

// Every answer passes through here, so garbage_replies and reply_delay_ms apply to all commands;
// extra_delay_ms adds a per-answer delay such as the 5 ms of the start result.
void SimDfuDevice::reply(const QByteArray& report, int extra_delay_ms) {
    if (garbage_replies) {
        queueInputReport(QByteArray::fromHex("0affdeadbeef"), reply_delay_ms + extra_delay_ms);
        return;
    }
    queueInputReport(report, reply_delay_ms + extra_delay_ms);
}

void SimDfuDevice::onOutputReport(const QByteArray& report) {
    // Short reports and reports with another ID are dropped without an answer.
    if (report.size() < 2 || report[0] != kReportId)
        return;
    const quint8 cmd = static_cast<quint8>(report[1]);
    switch (cmd) {
    case 0x55:
        reply(frame(cmd));
        break;
    case 0x00: {
        // A missing selector byte counts as 0 and gets the controller version; any other value
        // gets the application version, with the selector echoed first.
        const int which = report.size() > 2 ? static_cast<quint8>(report[2]) : 0;
        reply(frame(cmd, byte(which) + (which == 0 ? controllerVersion() : appVersion())));
        break;
    }
    case 0x01:
        onCheckVersion(report);
        break;
    case 0x02:
        onStart();
        break;
    case 0x03:
        onFinish();
        break;
    case 0x04:
        onEnd(report.size() > 2 ? static_cast<quint8>(report[2]) : 0);
        break;
    case 0x10:
        onTransfer(report);
        break;
    case 0x20: {
        // mouse_off is what inDfuMode reports; a restart clears it again.
        const int enable = report.size() > 2 ? static_cast<quint8>(report[2]) : 0;
        {
            std::lock_guard<std::mutex> lock(state_mutex);
            mouse_calls.append(enable);
            mouse_off = enable == 0;
        }
        // The state changes either way; the fault only withholds the answer.
        if (!silent_mouse_enable)
            reply(frame(cmd, byte(enable)));
        break;
    }
    default:
        break; // unknown commands go unanswered
    }
}

void SimDfuDevice::onCheckVersion(const QByteArray& report) {
    // The version sits at 6 (8 bytes), the size at 14 and the CRC at 18, so reports shorter than
    // 22 bytes are ignored without an answer.
    if (report.size() < 22)
        return;
    // The switch is read once, so the stored state and the answer agree.
    const bool refuse = refuse_image;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        new_version = report.mid(6, 8);
        image_size = le32(report, 14);
        image_crc = le32(report, 18);
        // A zero size never counts as announced, so a following start reports failure.
        announced = !refuse && image_size > 0;
        started = false;
        verified = false;
    }
    // Result 5 when refusing and 0 otherwise, then the area, which restartLater later uses to
    // choose which version to replace.
    reply(frame(0x01, byte(refuse ? 5 : 0) + byte(area)));
}

void SimDfuDevice::onStart() {
    bool ok;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        ok = announced;
        started = ok;
        // The buffers are cleared even when the start fails, so no earlier image stays behind.
        received.clear();
        sector_reports.clear();
        transfer_times.clear();
    }
    reply(frame(0x02));
    // An immediate acknowledgement, then 5 ms later the result: 0 after a valid check version, 1
    // otherwise.
    reply(frame(0x02, byte(ok ? 0 : 1)), 5); // the erase takes a moment
}

void SimDfuDevice::onTransfer(const QByteArray& report) {
    // A buffer size of zero or below is treated as 1, so the divisions below never divide by zero.
    const int buff = qMax(1, int(buff_size));
    int sector = -1;
    qint64 total = 0;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        // Transfers outside a started download, or after the announced size is reached, are
        // ignored and leave no timestamp.
        if (!started || received.size() >= image_size)
            return;
        transfer_times.append(
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
        // Reports are padded to the report length: the announced size tells
        // how many of the bytes are data.
        const int n = int(qMin<qint64>(62, image_size - received.size()));
        const qint64 before = received.size();
        received.append(report.mid(2, n));
        total = received.size();
        // A sector is reported when the total crosses a multiple of buff, numbered as the sector
        // just filled, or when the image ends inside a sector. With buff 256 and a 600-byte image,
        // the ninth report (496 to 558) reports sector 1 and the tenth (558 to 600) reports sector
        // 2.
        if (total / buff > before / buff)
            sector = int(total / buff) - 1;
        else if (total == image_size)
            sector = int(total / buff);
        if (sector >= 0)
            sector_reports.append(sector);
    }
    // This is checked before any answer, so the report that reaches the limit is never answered;
    // -1 means the device does not come back.
    const qint64 vanish = vanish_at_byte;
    if (vanish >= 0 && total >= vanish) {
        simulateReset(-1);
        return;
    }
    // A lost sector is still recorded in sector_reports; only its answer is dropped.
    if (sector < 0 || sector == lose_sector)
        return;
    // Only the number sent changes; sector_reports keeps the true number.
    const int reported = sector == misnumber_sector ? sector + 1 : sector;
    QByteArray num(2, '\0');
    qToLittleEndian<quint16>(quint16(reported), reinterpret_cast<uchar*>(num.data()));
    // Sector answers wait for the latency and the flash write time on top of reply_delay_ms.
    reply(frame(0x10, num), report_latency_ms + flash_write_ms);
}

void SimDfuDevice::onFinish() {
    quint32 crc;
    bool complete;
    {
        std::lock_guard<std::mutex> lock(state_mutex);
        // The CRC covers whatever arrived, complete or not, and is reported either way.
        crc = deviceCrc32(received);
        complete = started && received.size() == image_size;
        // A later restart adopts the new version only when verified is set, which needs the full
        // size and the announced CRC.
        verified = complete && crc == image_crc;
        started = false;
    }
    // The fault alters only the reported CRC, after verified was computed, so the device itself
    // still counts a good image as verified.
    if (wrong_crc)
        crc ^= 1U;
    // The payload is a status byte (0 when the full size arrived), then the CRC as four
    // little-endian bytes at offset 1.
    QByteArray datas = byte(complete ? 0 : 1);
    datas.append(QByteArray(4, '\0'));
    qToLittleEndian<quint32>(crc, reinterpret_cast<uchar*>(datas.data()) + 1);
    // As with start, an acknowledgement precedes the result.
    reply(frame(0x03));
    reply(frame(0x03, datas));
}

// Every flag is echoed, but only 0 restarts.
void SimDfuDevice::onEnd(int flag) {
    reply(frame(0x04, byte(flag)));
    if (flag == 0)
        restartLater();
}

void SimDfuDevice::restartLater() {
    // A previous restart thread is joined before its handle is reused, because assigning to a
    // joinable std::thread terminates the program.
    if (restart_thread.joinable())
        restart_thread.join();
    restart_thread = std::thread([this] {
        {
            // Time for the host to read the answer to the end command.
            std::unique_lock<std::mutex> lock(restart_mutex);
            // wait_for returns true only when stopping was set, meaning the destructor is waiting,
            // so the thread leaves without touching the device.
            if (restart_cond.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopping; }))
                return;
        }
        {
            std::lock_guard<std::mutex> lock(state_mutex);
            // The area from the last check version picks the version: 0 replaces the controller's,
            // any other value the application's.
            if (verified && !keep_old_version) {
                if (area == 0)
                    ctrl_version = new_version;
                else
                    app_version = new_version;
            }
            // All download state is cleared, so after the device comes back a new check version is
            // needed before start succeeds.
            verified = false;
            announced = false;
            started = false;
            mouse_off = false;
            ++restart_count;
        }
        // Ends the host session and, when restart_gone_ms is not negative, brings the device back
        // after that time under a new generation.
        simulateReset(restart_gone_ms);
    });
}
