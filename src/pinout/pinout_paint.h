#pragma once
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QStaticText>
#include <QString>
#include <QVector>

#include "pinout/pinout_geometry.h"
#include "res/pinout_lib_ctrl.h"

class QPainter;

// Pin background colours of the chip drawing.
enum PinBkColor {
    DEF_BK_COLOR = 0,     // port pin without a function
    SEL_BK_COLOR = 1,     // port pin with a function
    MOVE_ON_BK_COLOR = 2, // pin under the pointer
    POW_BK_COLOR = 3,
    OSC_BK_COLOR = 4,
    RESET_BK_COLOR = 5,
    ANT_BK_COLOR = 6,
    NOP_BK_COLOR = 7,
};

// What one drawing of a chip shows.
struct ChipPaintInput {
    QString chip_name = QStringLiteral("LMQ4720");
    QString chip_type = QStringLiteral("QFN 32-PIN");
    QList<int> pin_view{8, 8, 8, 8};
    QList<QList<PinFun>> pins_fun;
    QList<PinSel> pin_sel;
};

// How it is shown: the view transform, the pin under the pointer (with the
// pointer position its description box hangs from) and the language of the
// descriptions.
struct ChipPaintView {
    ViewState view;
    int hover_pin = -1;
    QPointF hover_point;
    bool chinese = false;
};

// Fonts of the drawing and the measures the geometry takes from them.
struct ChipPaintFonts {
    QFont plain; // Times New Roman, 14 px
    QFont bold;  // the same, bold
    QFont type;  // Times New Roman, 16 px: chip name and package
    PaintMetrics metrics;
    // Per pin, measured once per chip: the pin name shortened to its
    // rectangle, and the bold width of each function name.
    QStringList pin_names;
    QList<QList<double>> fun_widths;
    // The same texts as static texts, laid out at their first paint and
    // only placed afterwards: pin names, every function name of every pin,
    // and the pin numbers with their plain widths. Each keeps its layout for
    // the font and transform it was last drawn with: a new zoom or rotation
    // lays it out once more. Baselines sit the font's ascent below the top.
    QVector<QStaticText> pin_name_texts;
    QVector<QVector<QStaticText>> fun_texts;
    QVector<QStaticText> number_texts;
    QVector<double> number_widths;
    double plain_ascent = 0;
    double bold_ascent = 0;
    static ChipPaintFonts make(const QList<QList<PinFun>>& pins_fun);
};

namespace ChipPaint {

constexpr int DEF_FONT_SIZE = 14;
constexpr int TYP_FONT_SIZE = 16;

QColor bkColor(int id);
// Colour id of a pin from its selection pair (hover not included).
int pinColorId(const PinSel& sel);
// The two lines of a pin's description box (the second may be empty).
QStringList pinDescLines(const ChipPaintInput& in, int pin, bool chinese);

// Paints the chip onto any painter whose device is `size` pixels: body,
// marks, names, pin numbers and pins through the view transform, then the
// description box of the hovered pin. Paints nothing while the input has no
// pins or the geometry no room (k = 0).
void paintChip(QPainter& p, const QSize& size, const ChipPaintInput& in, const ChipPaintFonts& fonts,
               const ChipGeometry& geo, const ChipPaintView& view, const QImage& logo);

// The chip at natural size (k = 1, no zoom or offset) at rotation r, as
// a picture of the paint size (sides swapped at quarter turns) on a white
// ground.
QImage renderChipPicture(const ChipPaintInput& in, int rotate, const QImage& logo);

} // namespace ChipPaint
