#pragma once
#include <QByteArray>
#include <QVector>

// Result of decodePack: ok and the bytes between head and checksum (code,
// length byte and data); inner is empty when ok is false.
struct RfDecodeResult {
    bool ok = false;
    QByteArray inner;
};

// Result of checkAndGetCollectionVal: ok and one signed dBm value per
// channel of the range, in channel order; empty when ok is false.
struct RfCollectionValues {
    bool ok = false;
    QVector<int> values;
};

// The packet protocol of the RSSI viewer board: channel range and dwell time,
// the start and stop commands, and the checks of the board's replies. It does
// no I/O; the panel writes what it builds and hands back what it reads.
class RfSignalCollectionContrl {
public:
    static constexpr int MAX_CHANNEL = 39;
    static constexpr int HEAD_VAL = 0x5A;
    static constexpr int START_COLLECTION_CMD = 0x00;
    static constexpr int STOP_COLLECTION_CMD = 0x01;
    static constexpr int REPT_COLLECTION_CMD = 0x02;
    static constexpr int RET_SUCEESS = 0x55;
    static constexpr int RET_FAIL = 0xAA;

    RfSignalCollectionContrl() = default;

    // Out-of-range indices are ignored; an index past the other end swaps
    // the ends, so start never exceeds end.
    void setStartChannel(int idx);
    void setEndChannel(int idx);
    // 0..255 ms (0 = the board's default); false keeps the old value.
    bool setOnceChannelTime(int ctime);

    int startChannel() const { return start_channel_idx; }
    int endChannel() const { return end_channel_idx; }
    int onceChannelTime() const { return once_channel_time; }
    // Channels in the current range, 1..40.
    int channelCount() const { return end_channel_idx + 1 - start_channel_idx; }

    // 0x5A, the given bytes (code, length, data), then the checksum.
    static QByteArray buildCmdPack(const QByteArray& cmd);
    QByteArray getStartCmd() const;
    static QByteArray getStopCmd();

    static QByteArray getCmdReportHead(int cmd);
    static QByteArray getStartCmdReportHead() { return getCmdReportHead(START_COLLECTION_CMD); }
    static QByteArray getStopCmdReportHead() { return getCmdReportHead(STOP_COLLECTION_CMD); }
    static int getStartCmdReportLen() { return 5; }
    static int getStopCmdReportLen() { return 5; }
    QByteArray getColloctionHeadVal() const;
    int getCollectionPackLen() const { return 5 + end_channel_idx - start_channel_idx; }

    static RfDecodeResult decodePack(const QByteArray& pack);
    static bool checkReportResult(int cmd, const QByteArray& inner);
    static bool checkStartReport(const QByteArray& rpt) { return checkCmdReport(START_COLLECTION_CMD, rpt); }
    static bool checkStopReport(const QByteArray& rpt) { return checkCmdReport(STOP_COLLECTION_CMD, rpt); }
    RfCollectionValues checkAndGetCollectionVal(const QByteArray& rpt) const;

    // Sum of the bytes modulo 256.
    static quint8 checkSum(const QByteArray& bytes);

private:
    static bool checkCmdReport(int cmd, const QByteArray& rpt);

    int start_channel_idx = 0;
    int end_channel_idx = MAX_CHANNEL;
    int once_channel_time = 0;
};
