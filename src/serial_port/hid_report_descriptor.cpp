#include "serial_port/hid_report_descriptor.h"

#include <QMap>
#include <QVector>
#include <algorithm>

namespace {

struct Globals {
    quint32 report_size = 0;
    quint32 report_count = 0;
    int report_id = 0;
};

quint32 itemValue(const QByteArray& d, int pos, int size) {
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v |= quint32(quint8(d[pos + i])) << (8 * i);
    return v;
}

// Far above any real report, small enough that no sum of capped values
// can wrap.
constexpr quint64 kBitsCap = quint64(1) << 40;
constexpr int kMaxPushDepth = 256;

} // namespace

// Walks the short items; only the global state and Output main items matter.
int hidOutputReportLength(const QByteArray& d) {
    Globals g;
    QVector<Globals> stack;
    QMap<int, quint64> bits; // output bits per report ID
    bool uses_ids = false;
    int pos = 0;
    while (pos < d.size()) {
        const quint8 prefix = quint8(d[pos]);
        if (prefix == 0xFE) { // long item: skip it
            if (pos + 2 >= d.size())
                return 0;
            pos += 3 + quint8(d[pos + 1]);
            continue;
        }
        const int size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        if (pos + 1 + size > d.size())
            return 0;
        const quint32 value = itemValue(d, pos + 1, size);
        switch (prefix & 0xFC) {
        case 0x74:
            g.report_size = value;
            break;
        case 0x94:
            g.report_count = value;
            break;
        case 0x84:
            g.report_id = int(value);
            uses_ids = true;
            break;
        case 0xA4:
            if (stack.size() >= kMaxPushDepth)
                return 0;
            stack.append(g);
            break;
        case 0xB4:
            if (!stack.isEmpty())
                g = stack.takeLast();
            break;
        case 0x90: {
            // The values come from the device: the sum saturates instead of
            // wrapping back to a small, plausible-looking length.
            quint64& sum = bits[g.report_id];
            sum = std::min(kBitsCap, sum + std::min(kBitsCap, quint64(g.report_size) * g.report_count));
            break;
        }
        default:
            break;
        }
        pos += 1 + size;
    }
    quint64 longest = 0;
    for (quint64 b : bits)
        longest = std::max(longest, (b + 7) / 8);
    const quint64 length = longest + (uses_ids ? 1 : 0);
    if (longest == 0 || length > kMaxHidReportLength)
        return 0;
    return int(length);
}

int hidReportLengthOrDefault(const QByteArray& descriptor) {
    const int length = hidOutputReportLength(descriptor);
    return length > 0 ? length : kDefaultHidReportLength;
}
