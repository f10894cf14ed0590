/*
 * Keeps scans in a deque as one signed byte per channel, trimmed at MAX_RECORDED from the oldest
 * end. Both the waterfall accessors and the CSV export read that deque. The static helpers decode
 * and colour single values, so the view and the CSV share one rule for what counts as valid.
 */
#include "rf_signal_collection/rssi_history.h"

#include <algorithm>
#include <cmath>

namespace {

QByteArray csvLine(const QStringList& cells) {
    return cells.join(QLatin1Char(',')).toUtf8() + '\n';
}

} // namespace

void RssiHistory::add(qint64 time_ms, int lower, const QVector<int>& values) {
    Scan scan;
    scan.time_ms = time_ms;
    scan.lower = lower;
    scan.values.resize(values.size());
    for (int i = 0; i < values.size(); ++i)
        scan.values[i] = static_cast<char>(std::clamp(values[i], -128, 127));
    recorded.push_back(std::move(scan));
    // Trimming from the front keeps the newest MAX_RECORDED scans.
    while (recorded.size() > static_cast<size_t>(MAX_RECORDED))
        recorded.pop_front();
}

void RssiHistory::clear() {
    recorded.clear();
}

int RssiHistory::waterfallRows() const {
    return std::min(size(), WATERFALL_ROWS);
}

const RssiHistory::Scan& RssiHistory::waterfallScan(int row) const {
    // This indexes into the last waterfallRows() scans, oldest first. With 250 recorded, row 0 is
    // index 50 and row 199 is index 249.
    return recorded[recorded.size() - static_cast<size_t>(waterfallRows()) + static_cast<size_t>(row)];
}

bool RssiHistory::valueAt(const Scan& scan, int channel, int* dbm) {
    const int i = channel - scan.lower;
    if (i < 0 || i >= scan.values.size())
        return false;
    // The cast back to qint8 restores the sign of the stored byte.
    const int v = static_cast<qint8>(scan.values[i]);
    if (v >= 0)
        return false;
    *dbm = v;
    return true;
}

quint32 RssiHistory::colorFor(int dbm, int bottom, int top) {
    // t is the value's fraction of the range, clamped to 0..1. An empty or inverted range (top <=
    // bottom) gives t = 0, which is dark blue.
    const double t = top > bottom ? std::clamp(double(dbm - bottom) / (top - bottom), 0.0, 1.0) : 0.0;
    // Stops of the scale: dark blue, blue, cyan, green, yellow, red.
    static const int stops[][3] = {{0, 0, 96},  {0, 64, 255},  {0, 224, 255},
                                   {0, 208, 0}, {255, 230, 0}, {230, 0, 0}};
    constexpr int kSegments = 5;
    const double pos = t * kSegments;
    // Five segments lie between the six stops. Capping seg at 4 makes t = 1 land at the end of the
    // last segment, which is red. For example, with the range -110..-20, -65 gives t = 0.5, pos
    // 2.5, seg 2 and f 0.5, halfway from cyan to green: (0,216,128).
    const int seg = std::min(static_cast<int>(pos), kSegments - 1);
    const double f = pos - seg;
    // The alpha byte is fully opaque, and red, green and blue go in at shifts 16, 8 and 0.
    quint32 rgb = 0xff000000;
    for (int c = 0; c < 3; ++c) {
        const int v = static_cast<int>(std::lround(stops[seg][c] + (stops[seg + 1][c] - stops[seg][c]) * f));
        rgb |= static_cast<quint32>(v) << (16 - 8 * c);
    }
    return rgb;
}

QStringList RssiHistory::csvHeader() {
    return {QStringLiteral("time_ms"), QStringLiteral("freq_mhz"), QStringLiteral("rssi_dbm")};
}

QList<QStringList> RssiHistory::csvRows(const Scan& scan) {
    QList<QStringList> rows;
    for (int i = 0; i < scan.values.size(); ++i) {
        const int channel = scan.lower + i;
        int dbm = 0;
        // Frequency is 2402 + 2 * channel MHz: channel 0 is 2402 and channel 39 is 2480. An
        // invalid value leaves the last cell empty.
        rows << QStringList{QString::number(scan.time_ms), QString::number(2402 + 2 * channel),
                            valueAt(scan, channel, &dbm) ? QString::number(dbm) : QString()};
    }
    return rows;
}

QList<QStringList> RssiHistory::csvRows(qint64 time_ms, int lower, const QVector<int>& values) {
    // A one-scan temporary history gives these rows the same clamping as recorded scans.
    RssiHistory one;
    one.add(time_ms, lower, values);
    return csvRows(one.recorded.front());
}

QByteArray RssiHistory::csvText() const {
    QByteArray out = csvLine(csvHeader());
    for (const Scan& scan : recorded)
        for (const QStringList& row : csvRows(scan))
            out += csvLine(row);
    return out;
}
