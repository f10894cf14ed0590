#pragma once
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QVector>

#include <deque>

// The scans of a collection with their time stamps: the last WATERFALL_ROWS
// for the waterfall under the bar chart, and every scan of the run (up to a
// bound) for the CSV export. Written and read on one thread (the GUI's).
//
// CSV form, shared with the command-line program: a header row, then one row
// per channel of each scan: time stamp in milliseconds since 1970, channel
// frequency in MHz, RSSI in dBm; an invalid value (0 or above) leaves the
// RSSI cell empty.
class RssiHistory {
public:
    static constexpr int WATERFALL_ROWS = 200;
    static constexpr int CHANNELS = 40;
    // About five hours of the board's fastest full-range scans.
    static constexpr int MAX_RECORDED = 360000;

    struct Scan {
        qint64 time_ms = 0;
        int lower = 0;     // first channel of the values
        QByteArray values; // signed dBm, one per channel
    };

    void add(qint64 time_ms, int lower, const QVector<int>& values);
    void clear();
    int size() const { return static_cast<int>(recorded.size()); }
    bool isEmpty() const { return recorded.empty(); }
    // Scans of the waterfall, oldest first (at most WATERFALL_ROWS).
    int waterfallRows() const;
    const Scan& waterfallScan(int row) const;
    // The value of a channel in a scan; false when the scan has none for it
    // or the value is invalid (0 dBm or above).
    static bool valueAt(const Scan& scan, int channel, int* dbm);

    // Colour of a value on the waterfall's scale: the display range from
    // bottom (dark blue) over cyan, green and yellow to top (red), as
    // 0xAARRGGBB; values beyond the range take its end colours.
    static quint32 colorFor(int dbm, int bottom, int top);
    // Colour of a cell without a valid value.
    static constexpr quint32 NO_VALUE_COLOR = 0xff202020;

    static QStringList csvHeader();
    static QList<QStringList> csvRows(const Scan& scan);
    static QList<QStringList> csvRows(qint64 time_ms, int lower, const QVector<int>& values);
    // Header and all recorded scans.
    QByteArray csvText() const;

private:
    std::deque<Scan> recorded;
};
