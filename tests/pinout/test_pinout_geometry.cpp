// Chip drawing geometry and hit test: sizes, pin places at every rotation,
// zoom steps and the description box, without painting.
#include "pinout/pinout_geometry.h"

#include <QtTest>

#include <cmath>

using namespace PinoutGeometry;

namespace {

// Fixed paint metrics shared by every test here. The expected sizes in sizes_data and the
// description-box table are worked out from these four values, so changing any of them changes
// those tables.
PaintMetrics metrics() {
    PaintMetrics m;
    m.P = 8;
    m.H = 16;
    m.H16 = 18;
    m.max_fun_width = 80;
    return m;
}

// Where a layout point lands on the screen under the view transform.
QPointF toScreen(const QPointF& l, const QPointF& c, const ViewState& v) {
    // Scales about the centre c, then turns the point quarterTurns(v.rotate) times with (x, y) ->
    // (-y, x), then shifts by scale_pos. For example, a point 10 right of c at scale 2 with one
    // turn becomes (20, 0), then (0, 20): it ends up below c in screen coordinates.
    QPointF p = (l - c) * v.scale;
    for (int q = quarterTurns(v.rotate); q > 0; --q)
        p = QPointF(-p.y(), p.x());
    return p + c + v.scale_pos;
}

// Each quarter turn appears with both signs, so the hit tests also check that -270 behaves like 90
// and -90 like 270.
const QList<int> kRotations{-270, -180, -90, 0, 90, 180, 270};

} // namespace

class TestPinoutGeometry : public QObject {
    Q_OBJECT
private slots:
    void sizes_data();
    void sizes();
    void everyPinHitAtEveryRotation_data();
    void everyPinHitAtEveryRotation();
    void rotatedLeftColumnShowsSideOne();
    void slotsBeyondASide_data();
    void slotsBeyondASide();
    void emptyWidgetDrawsNothing();
    void zoomSteps();
    void fitScale();
    void textTurns_data();
    void textTurns();
    void descBoxKeptInside_data();
    void descBoxKeptInside();
    void shortening();
};

// Each row gives pin_view sides, widget size, expected mode, body size, painted size and scale k.
// With the figures in the comment below, 222 = 2*24 + 8*20 + 7*2, and 518 = 222 + 2*(52 + 96).
void TestPinoutGeometry::sizes_data() {
    QTest::addColumn<QList<int>>("view");
    QTest::addColumn<QSizeF>("widget");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSizeF>("body");
    QTest::addColumn<QSizeF>("paint");
    QTest::addColumn<double>("k");
    // pin 20 thick, gap 2, E 24, pin 52 long, name room 96.
    QTest::newRow("8x4, room") << QList<int>{8, 8, 8, 8} << QSizeF(2000, 1000) << 0 << QSizeF(222, 222)
                               << QSizeF(518, 518) << 1.0;
    // 259 is half of the 518 painted width, so the picture is shrunk to k 0.5 while the unscaled
    // body and paint sizes stay the same.
    QTest::newRow("8x4, half") << QList<int>{8, 8, 8, 8} << QSizeF(259, 600) << 0 << QSizeF(222, 222)
                               << QSizeF(518, 518) << 0.5;
    // Two entries select mode 1. The height 266 = 2*24 + 10*20 + 9*2, and the width 384 = 88 +
    // 2*(52 + 96).
    QTest::newRow("10x2, a third as wide")
        << QList<int>{10, 10} << QSizeF(2000, 2000) << 1 << QSizeF(88, 266) << QSizeF(384, 266) << 1.0;
    QTest::newRow("10x2, narrow widget")
        << QList<int>{10, 10} << QSizeF(192, 900) << 1 << QSizeF(88, 266) << QSizeF(384, 266) << 0.5;
    // The side of 2 does not shrink the body: it stays 222, sized like the 8-pin rows, and mode
    // stays 0.
    QTest::newRow("three entries: fourth side empty")
        << QList<int>{8, 2, 8} << QSizeF(2000, 2000) << 0 << QSizeF(222, 222) << QSizeF(518, 518) << 1.0;
}

void TestPinoutGeometry::sizes() {
    QFETCH(QList<int>, view);
    QFETCH(QSizeF, widget);
    QFETCH(int, mode);
    QFETCH(QSizeF, body);
    QFETCH(QSizeF, paint);
    QFETCH(double, k);
    const ChipGeometry geo = calcChipView(view, metrics(), widget);
    QCOMPARE(geo.mode, mode);
    QCOMPARE(geo.chip_size, body);
    QCOMPARE(geo.paint_size, paint);
    // k comes from a division, so it is compared with a tolerance rather than exactly.
    QVERIFY(std::abs(geo.k - k) < 1e-9);
    // Mode 0 always reports four sides and mode 1 two, even when the view list has three entries.
    QCOMPARE(geo.sideCount(), mode ? 2 : 4);
}

