#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>

// One HCI packet as it passed on the link: H4 bytes (type byte first), the
// direction and the wall-clock time in microseconds since 1970.
struct HciCaptureRecord {
    QByteArray packet;
    bool received = false;
    qint64 time_us = 0;
};

// The HCI packets of a session, kept in order for a capture file. Appends
// come from runner threads, clears and writes from the owner's thread.
//
// The file is a btsnoop capture (version 1, datalink 1002 = HCI UART/H4),
// which protocol analysers read: a 16-byte header, then per packet its
// original and included length, flags (bit 0 set = received by the host,
// bit 1 set = command or event), cumulative drops (0) and the time stamp in
// microseconds since year 0 AD, all big-endian.
class HciCapture {
public:
    static constexpr int BTSNOOP_DATALINK_H4 = 1002;
    // Microseconds from 0 AD to 1970-01-01, the btsnoop time origin.
    static constexpr qint64 BTSNOOP_EPOCH_DELTA_US = 0x00dcddb30f2f8000LL;

    void append(const QByteArray& packet, bool received);
    void append(const HciCaptureRecord& record);
    void clear();
    QList<HciCaptureRecord> records() const;
    int size() const;

    // The whole capture as btsnoop bytes.
    QByteArray toBtsnoop() const;
    static QByteArray btsnoopHeader();
    static QByteArray btsnoopRecord(const HciCaptureRecord& record);
    // Writes the capture through a temporary file renamed at the end; false
    // with *error set when that fails.
    bool writeBtsnoop(const QString& path, QString* error = nullptr) const;

    static qint64 nowUs();

private:
    mutable std::mutex mutex;
    QList<HciCaptureRecord> list;
};
