/*
 * Draws a chip's pinout in a widget and turns pointer input into view changes. The chip, its fonts
 * and the widget size go to PinoutGeometry, which gives geo. geo, the view state (scale, pan,
 * rotation) and the hover pin go to ChipPaint on each repaint. Dragging empty space pans, the
 * wheel zooms, and moving over a pin shows its hover box. A click on an IO pin opens a menu of its
 * functions, and a changed choice is handed to pin_fun_menu_callback. Export resets the view to
 * natural size before rendering.
 */
#include "pinout/paint_pintout_view.h"

#include "fun/png_encode.h"
#include "fun/safe_write.h"
#include "gol.h"
#include "language/languge.h"
#include "res/icon.h"

#include <QBuffer>
#include <QCursor>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

// Mouse tracking lets moves without a pressed button update the hover pin. The geometry taken here
// is for an empty chip at the current size; resizeEvent recomputes it once the widget has a usable
// size.
PaintPintoutView::PaintPintoutView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    fonts = ChipPaintFonts::make(chip.pins_fun);
    if (gol.icon)
        logo = gol.icon->getImage(ICON_LUMIQOR_ID);
    calcChipView();
}

// The fonts are rebuilt before calcChipView because the geometry uses their metrics. The hover
// index is cleared because it may not exist in the new chip. Scale, pan and rotation are kept.
void PaintPintoutView::setChip(const ChipPaintInput& input) {
    chip = input;
    fonts = ChipPaintFonts::make(chip.pins_fun);
    move_on_pin_idx = -1;
    calcChipView();
    update();
}

// Only the selection changes, so the geometry is not recomputed.
void PaintPintoutView::setSelection(const QList<PinSel>& sel) {
    chip.pin_sel = sel;
    update();
}

void PaintPintoutView::calcChipView() {
    geo = PinoutGeometry::calcChipView(chip.pin_view, fonts.metrics, QSizeF(size()));
}

// At a scale limit nextScale returns the same value, and no repaint happens. The pan offset is
// rebuilt from the drag distance; for example, point (10,0) at scale 2 gives scale_pos (20,0).
void PaintPintoutView::setScale(bool up) {
    const double next = PinoutGeometry::nextScale(view.scale, up);
    if (next == view.scale)
        return;
    view.scale = next;
    view.scale_pos = point * next;
    update();
}

// Skips the repaint when the view is already at the fitted scale and not panned.
void PaintPintoutView::setSuitScole() {
    const double fit = PinoutGeometry::suitScale(geo, view.rotate, QSizeF(size()));
    if (fit == view.scale && point.isNull() && view.scale_pos.isNull())
        return;
    point = QPointF();
    view.scale_pos = QPointF();
    view.scale = fit;
    update();
}

// Example: a rotation of 270 plus 90 gives 360, which is stored as 0. From 0, a step back gives
// -90.
void PaintPintoutView::setRotate(bool add) {
    int r = PinoutGeometry::normRotate(view.rotate) + (add ? 90 : -90);
    if (r == 360 || r == -360)
        r = 0;
    view.rotate = r;
    // The pin under the pointer is another one now; the next move finds it.
    move_on_pin_idx = -1;
    update();
}

// geo.k is forced to 1 along with the view, so the geometry is also at natural size.
void PaintPintoutView::setNoScaleView() {
    point = QPointF();
    view.scale_pos = QPointF();
    view.scale = 1;
    geo.k = 1;
    update();
}

// Resets the on-screen view as a side effect of exporting.
QImage PaintPintoutView::pinoutPaintImage() {
    setNoScaleView();
    return ChipPaint::renderChipPicture(chip, view.rotate, logo);
}

QPixmap PaintPintoutView::getPinoutPaintPic() {
    return QPixmap::fromImage(pinoutPaintImage());
}

// The format comes from the lowercased suffix, so a name without a suffix fails. Non-PNG formats
// use Qt's image writer into the buffer, and only complete bytes reach safe_write::writeFile.
bool PaintPintoutView::saveFaceToFile(const QString& path) {
    // Encoded in memory in the format the name asks for, then written
    // through a temporary file like every other output. PNG, the usual
    // one, goes through the tool's own encoder from the picture itself,
    // without its alpha channel: the drawing lies on an opaque white ground,
    // and RGB encodes in about half the time of RGBA.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (format == "png")
        return PngEncode::save(path, pinoutPaintImage().convertToFormat(QImage::Format_RGB32));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return !format.isEmpty() && buffer.open(QIODevice::WriteOnly) &&
           getPinoutPaintPic().save(&buffer, format.constData()) && safe_write::writeFile(path, bytes);
}

