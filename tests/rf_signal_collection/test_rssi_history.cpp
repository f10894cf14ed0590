// The RSSI history behind the waterfall and the CSV export.
#include "rf_signal_collection/rssi_history.h"

#include <QtTest>

class TestRssiHistory : public QObject {
    Q_OBJECT

private slots:
    void colorScale_data();
    void colorScale();
    void waterfallKeepsNewest();
    void csvRows();
};

// Values at or below bottom get the bottom colour and values at or above top get the top colour.
// Rows in between sit at fractions of the range: with -110..-20 (90 dB), -92 is one fifth (18/90)
// and -56 is three fifths (54/90). In -70..-50, -58 is also three fifths (12/20) and gets the same
// colour as -56, so the colour follows the fraction, not the dBm.
void TestRssiHistory::colorScale_data() {
    QTest::addColumn<int>("dbm");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("top");
    QTest::addColumn<uint>("rgb");
    QTest::newRow("bottom") << -110 << -110 << -20 << 0xff000060u;
    QTest::newRow("below bottom") << -128 << -110 << -20 << 0xff000060u;
    QTest::newRow("top") << -20 << -110 << -20 << 0xffe60000u;
    QTest::newRow("above top") << -5 << -110 << -20 << 0xffe60000u;
    QTest::newRow("middle: between cyan and green") << -65 << -110 << -20 << 0xff00d880u;
    QTest::newRow("three fifths: green") << -56 << -110 << -20 << 0xff00d000u;
    QTest::newRow("one fifth: blue") << -92 << -110 << -20 << 0xff0040ffu;
    QTest::newRow("narrow range") << -58 << -70 << -50 << 0xff00d000u;
}

void TestRssiHistory::colorScale() {
    QFETCH(int, dbm);
    QFETCH(int, bottom);
    QFETCH(int, top);
    QFETCH(uint, rgb);
    QCOMPARE(RssiHistory::colorFor(dbm, bottom, top), rgb);
}

void TestRssiHistory::waterfallKeepsNewest() {
    RssiHistory h;
    QCOMPARE(h.waterfallRows(), 0);
    // Unary minus binds before %, so -i % 100 - 1 stays in -1..-100 and every stored value is a
    // valid reading.
    for (int i = 0; i < 205; ++i)
        h.add(1000 + i, 0, QVector<int>(40, -i % 100 - 1));
    QCOMPARE(h.size(), 205);
    QCOMPARE(h.waterfallRows(), RssiHistory::WATERFALL_ROWS);
    // 205 scans with times 1000 to 1204 are added. Row 0 showing 1005 means the waterfall keeps
    // the newest 200 and drops the five oldest.
    QCOMPARE(h.waterfallScan(0).time_ms, 1005);   // oldest shown
    QCOMPARE(h.waterfallScan(199).time_ms, 1204); // newest
    int dbm = 0;
    // A scan of a partial range has values for its channels only.
    h.add(2000, 30, {-50, 0});
    // The partial scan pushed out another old row, so row 199 is now that scan, starting at
    // channel 30 with two values.
    const RssiHistory::Scan& last = h.waterfallScan(199);
    QVERIFY(!RssiHistory::valueAt(last, 29, &dbm));
    QVERIFY(RssiHistory::valueAt(last, 30, &dbm));
    QCOMPARE(dbm, -50);
    QVERIFY(!RssiHistory::valueAt(last, 31, &dbm)); // 0 dBm is invalid
    QVERIFY(!RssiHistory::valueAt(last, 32, &dbm));
    h.clear();
    QVERIFY(h.isEmpty());
    QCOMPARE(h.waterfallRows(), 0);
}

void TestRssiHistory::csvRows() {
    RssiHistory h;
    // Each value becomes one row, with frequency 2402 + 2 × channel: 38 gives 2478, 39 gives 2480
    // and 0 gives 2402. The 127 reading keeps its row but leaves the rssi cell empty.
    h.add(1700000000123, 38, {-60, 127});
    h.add(1700000000456, 0, {-1});
    QCOMPARE(h.csvText(), QByteArray("time_ms,freq_mhz,rssi_dbm\n"
                                     "1700000000123,2478,-60\n"
                                     "1700000000123,2480,\n"
                                     "1700000000456,2402,-1\n"));
    const QList<QStringList> rows = RssiHistory::csvRows(5, 39, {-70});
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0], (QStringList{"5", "2480", "-70"}));
}

QTEST_GUILESS_MAIN(TestRssiHistory)
#include "test_rssi_history.moc"
