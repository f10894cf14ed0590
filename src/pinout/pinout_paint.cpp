/*
 * Draws a chip pinout with QPainter: the body with its pin-1 mark, an optional logo, the chip name
 * and package, pin numbers, pin rectangles with their names and selected functions, and the
 * hovered pin's description box. paintChip sets the view transform and then calls a stack-local
 * Painter's steps in a fixed order, so each layer paints over the ones before it. The description
 * box is drawn after that transform is restored, in device coordinates. ChipPaintFonts::make
 * measures names and lays out static texts once per chip, so the per-pin loops only place them;
 * when the prepared arrays do not match the input, the loops measure and draw live instead.
 * renderChipPicture builds fonts and geometry at natural size and paints into a white image.
 */
#include "pinout/pinout_paint.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// kMarkColor serves both the pin-1 dot in body() and the pin numbers in numbers().
const QColor kBodyColor(50, 50, 50);
const QColor kMarkColor(205, 205, 205);
const QColor kNameColor(255, 255, 255);
const QColor kBoxFill(200, 255, 0);
const QColor kBoxText(50, 50, 50);

// Laid out at its first paint, for the painter's font and transform then.
QStaticText staticText(const QString& text) {
    QStaticText t(text);
    // Plain text format makes a name that looks like markup draw literally instead of being parsed
    // as rich text.
    t.setTextFormat(Qt::PlainText);
    return t;
}

QFont timesFont(int pixel_size, bool bold) {
    QFont f(QStringLiteral("Times New Roman"));
    // The size is in pixels, not points, so every measure taken from these fonts is independent of
    // the screen's DPI.
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    return f;
}

// Frame origin that keeps a rectangle of (len x thick) in place when its
// frame is turned: the turned rectangle covers r again.
QPointF turnedOrigin(const QRectF& r, int turn) {
    // In Qt's y-down frame, a 90 turn maps x to +y and y to -x. So from the top-right corner a
    // len-long, thick-wide rectangle runs down and to the left over r. 180 runs back from the
    // bottom-right, and -90 runs up and to the right from the bottom-left. Turns other than these
    // three take the unturned top-left.
    switch (turn) {
    case 180:
        return r.bottomRight();
    case -90:
        return r.bottomLeft();
    case 90:
        return r.topRight();
    default:
        return r.topLeft();
    }
}

// Whether the frame's x axis, turned, points the same way as v.
bool axisAlong(int turn, const QPointF& v) {
    // cos/sin of the turn give the turned x axis in the y-down frame, and the dot product with v
    // tests it. For example, turn 90 gives (0,1), so v = (0,1) yields 1 (true) and v = (1,0)
    // yields 0 (false). For a unit v, true means within 60 degrees.
    const double a = turn * M_PI / 180;
    return std::cos(a) * v.x() + std::sin(a) * v.y() > 0.5;
}

// Holds one paintChip call's painter, input, fonts, geometry and view by reference, so it must not
// outlive that call's arguments. c is the device centre the geometry places the chip around.
struct Painter {
    QPainter& p;
    const ChipPaintInput& in;
    const ChipPaintFonts& f;
    const ChipGeometry& geo;
    const ChipPaintView& v;
    QPointF c;

    void body() {
        const QRectF b = PinoutGeometry::bodyRect(geo, c);
        p.fillRect(b, kBodyColor);
        // Inset and diameter are in natural units and scaled by k. For example, E = 10 gives inset
        // 2 and diameter 6, so the dot is 6k across and 2k in from the body's top-left corner.
        const double inset = std::floor(geo.E / 5);
        const double dia = geo.E - 2 * inset;
        p.setPen(Qt::NoPen);
        p.setBrush(kMarkColor);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.drawEllipse(QRectF(b.left() + inset * geo.k, b.top() + inset * geo.k, dia * geo.k, dia * geo.k));
        // Antialiasing is switched on for the dot only, returning to paintChip's setting. The
        // brush is cleared so nothing drawn later is filled.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
    }

