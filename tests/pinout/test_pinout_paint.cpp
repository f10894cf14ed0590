// The chip drawing rendered into an image and probed: body, pin-1 mark, pin
// colours, hover, function names outside the body at every rotation, the
// two-sided body and shortened pin names.
#include "pinout/pinout_paint.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// The descriptions are the name plus " en" or " cn", so pinDescLines results follow from the name.
PinFun fun(const QString& name, const QString& type = QStringLiteral("IO")) {
    return {name, type, name + " en", name + " cn"};
}

// Pins P0.0.. with two functions each; pin 0 power, pin 1 reset, pin 2 NC.
ChipPaintInput chip(const QList<int>& view, const QString& long_name = QString()) {
    ChipPaintInput in;
    in.chip_name = "TESTCHIP";
    in.chip_type = "QFN";
    in.pin_view = view;
    // The pin count is the sum of the view's sides, for example 32 for {8, 8, 8, 8}.
    int n = 0;
    for (int v : view)
        n += v;
    for (int i = 0; i < n; ++i) {
        QList<PinFun> funs;
        PinSel sel;
        if (i == 0) {
            funs = {fun("VDD", "P")};
            sel = {0, PinoutLibCtrl::POW_PIN};
        } else if (i == 1) {
            funs = {fun("RESET", "I")};
            sel = {0, PinoutLibCtrl::RST_PIN};
        } else if (i == 2) {
            funs = {fun("NC", "NC")};
            sel = {-1, PinoutLibCtrl::NOP_PIN};
        } else {
            funs = {fun(i == 3 && !long_name.isEmpty() ? long_name : QString("P%1").arg(i)),
                    fun(QString("FN%1").arg(i))};
            // Odd pins select their second function and even pins none, so pin 3 draws as selected
            // and pin 4 as default.
            sel = {i % 2 ? 1 : -1, PinoutLibCtrl::IO_PIN};
        }
        in.pins_fun.append(funs);
        in.pin_sel.append(sel);
    }
    return in;
}

struct Render {
    QImage img;
    ChipGeometry geo;
    QPointF c;
};

Render render(const ChipPaintInput& in, const QSize& size, int rotate = 0, int hover = -1,
              QPointF hover_at = QPointF()) {
    const ChipPaintFonts fonts = ChipPaintFonts::make(in.pins_fun);
    Render r;
    r.geo = PinoutGeometry::calcChipView(in.pin_view, fonts.metrics, QSizeF(size));
    // Centre of the image, handed to the geometry helpers as the body centre.
    r.c = QPointF(size.width() / 2.0, size.height() / 2.0);
    r.img = QImage(size, QImage::Format_RGB32);
    r.img.fill(Qt::white);
    QPainter p(&r.img);
    ChipPaintView view;
    view.view.rotate = rotate;
    view.hover_pin = hover;
    view.hover_point = hover_at;
    ChipPaint::paintChip(p, size, in, fonts, r.geo, view, QImage());
    return r;
}

QColor at(const QImage& img, const QPointF& p) {
    // Rounds to the nearest pixel.
    return img.pixelColor(qRound(p.x()), qRound(p.y()));
}

// A point of pin idx's rectangle clear of its text: next to the body, one
// pixel inside the side of the rectangle opposite the text baseline side.
QPointF pinProbe(const Render& r, int idx) {
    int side = 0, pos = 0;
    PinoutGeometry::pinSide(r.geo, idx, &side, &pos);
    const QRectF rect = PinoutGeometry::pinRect(r.geo, r.c, side, pos);
    const QPointF out = PinoutGeometry::sideOutward(r.geo, side);
    // Inner end (towards the body), mid-thickness.
    return rect.center() -
           out * (rect.width() > rect.height() ? rect.width() / 2 - 2 : rect.height() / 2 - 2);
}

bool isBlack(const QColor& c) {
    // A threshold rather than exact black, so antialiased text is counted too.
    return c.red() < 25 && c.green() < 25 && c.blue() < 25;
}

int blackPixels(const QImage& img, const QRect& area) {
    int n = 0;
    // The area is clipped to the image, so callers may pass rectangles that run past the edges.
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            n += isBlack(img.pixelColor(x, y));
    return n;
}

} // namespace

class TestPinoutPaint : public QObject {
    Q_OBJECT
private slots:
    void bodyMarkAndPinColours();
    void hoverColourAndBox();
    void namesOutsideTheBody_data();
    void namesOutsideTheBody();
    void twoSidedBody();
    void longPinNameShortened();
    void nothingWithoutRoomOrPins();
    void picture();
};