// The rows add zoom, a shifted picture and sides of unequal length, so the hit test is checked
// away from the plain centred layout.
void TestPinoutGeometry::everyPinHitAtEveryRotation_data() {
    QTest::addColumn<QList<int>>("view");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QPointF>("offset");
    QTest::newRow("8x4") << QList<int>{8, 8, 8, 8} << 1.0 << QPointF();
    QTest::newRow("8x4 zoomed, moved") << QList<int>{8, 8, 8, 8} << 1.7 << QPointF(-40, 25);
    QTest::newRow("10x2") << QList<int>{10, 10} << 1.0 << QPointF();
    QTest::newRow("10x2 zoomed out, moved") << QList<int>{10, 10} << 0.6 << QPointF(30, -10);
    QTest::newRow("unequal sides") << QList<int>{9, 3, 6, 1} << 1.0 << QPointF(5, 5);
    QTest::newRow("unequal two sides") << QList<int>{7, 3} << 1.2 << QPointF();
}

// Each pin's rectangle centre is taken in layout space and mapped through toScreen for every
// rotation. calcMoveOnPin must then return that same pin, which ties the hit test to pinSide,
// pinRect and the view transform together.
void TestPinoutGeometry::everyPinHitAtEveryRotation() {
    QFETCH(QList<int>, view);
    QFETCH(double, scale);
    QFETCH(QPointF, offset);
    const QSizeF widget(900, 700);
    // c is the widget centre (900/2, 700/2), the point the picture is scaled and turned about.
    const QPointF c(450, 350);
    const ChipGeometry geo = calcChipView(view, metrics(), widget);
    for (int r : kRotations) {
        const ViewState v{scale, offset, r};
        for (int pin = 0; pin < geo.pinCount(); ++pin) {
            int side = 0, pos = 0;
            // pinSide must succeed for every index below pinCount and gives the side and the slot
            // on it.
            QVERIFY(pinSide(geo, pin, &side, &pos));
            const QRectF rect = pinRect(geo, c, side, pos);
            const QPointF mid = toScreen(rect.center(), c, v);
            // The failure message calls calcMoveOnPin again only to print the value it got.
            QVERIFY2(calcMoveOnPin(geo, v, widget, mid, -1) == pin,
                     qPrintable(QString("r %1 pin %2 got %3")
                                    .arg(r)
                                    .arg(pin)
                                    .arg(calcMoveOnPin(geo, v, widget, mid, -1))));
            // Just past the pin, in the gap towards the next one.
            if (pos + 1 < geo.sides[side]) {
                const QRectF next = pinRect(geo, c, side, pos + 1);
                const QPointF gap = toScreen((rect.center() + next.center()) / 2, c, v);
                // Between two pins the two-sided layout returns the value passed last (77), while
                // the four-sided one reports -1.
                QCOMPARE(calcMoveOnPin(geo, v, widget, gap, 77), geo.mode == 1 ? 77 : -1);
            }
            // Beyond the outer end of the pin: no pin.
            const QPointF out = toScreen(rect.center() + sideOutward(geo, side) * (geo.L() * 0.6), c, v);
            QCOMPARE(calcMoveOnPin(geo, v, widget, out, 77), -1);
        }
        // The body's centre is no pin.
        QCOMPARE(calcMoveOnPin(geo, v, widget, c + offset, 3), -1);
    }
}

