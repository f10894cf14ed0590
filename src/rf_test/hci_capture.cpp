/*
 * Collects HCI packets with their direction and microsecond wall-clock stamps in a mutex-guarded
 * list, and turns them into btsnoop bytes. Callers may append from any thread. records() copies
 * the list under the lock, so toBtsnoop works on a snapshot while appends continue. The output is
 * one header followed by one record per packet, each built by the static helpers, and writeBtsnoop
 * hands the finished buffer to the file writer.
 */
#include "rf_test/hci_capture.h"

#include "fun/safe_write.h"

#include <QtEndian>

#include <chrono>

namespace {

// qToBigEndian fills the buffer most significant byte first, so 1 becomes 00 00 00 01.
void appendBe32(QByteArray& out, quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

void appendBe64(QByteArray& out, quint64 v) {
    char b[8];
    qToBigEndian(v, b);
    out.append(b, 8);
}

// Commands and events carry flag bit 1; ACL and ISO data do not.
bool isCommandOrEvent(const QByteArray& packet) {
    // An empty packet yields type 0, so the flag bit stays clear.
    const int type = packet.isEmpty() ? 0 : static_cast<quint8>(packet[0]);
    return type == 0x01 || type == 0x04;
}

} // namespace

qint64 HciCapture::nowUs() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

void HciCapture::append(const QByteArray& packet, bool received) {
    append(HciCaptureRecord{packet, received, nowUs()});
}

void HciCapture::append(const HciCaptureRecord& record) {
    // Empty packets are dropped here, so the list never holds a record without a type byte.
    if (record.packet.isEmpty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    list.append(record);
}

void HciCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    list.clear();
}

QList<HciCaptureRecord> HciCapture::records() const {
    std::lock_guard<std::mutex> lock(mutex);
    return list;
}

int HciCapture::size() const {
    std::lock_guard<std::mutex> lock(mutex);
    return list.size();
}

QByteArray HciCapture::btsnoopHeader() {
    QByteArray out("btsnoop\0", 8);
    appendBe32(out, 1);
    appendBe32(out, BTSNOOP_DATALINK_H4);
    return out;
}

QByteArray HciCapture::btsnoopRecord(const HciCaptureRecord& record) {
    QByteArray out;
    const quint32 len = static_cast<quint32>(record.packet.size());
    appendBe32(out, len);
    appendBe32(out, len);
    // Example: a received event (type 0x04) gets flags 3, a sent command gets 2, and received ACL
    // data gets 1.
    appendBe32(out, (record.received ? 1u : 0u) | (isCommandOrEvent(record.packet) ? 2u : 0u));
    appendBe32(out, 0);
    appendBe64(out, static_cast<quint64>(record.time_us + BTSNOOP_EPOCH_DELTA_US));
    out.append(record.packet);
    return out;
}

QByteArray HciCapture::toBtsnoop() const {
    QByteArray out = btsnoopHeader();
    for (const HciCaptureRecord& record : records())
        out.append(btsnoopRecord(record));
    return out;
}

bool HciCapture::writeBtsnoop(const QString& path, QString* error) const {
    return safe_write::writeFile(path, toBtsnoop(), error);
}
