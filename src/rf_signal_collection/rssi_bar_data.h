#pragma once
#include <QList>
#include <QVector>
#include <mutex>
#include <optional>

// Bar heights of the RSSI chart: the latest scan and the highest value of
// the last N scans per channel, as heights above the bottom of the display
// range. Heights are written on the GUI thread's timer tick and read by the
// redraw; one lock guards both arrays so a redraw never sees half a scan.
class RssiBarData {
public:
    static constexpr int SIGNAL_MAX_VAL = 0;
    static constexpr int SIGNAL_MIN_VAL = -110;
    static constexpr int SIGNAL_TAIL_CH = 39;
    static constexpr int SIGNAL_CH_MAX = 40;

    struct Heights {
        QVector<int> cur;
        QVector<int> max;
    };

    RssiBarData();

    // Height of v within bottom..top; empty for an invalid value (v >= 0).
    static std::optional<int> checkAndGetRssiData(int v, int bottom, int top);

    // Takes one scan for the channels lower..lower+n-1. Refused (false) when
    // empty or not exactly n values. The history keeps at most max_num scans.
    bool addScan(const QVector<int>& values, int lower, int n, int max_num, int bottom, int top);
    // Forgets the history; the bars stay as they are.
    void clearHistory() { history.clear(); }
    // Forgets the history and lowers every bar to 0: what a failed start
    // leaves, so the bars never show a run the waterfall no longer holds.
    void clearAll();
    // Sets both bars of every channel outside lower..higher to 0.
    void clearOutside(int lower, int higher);

    Heights snapshot() const;
    const QList<QVector<int>>& historyScans() const { return history; }

private:
    void calcCurentRssiDatas(const QVector<int>& scan, int lower, int bottom, int top);
    void calcMaxRssiDatas(int lower, int n, int bottom, int top);

    QList<QVector<int>> history; // oldest first; GUI thread only
    mutable std::mutex lock;     // guards cur and max
    QVector<int> cur;
    QVector<int> max;
};