void TestPinoutGeometry::rotatedLeftColumnShowsSideOne() {
    const QSizeF widget(1000, 1000);
    const ChipGeometry geo = calcChipView({8, 8, 8, 8}, metrics(), widget);
    // x is half a pin length left of the unturned body, and y is one pixel inside the first slot
    // below the Ek margin.
    const double x = (widget.width() - geo.bw()) / 2 - geo.L() / 2;
    const double y = (widget.height() - geo.bh()) / 2 + geo.Ek() + 1;
    // At each rotation the same screen point falls on the first pin of a different side: pin 0, 8,
    // 16 or 24 of the 8x4 chip.
    QCOMPARE(calcMoveOnPin(geo, {1, {}, 90}, widget, {x, y}, -1), 8); // number 9
    QCOMPARE(calcMoveOnPin(geo, {1, {}, 0}, widget, {x, y}, -1), 0);
    QCOMPARE(calcMoveOnPin(geo, {1, {}, 180}, widget, {x, y}, -1), 16);
    QCOMPARE(calcMoveOnPin(geo, {1, {}, -90}, widget, {x, y}, -1), 24);
    const ChipGeometry two = calcChipView({10, 10}, metrics(), widget);
    // After a quarter turn, the two-sided body is bh wide and bw tall, so tx and ty swap roles. ty
    // is half a pin length above the turned body, and tx is just inside its first slot.
    const double tx = (widget.width() - two.bh()) / 2 + two.Ek() + 1;
    const double ty = (widget.height() - two.bw()) / 2 - two.L() / 2;
    QCOMPARE(calcMoveOnPin(two, {1, {}, 90}, widget, {tx, ty}, -1), 9); // top row, r 90: N0 - 1 - n
    // Turning the other way brings the other side's last pin, 19, to that point.
    QCOMPARE(calcMoveOnPin(two, {1, {}, -90}, widget, {tx, ty}, -1), 19);
}

// In {9, 3, 9, 3} the body is sized for 9, but the bottom side holds only pins 9 to 11. Slot 2 is
// pin 11, and slots 3 to 8 lie on the body edge with no pin. On the right side of {10, 4}, slot 0
// at the top is pin 13, the last of 10 to 13.
void TestPinoutGeometry::slotsBeyondASide_data() {
    QTest::addColumn<QList<int>>("view");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("pin");
    QTest::newRow("bottom side of 3 in a body for 9, slot 2") << QList<int>{9, 3, 9, 3} << 1 << 2 << 11;
    QTest::newRow("bottom side of 3, slot 3") << QList<int>{9, 3, 9, 3} << 1 << 3 << -1;
    QTest::newRow("bottom side of 3, slot 8") << QList<int>{9, 3, 9, 3} << 1 << 8 << -1;
    QTest::newRow("right side of 4 of two, slot 0") << QList<int>{10, 4} << 1 << 0 << 13;
    QTest::newRow("right side of 4 of two, slot 4") << QList<int>{10, 4} << 1 << 4 << -1;
}

void TestPinoutGeometry::slotsBeyondASide() {
    QFETCH(QList<int>, view);
    QFETCH(int, side);
    QFETCH(int, slot);
    QFETCH(int, pin);
    const QSizeF widget(1200, 1200);
    const ChipGeometry geo = calcChipView(view, metrics(), widget);
    const QPointF c(600, 600);
    const QRectF body = bodyRect(geo, c);
    // along is the distance from the body corner to the middle of the slot, and L/2 past the edge
    // is the middle of the pin length.
    const double along = geo.Ek() + slot * geo.S() + geo.T() / 2;
    // In mode 0, side 1 is the bottom edge. The two-sided row tests the right edge instead.
    const QPointF p = side == 1 && geo.mode == 0 ? QPointF(body.left() + along, body.bottom() + geo.L() / 2)
                                                 : QPointF(body.right() + geo.L() / 2, body.top() + along);
    QCOMPARE(calcMoveOnPin(geo, {}, widget, p, -1), pin);
}

void TestPinoutGeometry::emptyWidgetDrawsNothing() {
    // A zero-sized widget gives scale 0. Hit testing then finds nothing, and suitScale falls back
    // to 1.0.
    const ChipGeometry geo = calcChipView({8, 8, 8, 8}, metrics(), QSizeF(0, 0));
    QCOMPARE(geo.k, 0.0);
    QCOMPARE(calcMoveOnPin(geo, {}, QSizeF(0, 0), QPointF(0, 0), 5), -1);
    QCOMPARE(PinoutGeometry::suitScale(geo, 0, QSizeF(0, 0)), 1.0);
}

void TestPinoutGeometry::zoomSteps() {
    double s = 1;
    // Each step up multiplies by 1.1, so 24 steps give 1.1^24, about 9.85. The 25th step (about
    // 10.83) is clamped to 10, which then holds.
    for (int i = 1; i <= 24; ++i) {
        s = nextScale(s, true);
        QVERIFY(std::abs(s - std::pow(1.1, i)) < 1e-9);
    }
    QVERIFY(std::abs(s - 9.85) < 0.01);
    s = nextScale(s, true);
    QCOMPARE(s, 10.0);
    QCOMPARE(nextScale(s, true), 10.0);
    s = 1;
    // Going down, 21 steps stay above 0.1 and the 22nd reaches the floor. 1.1^-22 is still about
    // 0.12, so a step down is not the inverse of a step up.
    for (int i = 1; i <= 21; ++i)
        s = nextScale(s, false);
    QVERIFY(s > 0.1);
    s = nextScale(s, false);
    QCOMPARE(s, 0.1);
    QCOMPARE(nextScale(s, false), 0.1);
}

