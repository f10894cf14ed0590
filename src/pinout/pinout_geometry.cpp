/*
 * Computes the chip drawing's layout from the pin counts per side: calcChipView turns a pin view,
 * font measures and the widget size into a ChipGeometry that every other function reads. Pins are
 * numbered through the sides in order from each side's first_pin: the left side runs top to
 * bottom, the bottom left to right, and the right and top sides run reversed. pinRect,
 * pinNumberAnchor and calcMoveOnPin all keep that order, and calcMoveOnPin undoes a ViewState's
 * transform to hit-test the slots pinRect draws.
 */
#include "pinout/pinout_geometry.h"

#include <algorithm>
#include <cmath>

int ChipGeometry::pinCount() const {
    int n = 0;
    for (int s : sides)
        n += s;
    return n;
}

namespace PinoutGeometry {

namespace {

// The right-hand column: side 2 of four, side 1 of two.
int rightSide(const ChipGeometry& geo) {
    return geo.mode == 1 ? 1 : 2;
}

bool isColumnSide(const ChipGeometry& geo, int side) {
    return side == 0 || side == rightSide(geo);
}

// Slot along an area from its start: -1 beyond, -2 in a gap.
int slotOf(double d, double step, double thick) {
    if (d == 0)
        return 0;
    if (step <= 0)
        return -1;
    const int n = static_cast<int>(std::floor(d / step));
    // With step 22 and thick 20: d = 50 gives n = 2, remainder 6, slot 2; d = 43 gives n = 1,
    // remainder 21, a gap.
    return d - n * step <= thick ? n : -2;
}

bool within(double v, double lo, double hi) {
    return v >= lo && v <= hi;
}

} // namespace

ChipGeometry calcChipView(const QList<int>& pin_view, const PaintMetrics& m, const QSizeF& widget) {
    ChipGeometry geo;
    geo.P = m.P;
    geo.H = m.H;
    geo.H16 = m.H16;
    geo.E = 3 * m.P;
    // e and g keep their default 2; these lengths are unscaled, k being applied by the accessors.
    geo.pin_len = 6 * m.P + 2 * geo.e;
    geo.pin_thick = m.H + 2 * geo.e;
    // With P = 8, H = 16 and names up to 60 pixels: pin_len 52, pin_thick 20, wsel 76.
    geo.wsel = std::max(2 * m.P, m.max_fun_width) + 2 * m.P;
    // Only exactly two entries give two sides; any other length draws four, ignoring entries past
    // the fourth.
    geo.mode = pin_view.size() == 2 ? 1 : 0;
    const int count = geo.mode == 1 ? 2 : 4;
    int first = 0;
    for (int i = 0; i < count; ++i) {
        // A view of one or three entries draws the missing sides empty.
        const int n = std::max(0, pin_view.value(i, 0));
        geo.sides.append(n);
        geo.first_pin[i] = first;
        first += n;
    }
    double longest = 0;
    for (int n : geo.sides) {
        // The longest side sets the body: 12 pins of 20 with gaps of 2 span 262, so hb = 262 + 48
        // = 310 at P = 8.
        if (n > 0)
            longest = std::max(longest, n * geo.pin_thick + (n - 1) * geo.g);
    }
    geo.hb = longest + 2 * geo.E;
    const double v = std::min(widget.width(), widget.height());
    const double arm = 2 * (geo.wsel + geo.pin_len);
    if (geo.mode == 0) {
        geo.chip_size = QSizeF(geo.hb, geo.hb);
        // Continuing, arm = 256 and the square paint size 566; in a 400-pixel widget k is about
        // 0.71. k never exceeds 1, so a small drawing is not enlarged.
        geo.paint_size = QSizeF(arm + geo.hb, arm + geo.hb);
        const double f = v / geo.paint_size.width();
        geo.k = f < 1 ? f : 1;
    } else {
        // A two-sided body is a third of its height wide and has no pins above or below, so the
        // paint height is hb alone; both ratios use the smaller widget dimension.
        const double bw = std::floor(geo.hb / 3);
        geo.chip_size = QSizeF(bw, geo.hb);
        geo.paint_size = QSizeF(arm + bw, geo.hb);
        const double fw = v / geo.paint_size.width();
        const double fh = v / geo.paint_size.height();
        geo.k = (fw < 1 || fh < 1) ? std::min(fw, fh) : 1;
    }
    // A widget of zero or negative size ends at k = 0.
    geo.k = std::max(0.0, geo.k);
    return geo;
}

bool pinSide(const ChipGeometry& geo, int idx, int* side, int* pos) {
    // Empty sides never match, so an index outside the drawn pins returns false with side and pos
    // untouched.
    for (int s = 0; s < geo.sideCount(); ++s) {
        if (idx >= geo.first_pin[s] && idx < geo.first_pin[s] + geo.sides.at(s)) {
            *side = s;
            *pos = idx - geo.first_pin[s];
            return true;
        }
    }
    return false;
}

QRectF bodyRect(const ChipGeometry& geo, const QPointF& c) {
    return QRectF(c.x() - geo.bw() / 2, c.y() - geo.bh() / 2, geo.bw(), geo.bh());
}

QRectF pinRect(const ChipGeometry& geo, const QPointF& c, int side, int pos) {
    const QRectF body = bodyRect(geo, c);
    const double L = geo.L(), T = geo.T(), S = geo.S(), Ek = geo.Ek();
    const int n = geo.sides.value(side);
    // Pins start Ek in from the body's corner and step S apart; top and bottom pins swap width and
    // length.
    if (side == 0)
        return QRectF(body.left() - L, body.top() + Ek + pos * S, L, T);
    // Tested before side 1, so in two-sided mode side 1 is the right column, counted from the
    // bottom.
    if (side == rightSide(geo))
        return QRectF(body.right(), body.top() + Ek + (n - 1 - pos) * S, L, T);
    if (side == 1)
        return QRectF(body.left() + Ek + pos * S, body.bottom(), T, L);
    return QRectF(body.left() + Ek + (n - 1 - pos) * S, body.top() - L, T, L);
}

QPointF pinNumberAnchor(const ChipGeometry& geo, const QPointF& c, int side, int pos) {
    const QRectF body = bodyRect(geo, c);
    // Numbers sit inside the body, (E + H)k along the side from the corner and e in from the edge.
    const double lead = (geo.E + geo.H) * geo.k, S = geo.S();
    const int n = geo.sides.value(side);
    if (side == 0)
        return QPointF(body.left() + geo.e, body.top() + lead + pos * S);
    if (side == rightSide(geo))
        return QPointF(body.right() - geo.e, body.top() + lead + (n - 1 - pos) * S);
    if (side == 1)
        return QPointF(body.left() + lead + pos * S, body.bottom() - geo.e);
    return QPointF(body.left() + lead + (n - 1 - pos) * S, body.top() + geo.e);
}

QPointF sideOutward(const ChipGeometry& geo, int side) {
    if (side == 0)
        return QPointF(-1, 0);
    if (side == rightSide(geo))
        return QPointF(1, 0);
    return side == 1 ? QPointF(0, 1) : QPointF(0, -1);
}

int normRotate(int rotate) {
    // 45 or 450 give 0.
    return (rotate % 90 == 0 && rotate > -360 && rotate < 360) ? rotate : 0;
}

int quarterTurns(int rotate) {
    // The double modulo maps negatives: -90 gives 3, like 270.
    return ((normRotate(rotate) / 90) % 4 + 4) % 4;
}

int textTurn(const ChipGeometry& geo, int side, int rotate) {
    const int q = quarterTurns(rotate);
    if (isColumnSide(geo, side))
        return (q == 0 || q == 3) ? 0 : 180;
    return (q == 0 || q == 1) ? -90 : 90;
}

double nextScale(double scale, bool up) {
    // From 9.5, one step up gives 10 rather than 10.45.
    return up ? std::min(MAX_SCALE, scale * 1.1) : std::max(MIN_SCALE, scale * 0.9);
}

double suitScale(const ChipGeometry& geo, int rotate, const QSizeF& widget) {
    double w = geo.paint_size.width() * geo.k, h = geo.paint_size.height() * geo.k;
    if (quarterTurns(rotate) % 2)
        std::swap(w, h);
    // Never above 1; a 500 x 300 drawing in a 400 x 400 widget gives min(0.8, 1.33) = 0.8.
    if (w <= 0 || h <= 0 || (w <= widget.width() && h <= widget.height()))
        return 1;
    return std::min(widget.width() / w, widget.height() / h);
}

int calcMoveOnPin(const ChipGeometry& geo, const ViewState& view, const QSizeF& widget, const QPointF& pos,
                  int prev_pin) {
    if (geo.k <= 0 || geo.sides.isEmpty())
        return -1;
    const double s = view.scale;
    // Back through the quarter turns: the areas are those of the unturned
    // drawing, and quarter turns map slots onto slots exactly.
    QPointF p = pos - view.scale_pos - QPointF(widget.width() / 2, widget.height() / 2);
    // Each pass maps (x, y) to (y, -x), undoing one clockwise quarter turn on the y-down widget
    // axes.
    for (int q = quarterTurns(view.rotate); q > 0; --q)
        p = QPointF(p.y(), -p.x());
    // The k-scaled lengths are multiplied by the zoom instead of dividing the point by it; the
    // body is centred on the origin.
    const double bw = geo.bw() * s / 2, bh = geo.bh() * s / 2, L = geo.L() * s, ek = geo.Ek() * s;
    const double step = geo.S() * s, thick = geo.T() * s;
    int side = -1;
    double d = 0;
    // Side areas span the body less Ek at each end and reach L outward; top and bottom areas exist
    // only with four sides. d runs from the area's top or left.
    if (within(p.y(), -bh + ek, bh - ek) && within(p.x(), -bw - L, -bw)) {
        side = 0;
        d = p.y() - (-bh + ek);
    } else if (within(p.y(), -bh + ek, bh - ek) && within(p.x(), bw, bw + L)) {
        side = rightSide(geo);
        d = p.y() - (-bh + ek);
    } else if (geo.mode == 0 && within(p.x(), -bw + ek, bw - ek) && within(p.y(), -bh - L, -bh)) {
        side = 3;
        d = p.x() - (-bw + ek);
    } else if (geo.mode == 0 && within(p.x(), -bw + ek, bw - ek) && within(p.y(), bh, bh + L)) {
        side = 1;
        d = p.x() - (-bw + ek);
    }
    if (side < 0)
        return -1;
    const int n = slotOf(d, step, thick);
    if (n == -2)
        return geo.mode == 1 ? prev_pin : -1;
    const int count = geo.sides.at(side);
    // The area reaches the far corner margin, so slots past the last pin are rejected here.
    if (n < 0 || n >= count)
        return -1;
    // Right and top sides count reversed, as in pinRect.
    const bool reversed = side == rightSide(geo) || side == 3;
    return geo.first_pin[side] + (reversed ? count - 1 - n : n);
}

QRectF descBoxRect(const QPointF& pointer, double text_width, bool two_lines, const PaintMetrics& m, double e,
                   const QSizeF& widget) {
    // With P = 8, H = 16, e = 2 and a 100-pixel text: 118 x 22, or 118 x 38 with two lines.
    const double w = text_width + 2 * m.P + 2;
    const double h = m.H + 2 * e + 2 + (two_lines ? m.H : 0);
    double x = pointer.x(), y = pointer.y() + 20;
    // Moved back in with 2 pixels spare but never past 0, so a box larger than the widget sits at
    // the top-left.
    if (x + w + 2 > widget.width())
        x = std::max(0.0, widget.width() - w - 2);
    if (y + h + 2 > widget.height())
        y = std::max(0.0, widget.height() - h - 2);
    return QRectF(x, y, w, h);
}

QRect pictureRect(const ChipGeometry& geo, int rotate, const QSize& widget) {
    int w = static_cast<int>(std::ceil(geo.paint_size.width()));
    int h = static_cast<int>(std::ceil(geo.paint_size.height()));
    if (quarterTurns(rotate) % 2)
        std::swap(w, h);
    // Half the difference, rounded down; a drawing larger than the widget goes negative, 566 in
    // 400 pixels giving -83.
    const int left = widget.width() == w ? 0 : static_cast<int>(std::floor((widget.width() - w) / 2.0));
    const int top = widget.height() == h ? 0 : static_cast<int>(std::floor((widget.height() - h) / 2.0));
    return QRect(left, top, w, h);
}

} // namespace PinoutGeometry