void TestPinoutPaint::bodyMarkAndPinColours() {
    const Render r = render(chip({8, 8, 8, 8}), QSize(900, 900));
    const QRectF body = PinoutGeometry::bodyRect(r.geo, r.c);
    // Probed 4 pixels inside the corner to stay clear of the edge.
    QCOMPARE(at(r.img, body.bottomRight() - QPointF(4, 4)), QColor(50, 50, 50));
    // Centre of the pin-1 mark: with E at 10, the inset is 2·k and the diameter 6·k, so the probe
    // lands 5·k in from the top-left corner.
    const double inset = std::floor(r.geo.E / 5) * r.geo.k,
                 dia = (r.geo.E - 2 * std::floor(r.geo.E / 5)) * r.geo.k;
    QCOMPARE(at(r.img, body.topLeft() + QPointF(inset + dia / 2, inset + dia / 2)), QColor(205, 205, 205));
    // Pins 0 to 4 are power, reset, no-connect, selected and unselected, each drawn in its own
    // colour.
    QCOMPARE(at(r.img, pinProbe(r, 0)), ChipPaint::bkColor(POW_BK_COLOR));
    QCOMPARE(at(r.img, pinProbe(r, 1)), ChipPaint::bkColor(RESET_BK_COLOR));
    QCOMPARE(at(r.img, pinProbe(r, 2)), ChipPaint::bkColor(NOP_BK_COLOR));
    QCOMPARE(at(r.img, pinProbe(r, 3)), ChipPaint::bkColor(SEL_BK_COLOR));
    QCOMPARE(at(r.img, pinProbe(r, 4)), ChipPaint::bkColor(DEF_BK_COLOR));
    QCOMPARE(at(r.img, pinProbe(r, 31)), ChipPaint::bkColor(SEL_BK_COLOR)); // top side, left end
    QCOMPARE(at(r.img, pinProbe(r, 12)), ChipPaint::bkColor(DEF_BK_COLOR)); // bottom side
}

void TestPinoutPaint::hoverColourAndBox() {
    const QSize size(600, 600);
    // Pin 5 is hovered, with the pointer 10 pixels from the bottom-right corner.
    const Render r = render(chip({8, 8, 8, 8}), size, 0, 5, QPointF(590, 590));
    QCOMPARE(at(r.img, pinProbe(r, 5)), ChipPaint::bkColor(MOVE_ON_BK_COLOR));
    // The box near the bottom-right corner stays inside the widget.
    QCOMPARE(r.img.pixelColor(590, 590), QColor(200, 255, 0));
    QCOMPARE(r.img.pixelColor(599, 599), QColor(Qt::white));
    const QStringList lines = ChipPaint::pinDescLines(chip({8, 8, 8, 8}), 5, false);
    // The number is 1-based and the selected function's name is shown; false picks the " en"
    // description.
    QCOMPARE(lines, (QStringList{"6 - FN5", "FN5 en"}));
    // Unselected pin 4 shows "Reset State" with an empty second line; true picks the " cn"
    // description.
    QCOMPARE(ChipPaint::pinDescLines(chip({8, 8, 8, 8}), 4, true), (QStringList{"5 - Reset State", ""}));
    QCOMPARE(ChipPaint::pinDescLines(chip({8, 8, 8, 8}), 0, true), (QStringList{"1 - VDD", "VDD cn"}));
}

void TestPinoutPaint::namesOutsideTheBody_data() {
    QTest::addColumn<QList<int>>("view");
    QTest::addColumn<int>("rotate");
    // Both -90 and 270 are given, and they must map to the same quarter turn.
    for (int r : {0, 90, 180, -90, 270}) {
        QTest::addRow("four sides, %d", r) << QList<int>{8, 8, 8, 8} << r;
        QTest::addRow("two sides, %d", r) << QList<int>{10, 10} << r;
    }
}

void TestPinoutPaint::namesOutsideTheBody() {
    QFETCH(QList<int>, view);
    QFETCH(int, rotate);
    const QSize size(1000, 1000);
    const Render r = render(chip(view), size, rotate);
    // The body with its pins, on the screen at this rotation.
    QRectF ring = PinoutGeometry::bodyRect(r.geo, r.c);
    // The body grown by L() on every side; the two-sided layout then gives the growth back at top
    // and bottom.
    ring.adjust(-r.geo.L(), -r.geo.L(), r.geo.L(), r.geo.L());
    if (r.geo.mode == 1)
        ring.adjust(0, r.geo.L(), 0, -r.geo.L());
    // Odd quarter turns swap width and height about the centre.
    if (PinoutGeometry::quarterTurns(rotate) % 2)
        ring = QRectF(r.c.x() - ring.height() / 2, r.c.y() - ring.width() / 2, ring.height(), ring.width());
    const QRect inner = ring.toAlignedRect();
    // Black function names lie on both sides beyond the pins...
    QVERIFY(blackPixels(r.img, QRect(0, 0, inner.left() - 1, size.height())) +
                blackPixels(r.img, QRect(inner.right() + 2, 0, size.width(), size.height())) +
                blackPixels(r.img, QRect(0, 0, size.width(), inner.top() - 1)) +
                blackPixels(r.img, QRect(0, inner.bottom() + 2, size.width(), size.height())) >
            50);
    // ... and none is written over the body.
    QRectF body = PinoutGeometry::bodyRect(r.geo, r.c);
    if (PinoutGeometry::quarterTurns(rotate) % 2)
        body = QRectF(r.c.x() - body.height() / 2, r.c.y() - body.width() / 2, body.height(), body.width());
    // Two pixels in from each edge, so the body outline does not count.
    QCOMPARE(blackPixels(r.img, body.toAlignedRect().adjusted(2, 2, -2, -2)), 0);
    // Each screen side beyond the pins carries names (four-sided), or the
    // two long ones do (two-sided).
    const bool columns = r.geo.mode == 0 || PinoutGeometry::quarterTurns(rotate) % 2 == 0;
    if (r.geo.mode == 0 || columns) {
        QVERIFY(blackPixels(r.img, QRect(0, inner.top(), inner.left() - 1, inner.height())) > 10);
        QVERIFY(blackPixels(r.img, QRect(inner.right() + 2, inner.top(), size.width(), inner.height())) > 10);
    }
    if (r.geo.mode == 0 || !columns) {
        QVERIFY(blackPixels(r.img, QRect(inner.left(), 0, inner.width(), inner.top() - 1)) > 10);
        QVERIFY(blackPixels(r.img, QRect(inner.left(), inner.bottom() + 2, inner.width(), size.height())) >
                10);
    }
}

