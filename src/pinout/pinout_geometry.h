#pragma once
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

// Geometry of the chip drawing of the pinout tab: pure arithmetic on the
// pin view, a few font measures and the widget size, shared by the drawing
// widget, its hit test and the picture of the exports. Nothing here paints.
//
// Coordinates: "layout" coordinates are widget pixels before the view
// transform (zoom s and rotation r about the widget centre, then the view
// offset), with every length already multiplied by the fit factor k.

// Font measures the geometry depends on (pixels).
struct PaintMetrics {
    double P = 8;             // width of "P" in the plain 14-pixel font
    double H = 16;            // line height of that font
    double H16 = 18;          // line height of the 16-pixel font
    double max_fun_width = 0; // widest function name, bold 14-pixel font
};

struct ChipGeometry {
    // Unscaled measures.
    double P = 0, H = 0, H16 = 0;
    double E = 0;                    // corner margin, 3P
    double e = 2;                    // edge gap
    double g = 2;                    // pin gap
    double pin_len = 0;              // 6P + 2e
    double pin_thick = 0;            // H + 2e
    double wsel = 0;                 // room for the function names beside the pins
    int mode = 0;                    // 0 four sides, 1 two sides
    QList<int> sides;                // pins per drawn side: four entries, or two
    int first_pin[4] = {0, 0, 0, 0}; // index of each side's first pin
    double hb = 0;                   // body height
    QSizeF chip_size;                // body
    QSizeF paint_size;               // body, pins and names
    double k = 0;                    // fit factor; 0: nothing to draw (empty widget)

    // k-scaled lengths of the layout.
    double bw() const { return chip_size.width() * k; }
    double bh() const { return chip_size.height() * k; }
    double L() const { return pin_len * k; }
    double T() const { return pin_thick * k; }
    double S() const { return (pin_thick + g) * k; }
    double Ek() const { return E * k; }
    int sideCount() const { return sides.size(); }
    int pinCount() const;
};

// The view transform's parameters.
struct ViewState {
    double scale = 1;  // s, MIN_SCALE..MAX_SCALE
    QPointF scale_pos; // view offset
    int rotate = 0;    // r: -270, -180, -90, 0, 90, 180, 270
};

namespace PinoutGeometry {

constexpr double MIN_SCALE = 0.1;
constexpr double MAX_SCALE = 10;

// Body, paint size, mode and fit factor for a pin view in a widget.
ChipGeometry calcChipView(const QList<int>& pin_view, const PaintMetrics& m, const QSizeF& widget);

// Side and position in the side of pin idx (from 0); false beyond the
// drawn sides.
bool pinSide(const ChipGeometry& geo, int idx, int* side, int* pos);
// Rectangle of pin idx in layout coordinates around centre c.
QRectF pinRect(const ChipGeometry& geo, const QPointF& c, int side, int pos);
// Body rectangle in layout coordinates.
QRectF bodyRect(const ChipGeometry& geo, const QPointF& c);
// Anchor of the pin number of pin pos of a side (before any text shift).
QPointF pinNumberAnchor(const ChipGeometry& geo, const QPointF& c, int side, int pos);
// Direction of a side's outer end: left, down, right or up (unit vector).
QPointF sideOutward(const ChipGeometry& geo, int side);

// Frame turn (degrees) that keeps a side's texts readable at view rotation
// r: 0 or 180 on the left and right sides, -90 or 90 on the bottom and top.
int textTurn(const ChipGeometry& geo, int side, int rotate);

// Rotation r taken to one of the seven allowed values (others give 0), and
// quarter turns clockwise 0..3.
int normRotate(int rotate);
int quarterTurns(int rotate);

// Zoom step: x1.1 up to MAX_SCALE, x0.9 down to MIN_SCALE.
double nextScale(double scale, bool up);
// The fit zoom: 1 when the drawing fits, else the limiting ratio.
double suitScale(const ChipGeometry& geo, int rotate, const QSizeF& widget);

// Pin under a pointer position (widget pixels), or -1. prev_pin is kept
// when the pointer lies in a gap between two pins of a two-sided drawing.
int calcMoveOnPin(const ChipGeometry& geo, const ViewState& view, const QSizeF& widget, const QPointF& pos,
                  int prev_pin);

// Description box: top-left 20 pixels below the pointer, moved inside the
// widget. text_width: the wider line.
QRectF descBoxRect(const QPointF& pointer, double text_width, bool two_lines, const PaintMetrics& m, double e,
                   const QSizeF& widget);

// The widget area of the picture: paint size at natural size (swapped at
// quarter turns) centred in the widget.
QRect pictureRect(const ChipGeometry& geo, int rotate, const QSize& widget);

// A text shortened to fit a width: characters dropped from the end, and
// when any was, one more and ".." appended. width_of measures a text.
template <typename Measure> QString shortenText(const QString& text, double room, Measure width_of) {
    QString t = text;
    bool cut = false;
    while (!t.isEmpty() && width_of(t) > room) {
        t.chop(1);
        cut = true;
    }
    if (cut) {
        t.chop(1);
        t += QStringLiteral("..");
    }
    return t;
}

} // namespace PinoutGeometry
