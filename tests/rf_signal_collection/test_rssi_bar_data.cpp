/*
 * Qt Test cases for RssiBarData, which turns negative RSSI values into bar heights measured from a
 * bottom level and keeps a latest and a highest bar per channel. Each case builds its own
 * RssiBarData, feeds scans through addScan (values, first channel, value count, history length N,
 * bottom, top) and reads the bars back through snapshot.
 */
#include "rf_signal_collection/rssi_bar_data.h"

#include <QtTest>

class TestRssiBarData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void heights_data();
    void heights();
    void slidingMaximum();
    void scanLengthAndInvalidValues();
    void clearOutsideRange();
};

void TestRssiBarData::heights_data() {
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("height"); // -1: invalid
    // Height is v minus bottom: -65 + 110 = 45; values at or above top are clamped to top - bottom
    // = 90.
    QTest::newRow("-65 in -110..-20") << -65 << -110 << -20 << 45;
    QTest::newRow("-20 at the top") << -20 << -110 << -20 << 90;
    QTest::newRow("-5 above the top") << -5 << -110 << -20 << 90;
    QTest::newRow("0 invalid") << 0 << -110 << -20 << -1;
    QTest::newRow("+3 invalid") << 3 << -110 << -20 << -1;
    QTest::newRow("-120 below the bottom") << -120 << -110 << -20 << 0;
    QTest::newRow("-110 at the bottom") << -110 << -110 << -20 << 0;
    // Only values >= 0 are invalid, so with top 0 the value -1 still gives -1 + 110 = 109.
    QTest::newRow("-1 with top 0") << -1 << -110 << 0 << 109;
    QTest::newRow("-128 with bottom -110") << -128 << -110 << 0 << 0;
}

void TestRssiBarData::heights() {
    QFETCH(int, v);
    QFETCH(int, bottom);
    QFETCH(int, top);
    const auto h = RssiBarData::checkAndGetRssiData(v, bottom, top);
    // value_or(-1) turns an empty result into the -1 marker used by the height column.
    QTEST(h.value_or(-1), "height");
}

void TestRssiBarData::slidingMaximum() {
    // N = 3, five scans of one channel: the highest bar shows scans 3..5 only.
    RssiBarData bars;
    // With N = 3 the history keeps -70, -60 and -80, so the highest bar is -60 + 110 = 50 and the
    // latest is -80 + 110 = 30.
    const int scans[] = {-30, -40, -70, -60, -80};
    for (int v : scans)
        QVERIFY(bars.addScan({v}, 5, 1, 3, -110, -20));
    QCOMPARE(bars.historyScans().size(), 3);
    const RssiBarData::Heights h = bars.snapshot();
    QCOMPARE(h.max[5], -60 + 110);
    QCOMPARE(h.cur[5], -80 + 110);
    // N = 1: the highest bar is the latest scan.
    QVERIFY(bars.addScan({-50}, 5, 1, 1, -110, -20));
    QCOMPARE(bars.historyScans().size(), 1);
    QCOMPARE(bars.snapshot().max[5], 60);
}

void TestRssiBarData::scanLengthAndInvalidValues() {
    RssiBarData bars;
    // A scan is rejected when it is empty or when the count does not match the number of values,
    // and a rejected scan adds nothing to the history.
    QVERIFY(!bars.addScan({}, 0, 0, 30, -110, -20));
    QVERIFY(!bars.addScan({-50, -50}, 0, 3, 30, -110, -20));
    QVERIFY(!bars.addScan({-50, -50}, 39, 2, 30, -110, -20)); // past the last channel
    QVERIFY(bars.historyScans().isEmpty());
    QVERIFY(bars.addScan({-50, -60}, 10, 2, 30, -110, -20));
    // An invalid value (>= 0) leaves the latest bar as it was and does not
    // count for the highest one.
    QVERIFY(bars.addScan({5, -100}, 10, 2, 30, -110, -20));
    const RssiBarData::Heights h = bars.snapshot();
    QCOMPARE(h.cur[10], 60);
    // -100 + 110 = 10, and the highest bar over -60 and -100 stays at 50.
    QCOMPARE(h.cur[11], 10);
    QCOMPARE(h.max[10], 60);
    QCOMPARE(h.max[11], 50);
}

void TestRssiBarData::clearOutsideRange() {
    RssiBarData bars;
    QVector<int> all(40, -60);
    QVERIFY(bars.addScan(all, 0, 40, 30, -110, -20));
    // Channels 9 to 24 inclusive keep -60 + 110 = 50, and both bars of every other channel drop to
    // 0.
    bars.clearOutside(9, 24);
    const RssiBarData::Heights h = bars.snapshot();
    for (int ch = 0; ch < 40; ++ch) {
        const int want = (ch >= 9 && ch <= 24) ? 50 : 0;
        QCOMPARE(h.cur[ch], want);
        QCOMPARE(h.max[ch], want);
    }
}

QTEST_APPLESS_MAIN(TestRssiBarData)
#include "test_rssi_bar_data.moc"
