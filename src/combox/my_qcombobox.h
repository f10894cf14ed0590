#pragma once
#include <QComboBox>
#include <QFontMetrics>

class QLayout;

// Puts `replacement` where `tmpl` sits in `layout` (same grid cell, or same
// position in a box layout), then takes `tmpl` out of the layout and
// detaches it (hidden, parent cleared, deleted later). False when the
// layout is of another kind or does not hold tmpl.
bool replaceWidgetInLayout(QWidget* tmpl, QWidget* replacement, QLayout* layout);
// Copies the designer settings of a template combo box onto `box` and
// returns the font to use (the template's font, pixel size = its line height).
QFont adoptComboTemplate(QComboBox* box, const QComboBox* tmpl);
// Width fitting every entry: widest "text  " plus 20 pixels.
int comboFitWidth(const QComboBox* box, const QFontMetrics& metrics);
// Opens the box's list with the box at least `fit` pixels wide for as long as
// the list shows, then lets the layout size it again.
void showPopupWidened(QComboBox* box, int fit);

// A combo box that says when its list is about to open (so the owner can
// refresh it) and widens itself to the longest entry while the list shows.
class MyQComboBox : public QComboBox {
    Q_OBJECT
public:
    // With a template: takes its place in `layout` (grid, vertical or
    // horizontal only) and its designer settings.
    explicit MyQComboBox(QWidget* parent = nullptr, QComboBox* tmpl = nullptr, QLayout* layout = nullptr);

    void showPopup() override;
    int calcDropDownFitWidth() const;

signals:
    void clicked();

private:
    QFontMetrics metrics;
};
