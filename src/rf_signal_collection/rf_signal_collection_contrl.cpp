/*
 * Builds and checks the packets of the RSSI board's protocol without doing any I/O. It keeps an
 * ordered channel range and a dwell time. Commands are framed as the head byte, the given bytes
 * and an additive checksum. Every reply goes back through decodePack, which checks the frame; the
 * acknowledgement and report checks then look at the inner bytes. The expected report length and
 * channel count come from the current range, so the range must not change between building the
 * start command and reading its reports.
 */
#include "rf_signal_collection/rf_signal_collection_contrl.h"

namespace {
// Accepts 0..MAX_CHANNEL inclusive, which is 40 indices.
bool validChannel(int idx) {
    return idx >= 0 && idx <= RfSignalCollectionContrl::MAX_CHANNEL;
}
} // namespace

void RfSignalCollectionContrl::setStartChannel(int idx) {
    if (!validChannel(idx))
        return;
    // Example: with range 5..10, setStartChannel(12) makes the old end the start, giving 10..12
    // rather than an inverted range.
    if (idx <= end_channel_idx) {
        start_channel_idx = idx;
    } else {
        start_channel_idx = end_channel_idx;
        end_channel_idx = idx;
    }
}

void RfSignalCollectionContrl::setEndChannel(int idx) {
    if (!validChannel(idx))
        return;
    // Example: with range 5..10, setEndChannel(3) gives 3..5, the old start becoming the end.
    if (idx >= start_channel_idx) {
        end_channel_idx = idx;
    } else {
        end_channel_idx = start_channel_idx;
        start_channel_idx = idx;
    }
}

bool RfSignalCollectionContrl::setOnceChannelTime(int ctime) {
    // The value is sent as a single byte by getStartCmd, hence the 0..255 limit.
    if (ctime < 0 || ctime > 255)
        return false;
    once_channel_time = ctime;
    return true;
}

quint8 RfSignalCollectionContrl::checkSum(const QByteArray& bytes) {
    // Summing into an unsigned cannot overflow for any packet size here; only the low byte is
    // kept, so 0x5A + 0x01 + 0x00 gives 0x5B.
    unsigned sum = 0;
    for (char b : bytes)
        sum += static_cast<quint8>(b);
    return static_cast<quint8>(sum & 0xFF);
}

QByteArray RfSignalCollectionContrl::buildCmdPack(const QByteArray& cmd) {
    QByteArray pack;
    pack.reserve(cmd.size() + 2);
    pack.append(static_cast<char>(HEAD_VAL));
    pack.append(cmd);
    // The checksum covers the head byte as well as the command, because it is computed after the
    // head is appended. The stop command comes out as 5A 01 00 5B.
    pack.append(static_cast<char>(checkSum(pack)));
    return pack;
}

QByteArray RfSignalCollectionContrl::getStartCmd() const {
    // The board expects a length byte of 2 here although three parameter
    // bytes follow; its firmware reads the dwell time regardless.
    QByteArray cmd;
    cmd.append(static_cast<char>(START_COLLECTION_CMD));
    cmd.append(static_cast<char>(2));
    cmd.append(static_cast<char>(start_channel_idx));
    cmd.append(static_cast<char>(end_channel_idx));
    cmd.append(static_cast<char>(once_channel_time));
    return buildCmdPack(cmd);
}

QByteArray RfSignalCollectionContrl::getStopCmd() {
    QByteArray cmd;
    cmd.append(static_cast<char>(STOP_COLLECTION_CMD));
    cmd.append(static_cast<char>(0));
    return buildCmdPack(cmd);
}

// The first three bytes of a command acknowledgement: head, the echoed code and a length of 1. For
// stop this is 5A 01 01; a result byte and the checksum follow.
QByteArray RfSignalCollectionContrl::getCmdReportHead(int cmd) {
    QByteArray head;
    head.append(static_cast<char>(HEAD_VAL));
    head.append(static_cast<char>(cmd & 0xFF));
    head.append(static_cast<char>(1));
    return head;
}

QByteArray RfSignalCollectionContrl::getColloctionHeadVal() const {
    QByteArray head;
    head.append(static_cast<char>(HEAD_VAL));
    head.append(static_cast<char>(REPT_COLLECTION_CMD));
    // channelCount is 1..40, so it fits the length byte.
    head.append(static_cast<char>(channelCount()));
    return head;
}

RfDecodeResult RfSignalCollectionContrl::decodePack(const QByteArray& pack) {
    // Four bytes is the smallest frame: head, code, length and checksum with no data.
    if (pack.size() < 4 || static_cast<quint8>(pack[0]) != HEAD_VAL)
        return {};
    // The length byte counts only the data bytes, so the whole frame is length + 4. An
    // acknowledgement with length 1 must therefore be exactly 5 bytes.
    if (static_cast<quint8>(pack[2]) + 4 != pack.size())
        return {};
    // The checksum is checked over everything but its own byte. inner then drops the head and
    // keeps the code, the length and the data.
    const QByteArray body = pack.left(pack.size() - 1);
    if (checkSum(body) != static_cast<quint8>(pack.back()))
        return {};
    return {true, body.mid(1)};
}

bool RfSignalCollectionContrl::checkReportResult(int cmd, const QByteArray& inner) {
    // An acknowledgement's inner bytes are the code, a length of 1 and the result. Any result
    // other than RET_SUCEESS counts as failure, RET_FAIL included.
    return inner.size() == 3 && static_cast<quint8>(inner[0]) == cmd && static_cast<quint8>(inner[1]) == 1 &&
           static_cast<quint8>(inner[2]) == RET_SUCEESS;
}

bool RfSignalCollectionContrl::checkCmdReport(int cmd, const QByteArray& rpt) {
    const RfDecodeResult res = decodePack(rpt);
    return res.ok && rpt.size() == 5 && checkReportResult(cmd, res.inner);
}

RfCollectionValues RfSignalCollectionContrl::checkAndGetCollectionVal(const QByteArray& rpt) const {
    const RfDecodeResult res = decodePack(rpt);
    // The expected size follows the current range: channelCount + 4, which is 44 bytes for
    // channels 0..39.
    if (!res.ok || rpt.size() != getCollectionPackLen())
        return {};
    if (static_cast<quint8>(res.inner[0]) != REPT_COLLECTION_CMD ||
        static_cast<quint8>(res.inner[1]) != channelCount())
        return {};
    RfCollectionValues out{true, {}};
    out.values.reserve(channelCount());
    // Data bytes start after the code and the length. They are read as signed, so 0xA6 becomes
    // -90.
    for (int i = 2; i < res.inner.size(); ++i)
        out.values.append(static_cast<qint8>(res.inner[i]));
    return out;
}
