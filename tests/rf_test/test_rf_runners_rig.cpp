/*
 * Records every host callback under one mutex, tagging each log entry with the writing thread's
 * name and a monotonic time, and pausing after log entries. Tests read copies through the
 * accessors, with time stamps masked so HTML can be compared. RfRig::make picks the transport.
 * SerialRig opens a simulated serial board and connects a SerialPortCtrl to its port. HidRig
 * registers a simulated HID device on a shared backend, finds it by the ids given, and wraps HCI
 * bytes in a 0A 30 prefix that it strips again on read.
 */
#include "test_rf_runners_rig.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

namespace {

// Milliseconds since the first call. The static is initialised once, and that initialisation is
// thread-safe.
qint64 nowMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

QStringList masked(const QList<RigEntry>& entries) {
    QStringList out;
    for (const RigEntry& e : entries)
        out << maskTimeStamps(e.html);
    return out;
}

} // namespace

QString maskTimeStamps(const QString& html) {
    // Only stamps with exactly six fractional digits match; a stamp with three digits stays
    // unmasked.
    static const QRegularExpression stamp(QStringLiteral(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\])"));
    QString out = html;
    return out.replace(stamp, QStringLiteral("[T]"));
}

void RecordingHost::setToLogView(const QString& text, int mode) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        log_entries << RigEntry{text, mode, QThread::currentThread()->objectName(), nowMs()};
    }
    // The pause happens after the lock is released, so other writing threads are not blocked
    // during it.
    QThread::msleep(10);
}

void RecordingHost::setToTranLogView(const QString& text, int mode) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        tran_entries << RigEntry{text, mode, QThread::currentThread()->objectName(), nowMs()};
    }
    QThread::msleep(5);
}

void RecordingHost::setStopTxTest(bool result) {
    std::lock_guard<std::mutex> lock(mutex);
    ++tx_ended;
    // All three stop callbacks append to this one list in arrival order, so it mixes results of
    // every kind.
    ended_results << result;
}

void RecordingHost::setStopCarrierTest(bool result) {
    std::lock_guard<std::mutex> lock(mutex);
    ++carrier_ended;
    ended_results << result;
}

void RecordingHost::setRxStopTest(bool result) {
    std::lock_guard<std::mutex> lock(mutex);
    ++rx_ended;
    ended_results << result;
}

QList<RigEntry> RecordingHost::log() const {
    std::lock_guard<std::mutex> lock(mutex);
    // Returns a copy taken under the lock, so callers can read it while runners keep writing.
    return log_entries;
}

QList<RigEntry> RecordingHost::tranLog() const {
    std::lock_guard<std::mutex> lock(mutex);
    return tran_entries;
}

QStringList RecordingHost::logHtml() const {
    // The lock is released inside log() before masking runs.
    return masked(log());
}

QStringList RecordingHost::tranHtml() const {
    return masked(tranLog());
}

int RecordingHost::txEnded() const {
    std::lock_guard<std::mutex> lock(mutex);
    return tx_ended;
}

int RecordingHost::carrierEnded() const {
    std::lock_guard<std::mutex> lock(mutex);
    return carrier_ended;
}

int RecordingHost::rxEnded() const {
    std::lock_guard<std::mutex> lock(mutex);
    return rx_ended;
}

QList<bool> RecordingHost::endedResults() const {
    std::lock_guard<std::mutex> lock(mutex);
    return ended_results;
}

// Leaves the end counters and ended_results untouched.
void RecordingHost::clearLogs() {
    std::lock_guard<std::mutex> lock(mutex);
    log_entries.clear();
    tran_entries.clear();
}

bool RecordingHost::waitFor(const std::function<bool()>& pred, int timeout_ms) {
    QElapsedTimer timer;
    timer.start();
    // Polls every 5 ms in the calling thread without running an event loop. A predicate that
    // already holds returns true at once.
    while (!pred()) {
        if (timer.elapsed() > timeout_ms)
            return false;
        QThread::msleep(5);
    }
    return true;
}

std::unique_ptr<RfRig> RfRig::make(const QString& transport) {
    if (transport == QLatin1String("hid"))
        return std::make_unique<HidRig>();
    // Any other string, including an empty one, gives a serial rig.
    return std::make_unique<SerialRig>();
}

SerialRig::SerialRig() {
    // On failure, opened stays false and the link gets no port, so ok() reports it.
    if (!sim.open())
        return;
    link.setPortNum(sim.portName());
    opened = link.open();
}

SerialRig::~SerialRig() {
    link.close();
}

RfReadResult SerialRig::readData(int dlen, double timeout_s) {
    const SerialReadResult rx = link.read(dlen, timeout_s);
    return {rx.ok, rx.data};
}

HidRig::HidRig()
    : backend(std::make_shared<SimHidBackend>()), device(std::make_shared<RfTestBoardHid>()),
      usb(std::make_unique<HidDeviceControl>(0x046D, 0xC077, QStringLiteral("&MI_02"), backend)) {
    backend->addDevice(device);
    const QStringList names = usb->findUsbDevice();
    // Opens the first matching device; with none found, opened stays false.
    opened = !names.isEmpty() && usb->open_name_device(names.first());
}

HidRig::~HidRig() {
    usb->close_device();
}

bool HidRig::sendData(const QByteArray& datas) {
    return usb->dev_ctrl.send_datas(QByteArray::fromHex("0A30") + datas);
}

RfReadResult HidRig::readData(int dlen, double timeout_s) {
    // Reads two extra bytes for the prefix. The time-out is truncated to whole ms: 1.5 s becomes
    // 1500.
    const HidReadResult rx = usb->dev_ctrl.read_datas(dlen + 2, static_cast<int>(timeout_s * 1000));
    // A short, long or wrongly prefixed report yields a default-constructed result instead of
    // data.
    if (rx.status <= 0 || rx.data.size() != dlen + 2 || !rx.data.startsWith(QByteArray::fromHex("0A30")))
        return {};
    // For example, dlen 7 reads 9 bytes and returns the last 7.
    return {true, rx.data.mid(2)};
}