// Only a pin in IO_PIN mode gets a menu. The hover box is cleared first so it is not left drawn
// under the menu. "Reset State" carries an empty name, and the menu opens 20 px below the cursor.
// Closing the menu without a choice changes nothing.
void PaintPintoutView::clickChipPinView() {
    const int pin = click_pin_idx;
    if (pin < 0 || pin >= chip.pins_fun.size() || pin >= chip.pin_sel.size() ||
        chip.pin_sel.at(pin).mode != PinoutLibCtrl::IO_PIN)
        return;
    setHoverPin(-1, QPointF());
    QMenu menu(this);
    menu.addAction(QStringLiteral("Reset State"))->setData(QString());
    for (const PinFun& fun : chip.pins_fun.at(pin)) {
        const QString name = PinoutLibCtrl::getFunName(fun);
        menu.addAction(name)->setData(name);
    }
    QAction* chosen = menu.exec(QCursor::pos() + QPoint(0, 20));
    if (chosen)
        funMenuTrigger(chosen->data().toString());
}

// The current function is found from fun_idx, and a negative index means none, compared as empty.
// Choosing the function already set, or "Reset State" on a pin with none, sends nothing to the
// callback.
void PaintPintoutView::funMenuTrigger(const QString& fun) {
    const int pin = click_pin_idx;
    if (pin < 0 || pin >= chip.pins_fun.size() || pin >= chip.pin_sel.size())
        return;
    const int idx = chip.pin_sel.at(pin).fun_idx;
    const QString now = idx >= 0 ? PinoutLibCtrl::getFunName(chip.pins_fun.at(pin).value(idx)) : QString();
    if (fun != now && pin_fun_menu_callback)
        pin_fun_menu_callback(pin, fun);
}

// paint_count counts every repaint and is read through paintCount().
void PaintPintoutView::paintEvent(QPaintEvent*) {
    ++paint_count;
    QPainter p(this);
    ChipPaintView v;
    v.view = view;
    v.hover_pin = move_on_pin_idx;
    v.hover_point = move_on_pin_point;
    v.chinese = gol.language && gol.language->isChineseModel();
    ChipPaint::paintChip(p, size(), chip, fonts, geo, v, logo);
}

// A geo.k of zero or less marks a geometry never laid out at a usable size. Otherwise, while the
// view is not dragged, the pan is scaled by the smaller size ratio; for example, 400x300 to
// 800x450 gives min(2, 1.5) = 1.5. The size is recorded on every resize.
void PaintPintoutView::resizeEvent(QResizeEvent* event) {
    const QSize now = event->size();
    const bool usable = !now.isEmpty();
    if (geo.k <= 0 && usable) {
        // Laid out for the first time (or out of a collapsed pane): the
        // geometry of an empty widget had nothing to draw.
        calcChipView();
        update();
    } else if (last_size.isValid() && !last_size.isEmpty() && usable && point.isNull()) {
        const double f =
            std::min(double(now.width()) / last_size.width(), double(now.height()) / last_size.height());
        point *= f;
        view.scale_pos *= f;
        calcChipView();
        update();
    }
    last_size = now;
}

// An unchanged pin returns early, so pointer moves within one pin cause no repaint, and the stored
// point stays where the pin was first entered.
void PaintPintoutView::setHoverPin(int pin, const QPointF& at) {
    if (pin == move_on_pin_idx)
        return;
    move_on_pin_idx = pin;
    move_on_pin_point = at;
    update();
}

// While dragging, start_pos advances on each move, so every event adds only its own step to both
// the pan and the drag distance.
void PaintPintoutView::mouseMoveEvent(QMouseEvent* event) {
    if (left_click) {
        const QPointF delta = event->localPos() - start_pos;
        start_pos = event->localPos();
        view.scale_pos += delta;
        point += delta;
        update();
        return;
    }
    const int pin =
        PinoutGeometry::calcMoveOnPin(geo, view, QSizeF(size()), event->localPos(), move_on_pin_idx);
    setHoverPin(pin, event->localPos());
}

// A press on a pin opens its menu and starts no drag. A press elsewhere starts a drag with the
// move cursor.
void PaintPintoutView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const int pin = PinoutGeometry::calcMoveOnPin(geo, view, QSizeF(size()), event->localPos(), -1);
    if (pin >= 0) {
        click_pin_idx = pin;
        clickChipPinView();
        return;
    }
    left_click = true;
    start_pos = event->localPos();
    setCursor(Qt::SizeAllCursor);
}

// A release that did not end a drag is ignored.
void PaintPintoutView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !left_click)
        return;
    left_click = false;
    setCursor(Qt::ArrowCursor);
}

// A purely horizontal wheel turn has a y delta of zero and is ignored.
void PaintPintoutView::wheelEvent(QWheelEvent* event) {
    const int dy = event->angleDelta().y();
    if (dy != 0)
        setScale(dy > 0);
}

// Leaving the widget clears the hover box.
void PaintPintoutView::leaveEvent(QEvent*) {
    setHoverPin(-1, QPointF());
}