void TestPinoutGeometry::fitScale() {
    const ChipGeometry two = calcChipView({10, 10}, metrics(), QSizeF(2000, 2000));
    // 384 x 266 at k 1.
    QCOMPARE(PinoutGeometry::suitScale(two, 0, QSizeF(400, 300)), 1.0);
    QCOMPARE(PinoutGeometry::suitScale(two, 0, QSizeF(192, 300)), 0.5);
    // At 90 degrees the picture is 266 wide and 384 tall, so a height of 192 halves it. At -270 a
    // 300x400 widget holds it at full size.
    QCOMPARE(PinoutGeometry::suitScale(two, 90, QSizeF(400, 192)), 0.5);
    QCOMPARE(PinoutGeometry::suitScale(two, -270, QSizeF(300, 400)), 1.0);
    // The turned 266x384 picture is centred: (400 - 266)/2 = 67 and (500 - 384)/2 = 58.
    QCOMPARE(pictureRect(two, 90, QSize(400, 500)), QRect(67, 58, 266, 384));
    QCOMPARE(pictureRect(two, 0, QSize(384, 266)), QRect(0, 0, 384, 266));
}

// Sides 0 and 2 share one text angle and sides 1 and 3 another. A rotation that is not a
// quarter-turn multiple, such as 45, gives the 0-degree angles.
void TestPinoutGeometry::textTurns_data() {
    QTest::addColumn<int>("rotate");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::newRow("0") << 0 << 0 << -90;
    QTest::newRow("90") << 90 << 180 << -90;
    QTest::newRow("-270") << -270 << 180 << -90;
    QTest::newRow("180") << 180 << 180 << 90;
    QTest::newRow("-180") << -180 << 180 << 90;
    QTest::newRow("270") << 270 << 0 << 90;
    QTest::newRow("-90") << -90 << 0 << 90;
    QTest::newRow("not allowed: as 0") << 45 << 0 << -90;
}

void TestPinoutGeometry::textTurns() {
    QFETCH(int, rotate);
    QFETCH(int, column);
    QFETCH(int, row);
    const ChipGeometry geo = calcChipView({8, 8, 8, 8}, metrics(), QSizeF(500, 500));
    QCOMPARE(textTurn(geo, 0, rotate), column);
    QCOMPARE(textTurn(geo, 2, rotate), column);
    QCOMPARE(textTurn(geo, 1, rotate), row);
    QCOMPARE(textTurn(geo, 3, rotate), row);
}

void TestPinoutGeometry::descBoxKeptInside_data() {
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<double>("text");
    QTest::addColumn<QRectF>("box");
    // width text + 18, height 22 (+16).
    QTest::newRow("room") << QPointF(10, 10) << 100.0 << QRectF(10, 30, 118, 38);
    // A box that would leave the 400x300 widget is pushed back to 2 from the far edges: 400 - 118
    // - 2 = 280 and 300 - 38 - 2 = 260.
    QTest::newRow("bottom right") << QPointF(390, 290) << 100.0 << QRectF(280, 260, 118, 38);
    // A box wider than the widget is pinned to x 0 and keeps its full 518 width.
    QTest::newRow("wider than the widget") << QPointF(50, 10) << 500.0 << QRectF(0, 30, 518, 38);
}

void TestPinoutGeometry::descBoxKeptInside() {
    QFETCH(QPointF, pointer);
    QFETCH(double, text);
    QFETCH(QRectF, box);
    QCOMPARE(descBoxRect(pointer, text, true, metrics(), 2, QSizeF(400, 300)), box);
}

void TestPinoutGeometry::shortening() {
    // Each character measures 10, so 40 holds exactly four characters.
    auto width = [](const QString& t) { return t.size() * 10.0; };
    QCOMPARE(shortenText("P0.1", 40, width), QString("P0.1"));
    // Too long a name keeps three characters followed by two dots.
    QCOMPARE(shortenText("LONGNAME", 40, width), QString("LON.."));
    QCOMPARE(shortenText("", 40, width), QString());
}

QTEST_GUILESS_MAIN(TestPinoutGeometry)
#include "test_pinout_geometry.moc"