    void logo(const QImage& img) {
        if (img.isNull())
            return;
        const double k = geo.k, E = geo.E, hb = geo.hb;
        // In mode 0 the logo fits a box the body's width less 2E across and hb/2 - E high, with
        // its bottom edge on the centre. fit never enlarges: a 200x50 image in a 100x40 box gives
        // min(1, 0.5, 0.8) = 0.5, so it is drawn at 100x25. A body too small for the box gives fit
        // <= 0 and no logo.
        if (geo.mode == 0) {
            const double bw = (geo.chip_size.width() - 2 * E) * k, bh = (hb / 2 - E) * k;
            const double fit = std::min(1.0, std::min(bw / img.width(), bh / img.height()));
            if (fit <= 0)
                return;
            const QSizeF s(img.width() * fit, img.height() * fit);
            p.drawImage(QRectF(c.x() - s.width() / 2, c.y() - s.height(), s.width(), s.height()), img);
            return;
        }
        // In other modes the image is turned a quarter, so its height runs across the body and its
        // width along it.
        const double across = (geo.chip_size.width() - 2 * E) * k, along = (hb / 3 - E) * k;
        const double fit = std::min(1.0, std::min(across / img.height(), along / img.width()));
        if (fit <= 0)
            return;
        const QSizeF s(img.width() * fit, img.height() * fit);
        p.save();
        // The centre of a band hb/3 - E long that starts hb/6 above c, so the logo sits above the
        // name band, which is centred hb/6 below c.
        p.translate(c.x(), c.y() - ((hb / 3 - E) / 2 + hb / 6) * k);
        p.rotate(90);
        p.drawImage(QRectF(-s.width() / 2, -s.height() / 2, s.width(), s.height()), img);
        p.restore();
    }

    void names() {
        const QFontMetricsF fm(f.type);
        const double nw = fm.horizontalAdvance(in.chip_name), tw = fm.horizontalAdvance(in.chip_type);
        const double H16 = geo.H16, k = geo.k, E = geo.E, hb = geo.hb;
        p.save();
        p.setFont(f.type);
        p.setPen(kNameColor);
        double fit = 1, y_name = H16, y_type = 2 * H16;
        if (geo.mode == 0) {
            const double bw = (geo.chip_size.width() - 2 * E) * k, bh = (hb / 2 + E) * k;
            // max(1, ...) keeps an empty name from dividing by zero. The smallest ratio wins, so a
            // 240-wide name in a 120-wide box gives fit 0.5, and both lines shrink by half about
            // their centred origin.
            fit = std::min({bw / std::max(1.0, nw), bw / std::max(1.0, tw), bh / (2 * H16)});
            p.translate(c);
        } else {
            const double across = (geo.chip_size.width() - 2 * E) * k, along = (2 * hb / 3 - 2 * geo.e) * k;
            fit = std::min({across / (2 * H16), along / std::max(1.0, nw), along / std::max(1.0, tw)});
            p.translate(c.x(), c.y() + hb / 6 * k);
            p.rotate(90);
            // When turned, the two baselines straddle the centre line (-H16/3 and 2H16/3) rather
            // than both falling below it as in mode 0.
            y_name = -H16 / 3;
            y_type = -H16 / 3 + H16;
        }
        // A body too small for any text (tiny pin count) shows none.
        if (fit <= 0) {
            p.restore();
            return;
        }
        if (fit < 1)
            p.scale(fit, fit);
        p.drawText(QPointF(-nw / 2, y_name), in.chip_name);
        p.drawText(QPointF(-tw / 2, y_type), in.chip_type);
        p.restore();
    }

    // Whether the prepared texts belong to this input's pins.
    bool prepared() const {
        // Sizes alone decide. make appends exactly one entry per pins_fun entry to both arrays, so
        // they match when built from the same list.
        return f.pin_name_texts.size() == in.pins_fun.size() && f.fun_texts.size() == in.pins_fun.size();
    }

    void numbers() {
        const QFontMetricsF fm(f.plain);
        const double k = geo.k, h23 = 2 * geo.H / 3;
        // Number texts exist for pins 0..numbered-1 only. Higher indexes are measured and drawn as
        // plain text.
        const int numbered = f.number_texts.size();
        p.save();
        p.setFont(f.plain);
        p.setPen(kMarkColor);
        for (int side = 0; side < geo.sideCount(); ++side) {
            const int turn = PinoutGeometry::textTurn(geo, side, v.view.rotate);
            // On column sides an unturned number is shifted left by its width, so it ends at its
            // anchor. Side 0 and the other side keep the anchor as the text's start.
            const bool column = side == 0 || (geo.mode == 1 ? side == 1 : side == 2);
            for (int pos = 0; pos < geo.sides.at(side); ++pos) {
                const int idx = geo.first_pin[side] + pos;
                const bool ready = idx < numbered;
                const QString t = ready ? QString() : QString::number(idx + 1);
                const double w = ready ? f.number_widths.at(idx) : fm.horizontalAdvance(t);
                QPointF shift;
                // Each shift moves a turned number back over the spot it would cover unturned. For
                // example, on side 0 with turn 180 and w = 12, the origin moves 12 right, because
                // upside-down text runs leftwards from its origin, and moves h23 up, because it
                // hangs below its baseline.
                if (side == 0)
                    shift = turn == 180 ? QPointF(w, -h23) : QPointF();
                else if (column)
                    shift = turn == 180 ? QPointF(0, -h23) : QPointF(-w, 0);
                else if (side == 1)
                    shift = turn == 90 ? QPointF(-h23, -w) : QPointF();
                else
                    shift = turn == 90 ? QPointF(-h23, 0) : QPointF(0, w);
                p.save();
                // The shift is in natural units, so it is scaled by k here, while the text itself
                // is scaled by the painter after the rotation.
                p.translate(PinoutGeometry::pinNumberAnchor(geo, c, side, pos) + shift * k);
                p.rotate(turn);
                p.scale(k, k);
                if (ready)
                    p.drawStaticText(QPointF(0, -f.plain_ascent), f.number_texts.at(idx));
                else
                    p.drawText(QPointF(0, 0), t);
                p.restore();
            }
        }
        p.restore();
    }

