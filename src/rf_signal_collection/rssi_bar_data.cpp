/*
 * Keeps the RSSI bar heights. Each accepted scan sets the current bar of its channels and
 * recomputes their max bar from the last N scans kept in the history. Values become heights above
 * the bottom of the display range, clipped at its top. The history is touched without the lock and
 * the two height arrays only under it, so snapshot copies both together.
 */
#include "rf_signal_collection/rssi_bar_data.h"

#include <algorithm>

RssiBarData::RssiBarData() : cur(SIGNAL_CH_MAX, 0), max(SIGNAL_CH_MAX, 0) {}

// Example with bottom -100 and top -40: -30 gives 60 (clipped at the top), -70 gives 30, -105
// gives 0, and 0 or above gives no value.
std::optional<int> RssiBarData::checkAndGetRssiData(int v, int bottom, int top) {
    if (v >= SIGNAL_MAX_VAL)
        return std::nullopt;
    if (v >= top)
        return top - bottom;
    if (v >= bottom)
        return v - bottom;
    return 0;
}

bool RssiBarData::addScan(const QVector<int>& values, int lower, int n, int max_num, int bottom, int top) {
    if (values.isEmpty() || values.size() != n || lower < 0 || lower + n > SIGNAL_CH_MAX)
        return false;
    // Trims to one below N before appending, so the history ends with at most N scans; an N below
    // 1 counts as 1.
    while (!history.isEmpty() && history.size() >= std::max(max_num, 1))
        history.removeFirst();
    history.append(values);
    std::lock_guard<std::mutex> guard(lock);
    calcCurentRssiDatas(values, lower, bottom, top);
    calcMaxRssiDatas(lower, n, bottom, top);
    return true;
}

void RssiBarData::calcCurentRssiDatas(const QVector<int>& scan, int lower, int bottom, int top) {
    for (int i = 0; i < scan.size(); ++i) {
        // An invalid value leaves that channel's current bar at its previous height.
        if (const auto h = checkAndGetRssiData(scan[i], bottom, top))
            cur[lower + i] = *h;
    }
}

void RssiBarData::calcMaxRssiDatas(int lower, int n, int bottom, int top) {
    for (int i = 0; i < n; ++i) {
        int best = 0;
        for (const QVector<int>& scan : history) {
            // A scan of another length cannot be in the history (addScan
            // checks n, and the range is fixed while collecting), but a range
            // change between runs must not index past a short scan.
            if (i >= scan.size())
                continue;
            if (const auto h = checkAndGetRssiData(scan[i], bottom, top))
                best = std::max(best, *h);
        }
        // A channel whose kept values are all invalid gets a max of 0.
        max[lower + i] = best;
    }
}

void RssiBarData::clearOutside(int lower, int higher) {
    std::lock_guard<std::mutex> guard(lock);
    for (int ch = 0; ch < SIGNAL_CH_MAX; ++ch) {
        if (ch < lower || ch > higher) {
            cur[ch] = 0;
            max[ch] = 0;
        }
    }
}

void RssiBarData::clearAll() {
    history.clear();
    // An empty range, with lower above higher, puts every channel outside, so all bars drop to 0.
    clearOutside(SIGNAL_CH_MAX, -1);
}

RssiBarData::Heights RssiBarData::snapshot() const {
    std::lock_guard<std::mutex> guard(lock);
    return {cur, max};
}