void TestPinoutPaint::twoSidedBody() {
    const Render r = render(chip({10, 10}), QSize(1000, 1000));
    const QRectF body = PinoutGeometry::bodyRect(r.geo, r.c);
    // Extents of the body colour along its lower edge and its middle.
    auto extent = [&r](bool across, int line) {
        // Returns the span from the first to the last grey pixel along one row or column, gaps
        // included.
        int lo = 100000, hi = -1;
        for (int i = 0; i < 1000; ++i) {
            if (r.img.pixelColor(across ? i : line, across ? line : i) == QColor(50, 50, 50)) {
                lo = std::min(lo, i);
                hi = i;
            }
        }
        return hi - lo + 1;
    };
    // The width is measured 3 pixels above the body's lower edge, and the height along the centre
    // column.
    const int w = extent(true, int(body.bottom()) - 3);
    const int h = extent(false, int(r.c.x()));
    // With LMQ_SHOT_DIR set, the image is also saved there for a look.
    if (qEnvironmentVariableIsSet("LMQ_SHOT_DIR"))
        r.img.save(qEnvironmentVariable("LMQ_SHOT_DIR") + "/two_sided.png");
    // Passes when the width is within 5% of three times the height.
    QVERIFY2(std::abs(3.0 * w / h - 1) < 0.05, qPrintable(QString("%1 x %2").arg(w).arg(h)));
}

void TestPinoutPaint::longPinNameShortened() {
    const ChipPaintFonts fonts = ChipPaintFonts::make(chip({8, 8, 8, 8}).pins_fun);
    const QString long_name = "P0.3_A_VERY_LONG_PIN_NAME";
    const Render r = render(chip({8, 8, 8, 8}, long_name), QSize(900, 900));
    // Pin 4 (index 3) on the left side: nothing of its name runs into the
    // body next to it.
    const QRectF rect = PinoutGeometry::pinRect(r.geo, r.c, 0, 3);
    // A 40-pixel strip right of the pin rectangle at side 0, position 3 must hold no black.
    QCOMPARE(blackPixels(r.img, QRectF(rect.right() + 1, rect.top(), 40, rect.height()).toAlignedRect()), 0);
    QFontMetricsF fm(fonts.bold);
    // Shortening to pin_len - e with the bold font must end in ".." and give fewer characters.
    const QString shown = PinoutGeometry::shortenText(
        long_name, r.geo.pin_len - r.geo.e, [&fm](const QString& t) { return fm.horizontalAdvance(t); });
    QVERIFY(shown.endsWith(".."));
    QVERIFY(shown.size() < long_name.size());
}

void TestPinoutPaint::nothingWithoutRoomOrPins() {
    ChipPaintInput empty;
    // No pins, so nothing is drawn.
    const Render none = render(empty, QSize(300, 300));
    QCOMPARE(none.img.pixelColor(150, 150), QColor(Qt::white));
    const ChipPaintInput in = chip({8, 8, 8, 8});
    const ChipPaintFonts fonts = ChipPaintFonts::make(in.pins_fun);
    // Geometry computed for a zero size draws nothing, even with pins.
    const ChipGeometry zero = PinoutGeometry::calcChipView(in.pin_view, fonts.metrics, QSizeF(0, 0));
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    ChipPaint::paintChip(p, img.size(), in, fonts, zero, ChipPaintView(), QImage());
    // Ending the painter finishes drawing before the pixel is read.
    p.end();
    QCOMPARE(img.pixelColor(150, 150), QColor(Qt::white));
}

void TestPinoutPaint::picture() {
    const ChipPaintInput in = chip({10, 10});
    const QImage flat = ChipPaint::renderChipPicture(in, 0, QImage());
    const QImage turned = ChipPaint::renderChipPicture(in, 90, QImage());
    // A 90-degree picture has width and height swapped.
    QCOMPARE(turned.size(), flat.size().transposed());
    QVERIFY(flat.width() > flat.height());
    // Body grey reaches to six pixels above the picture's lower edge at its middle.
    QCOMPARE(flat.pixelColor(flat.width() / 2, flat.height() - 6), QColor(50, 50, 50));
}

QTEST_MAIN(TestPinoutPaint)
#include "test_pinout_paint.moc"