    void pins() {
        const QFontMetricsF fm(f.bold);
        // Decided once for all sides. When it fails, every pin is measured live.
        const bool ready = prepared();
        p.save();
        p.setFont(f.bold);
        for (int side = 0; side < geo.sideCount(); ++side) {
            const int turn = PinoutGeometry::textTurn(geo, side, v.view.rotate);
            // Tells whether the turned text runs away from the chip, which decides on which end of
            // the pin the selected function goes.
            const bool outward = axisAlong(turn, PinoutGeometry::sideOutward(geo, side));
            for (int pos = 0; pos < geo.sides.at(side); ++pos) {
                const int idx = geo.first_pin[side] + pos;
                // A pin missing from either list is skipped, so mismatched lists draw only their
                // common pins.
                if (idx >= in.pins_fun.size() || idx >= in.pin_sel.size())
                    continue;
                const QRectF r = PinoutGeometry::pinRect(geo, c, side, pos);
                p.save();
                // After this frame setup, the pin's own rectangle is (0, 0, pin_len, pin_thick) in
                // natural units, whatever the side or turn.
                p.translate(turnedOrigin(r, turn));
                p.rotate(turn);
                p.scale(geo.k, geo.k);
                if (ready)
                    onePreparedPin(idx, outward);
                else
                    onePin(idx, outward, fm);
                p.restore();
            }
        }
        p.restore();
    }

    void onePin(int idx, bool outward, const QFontMetricsF& fm) {
        const PinSel& sel = in.pin_sel.at(idx);
        const QList<PinFun>& funs = in.pins_fun.at(idx);
        // Hover colour overrides the selection colour. pinColorId gives the rest.
        const int color = idx == v.hover_pin ? MOVE_ON_BK_COLOR : ChipPaint::pinColorId(sel);
        p.fillRect(QRectF(0, 0, geo.pin_len, geo.pin_thick), ChipPaint::bkColor(color));
        p.setPen(Qt::black);
        // The first function names the pin, shortened to the pin less its edge gap e. An empty
        // function list gives a default PinFun's name.
        const QString name =
            PinoutGeometry::shortenText(PinoutLibCtrl::getFunName(funs.value(0)), geo.pin_len - geo.e,
                                        [&fm](const QString& t) { return fm.horizontalAdvance(t); });
        p.drawText(QPointF(geo.e, geo.H), name);
        // With no valid selection only the pin name is drawn.
        if (sel.fun_idx < 0 || sel.fun_idx >= funs.size())
            return;
        const QString fun = PinoutLibCtrl::getFunName(funs.at(sel.fun_idx));
        // For example, pin_len 60, P 8 and a function 30 wide give x = 68 outward, or x = -38
        // otherwise, so the text ends 8 before the pin starts.
        const double x = outward ? geo.pin_len + geo.P : -geo.P - fm.horizontalAdvance(fun);
        p.drawText(QPointF(x, geo.H), fun);
    }

