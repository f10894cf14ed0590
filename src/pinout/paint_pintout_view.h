#pragma once
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>

#include "pinout/pinout_paint.h"

class QMenu;

// The chip drawing widget of the pinout tab: zoom, pan, quarter turns, fit,
// a description box for the pin under the pointer and a pin menu on click.
// The widget never changes the selection itself: a picked function goes to
// pin_fun_menu_callback, and the new selection comes back from the panel.
class PaintPintoutView : public QWidget {
    Q_OBJECT
public:
    explicit PaintPintoutView(QWidget* parent = nullptr);

    // The chip and its selection; a new chip recomputes the geometry only.
    void setChip(const ChipPaintInput& input);
    void setSelection(const QList<PinSel>& sel);
    const ChipPaintInput& input() const { return chip; }

    void calcChipView();
    void setScale(bool up);
    void setSuitScole();
    void setRotate(bool add);
    void setNoScaleView();
    QPixmap getPinoutPaintPic();
    bool saveFaceToFile(const QString& path);
    void clickChipPinView();
    void funMenuTrigger(const QString& fun);

    double scale() const { return view.scale; }
    QPointF scalePos() const { return view.scale_pos; }
    int rotate() const { return view.rotate; }
    int moveOnPin() const { return move_on_pin_idx; }
    const ChipGeometry& geometry() const { return geo; }
    // Repaints so far; a pointer move over the same pin adds none.
    int paintCount() const { return paint_count; }

    std::function<void(int, const QString&)> pin_fun_menu_callback;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHoverPin(int pin, const QPointF& at);
    // The picture at natural size (the view is reset to it first).
    QImage pinoutPaintImage();

    ChipPaintInput chip;
    ChipPaintFonts fonts;
    ChipGeometry geo;
    ViewState view;
    QPointF point; // accumulated drag distance
    int move_on_pin_idx = -1;
    QPointF move_on_pin_point;
    int click_pin_idx = -1;
    bool left_click = false;
    QPointF start_pos;
    QSize last_size;
    QImage logo;
    int paint_count = 0;
};