    // onePin with the texts and widths measured and laid out beforehand.
    void onePreparedPin(int idx, bool outward) {
        const PinSel& sel = in.pin_sel.at(idx);
        const int color = idx == v.hover_pin ? MOVE_ON_BK_COLOR : ChipPaint::pinColorId(sel);
        p.fillRect(QRectF(0, 0, geo.pin_len, geo.pin_thick), ChipPaint::bkColor(color));
        p.setPen(Qt::black);
        // Baseline at H, as in onePin's drawText, since a static text is placed by its top.
        const double top = geo.H - f.bold_ascent;
        // This name was shortened once by make against its own room, not against geo.pin_len here.
        p.drawStaticText(QPointF(geo.e, top), f.pin_name_texts.at(idx));
        const QVector<QStaticText>& funs = f.fun_texts.at(idx);
        if (sel.fun_idx < 0 || sel.fun_idx >= funs.size())
            return;
        const double x = outward ? geo.pin_len + geo.P : -geo.P - f.fun_widths.at(idx).at(sel.fun_idx);
        p.drawStaticText(QPointF(x, top), funs.at(sel.fun_idx));
    }

    void descBox() {
        // Only a hovered index valid in both lists gets a box.
        if (v.hover_pin < 0 || v.hover_pin >= in.pins_fun.size() || v.hover_pin >= in.pin_sel.size())
            return;
        const QStringList lines = ChipPaint::pinDescLines(in, v.hover_pin, v.chinese);
        const QFontMetricsF fm(f.plain);
        double w = 0;
        for (const QString& l : lines)
            w = std::max(w, fm.horizontalAdvance(l));
        // A second line counts only when non-empty, so a box for "Reset State" is one line high.
        const bool two = lines.size() > 1 && !lines.at(1).isEmpty();
        // The box is placed from the pointer position and the device's pixel size, in
        // untransformed coordinates.
        const QRectF box = PinoutGeometry::descBoxRect(v.hover_point, w, two, f.metrics, geo.e,
                                                       QSizeF(p.device()->width(), p.device()->height()));
        p.save();
        p.setPen(Qt::black);
        p.setBrush(kBoxFill);
        p.drawRect(box);
        p.setFont(f.plain);
        p.setPen(kBoxText);
        // Baselines fall H and 2H below the box top plus one pixel, with P + 1 left padding.
        p.drawText(box.topLeft() + QPointF(geo.P + 1, 1 + geo.H), lines.at(0));
        if (two)
            p.drawText(box.topLeft() + QPointF(geo.P + 1, 1 + 2 * geo.H), lines.at(1));
        p.restore();
    }
};

} // namespace

ChipPaintFonts ChipPaintFonts::make(const QList<QList<PinFun>>& pins_fun) {
    ChipPaintFonts f;
    f.plain = timesFont(ChipPaint::DEF_FONT_SIZE, false);
    f.bold = timesFont(ChipPaint::DEF_FONT_SIZE, true);
    f.type = timesFont(ChipPaint::TYP_FONT_SIZE, false);
    const QFontMetricsF plain(f.plain), bold(f.bold), type(f.type);
    // P (the width of a 'P'), H and H16 are the units ChipGeometry is computed in.
    f.metrics.P = plain.horizontalAdvance(QLatin1Char('P'));
    f.metrics.H = plain.height();
    f.metrics.H16 = type.height();
    double widest = 0;
    // A name with the edge gap before it fits the pin (6P + 2e long).
    const double room = 6 * f.metrics.P + ChipGeometry().e;
    f.plain_ascent = plain.ascent();
    f.bold_ascent = bold.ascent();
    // Each pass appends exactly one entry to every per-pin array, keeping their indexes equal to
    // pin indexes, which prepared() and numbers() rely on.
    for (const QList<PinFun>& funs : pins_fun) {
        QList<double> widths;
        QVector<QStaticText> texts;
        for (const PinFun& fun : funs) {
            const QString name = PinoutLibCtrl::getFunName(fun);
            widths.append(bold.horizontalAdvance(name));
            // The widest function of all pins becomes max_fun_width for the geometry.
            widest = std::max(widest, widths.last());
            texts.append(staticText(name));
        }
        f.fun_widths.append(widths);
        f.fun_texts.append(texts);
        f.pin_names.append(
            PinoutGeometry::shortenText(PinoutLibCtrl::getFunName(funs.value(0)), room,
                                        [&bold](const QString& t) { return bold.horizontalAdvance(t); }));
        f.pin_name_texts.append(staticText(f.pin_names.last()));
        // One-based from the running count: the first pin is "1".
        const QString number = QString::number(f.number_texts.size() + 1);
        f.number_texts.append(staticText(number));
        f.number_widths.append(plain.horizontalAdvance(number));
    }
    f.metrics.max_fun_width = widest;
    return f;
}

namespace ChipPaint {

QColor bkColor(int id) {
    static const QColor colors[] = {{180, 180, 180}, {0, 200, 0},   {0, 200, 255}, {255, 200, 200},
                                    {255, 200, 0},   {180, 180, 0}, {255, 0, 200}, {200, 0, 0}};
    // Ids outside 0..NOP_BK_COLOR fall back to the default grey. The table has exactly
    // NOP_BK_COLOR + 1 entries.
    return id >= 0 && id <= NOP_BK_COLOR ? colors[id] : colors[0];
}

int pinColorId(const PinSel& sel) {
    // Only a pin with a chosen function takes its mode's colour. A power pin with fun_idx -1 still
    // gets the default colour.
    if (sel.fun_idx >= 0) {
        switch (sel.mode) {
        case PinoutLibCtrl::POW_PIN:
            return POW_BK_COLOR;
        case PinoutLibCtrl::OSC_PIN:
            return OSC_BK_COLOR;
        case PinoutLibCtrl::RST_PIN:
            return RESET_BK_COLOR;
        case PinoutLibCtrl::ANT_PIN:
            return ANT_BK_COLOR;
        default:
            return SEL_BK_COLOR;
        }
    }
    return sel.mode == PinoutLibCtrl::NOP_PIN ? NOP_BK_COLOR : DEF_BK_COLOR;
}

QStringList pinDescLines(const ChipPaintInput& in, int pin, bool chinese) {
    // value() returns defaults for an index outside either list.
    const QList<PinFun>& funs = in.pins_fun.value(pin);
    const PinSel sel = in.pin_sel.value(pin);
    // One-based: pin index 4 gives "5 - ".
    const QString head = QString::number(pin + 1) + QStringLiteral(" - ");
    PinFun fun;
    // An IO pin describes its selected function, or "Reset State" with an empty second line when
    // none is valid. Other modes describe the first function.
    if (sel.mode == PinoutLibCtrl::IO_PIN) {
        if (sel.fun_idx < 0 || sel.fun_idx >= funs.size())
            return {head + QStringLiteral("Reset State"), QString()};
        fun = funs.at(sel.fun_idx);
    } else {
        fun = funs.value(0);
    }
    return {head + PinoutLibCtrl::getFunName(fun),
            chinese ? PinoutLibCtrl::getFunCnDesc(fun) : PinoutLibCtrl::getFunEnDesc(fun)};
}

void paintChip(QPainter& p, const QSize& size, const ChipPaintInput& in, const ChipPaintFonts& fonts,
               const ChipGeometry& geo, const ChipPaintView& view, const QImage& logo) {
    // k <= 0 means the geometry found no room.
    if (in.pins_fun.isEmpty() || in.pin_sel.isEmpty() || geo.k <= 0)
        return;
    Painter painter{p, in, fonts, geo, view, QPointF(size.width() / 2.0, size.height() / 2.0)};
    p.save();
    // Axis-aligned rectangles need no antialiasing, and it slows a chip
    // with hundreds of pins noticeably; only the pin-1 mark takes it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Smooth transform keeps the scaled and turned logo from looking blocky.
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // Translate, rotate, scale, then translate back: rotation and zoom act about the device
    // centre, and scale_pos then offsets the result. With scale 2 and no turn, a point at c + (10,
    // 0) lands at c + scale_pos + (20, 0).
    p.translate(painter.c + view.view.scale_pos);
    p.rotate(PinoutGeometry::normRotate(view.view.rotate));
    p.scale(view.view.scale, view.view.scale);
    p.translate(-painter.c);
    painter.body();
    painter.logo(logo);
    painter.names();
    painter.numbers();
    painter.pins();
    p.restore();
    // Outside the view transform, so the box stays upright and unzoomed at the pointer.
    painter.descBox();
}

QImage renderChipPicture(const ChipPaintInput& in, int rotate, const QImage& logo) {
    const ChipPaintFonts fonts = ChipPaintFonts::make(in.pins_fun);
    // A huge area lets nothing constrain the geometry. k is then forced to 1 so the picture is at
    // natural size.
    ChipGeometry geo = PinoutGeometry::calcChipView(in.pin_view, fonts.metrics, QSizeF(1e9, 1e9));
    geo.k = 1;
    const QRect area = PinoutGeometry::pictureRect(geo, rotate, QSize(0, 0));
    // expandedTo keeps an empty area from making a null image.
    QImage img(area.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    // hover_pin stays -1, so the picture has no hover colour and no description box.
    ChipPaintView view;
    view.view.rotate = PinoutGeometry::normRotate(rotate);
    paintChip(p, img.size(), in, fonts, geo, view, logo);
    return img;
}

} // namespace ChipPaint
