/*
 * Builds HTML and Qt style-sheet text for labels, logs and widgets. Rgb::name turns a colour into
 * the "#rrggbb" form that the HTML helpers insert as a font colour, for example Rgb{255, 0, 16}
 * gives "#ff0010". The two constant style sheets are fixed strings. scroll_bar_content gives
 * 10-pixel scroll bars whose arrow buttons and page areas have zero size. tab_widget_content gives
 * rounded tabs that turn light blue when selected or hovered.
 */
#include "res/font.h"

QString Rgb::name() const {
    // Each channel is masked to its low 8 bits before formatting, so values outside 0..255 wrap:
    // 300 becomes 44 ("2c") and -1 becomes 255 ("ff").
    return QStringLiteral("#%1%2%3")
        .arg(r & 0xff, 2, 16, QLatin1Char('0'))
        .arg(g & 0xff, 2, 16, QLatin1Char('0'))
        .arg(b & 0xff, 2, 16, QLatin1Char('0'));
}

QString Font::formatColor(const QString& text, Rgb color) {
    return QStringLiteral("<font color=%1>%2</font>").arg(color.name(), text);
}

QString Font::formatHtml(const QString& text, int size, Rgb color, bool bold) {
    // The size is written as the old HTML font size attribute, not in pixels or points.
    QString html = QStringLiteral("<font color=%1 size=%2>%3</font>").arg(color.name()).arg(size).arg(text);
    // Bold wraps the whole font element from outside, so the colour and size still apply inside
    // the <b> element.
    return bold ? QStringLiteral("<b>") + html + QStringLiteral("</b>") : html;
}

QString Font::getTxtColorStr(const QString& color) {
    return QStringLiteral("color: ") + color + QStringLiteral(";");
}

const QString Font::scroll_bar_content = QStringLiteral(
    "QScrollBar:vertical{background:transparent;width:10px;margin:0px 0px 0px 0px;"
    "padding-top:0px;padding-bottom:0px;}\n"
    "QScrollBar:horizontal{background:transparent;height:10px;margin:0px 0px 0px 0px;"
    "padding-left:0px;padding-right:0px;}\n"
    "QScrollBar:vertical:hover,QScrollBar:horizontal:hover{background:rgba(0, 191, 255, 30);"
    "border-radius:5px;}\n"
    "QScrollBar::handle:vertical{background:rgba(0, 191, 255, "
    "100);width:10px;border-radius:5px;border:none;}\n"
    "QScrollBar::handle:horizontal{background:rgba(0, 191, 255, 100);height:10px;border-radius:5px;"
    "border:none;}\n"
    "QScrollBar::handle:vertical:hover,QScrollBar::handle:horizontal:hover{background:rgba(0, 191, 255, "
    "100);}\n"
    "QScrollBar::add-page:vertical{width:0px;background:transparent;}\n"
    "QScrollBar::add-page:horizontal{height:0px;background:transparent;}\n"
    "QScrollBar::sub-page:vertical{width:0px;background:transparent;}\n"
    "QScrollBar::sub-page:horizontal{height:0px;background:transparent;}\n"
    "QScrollBar::sub-line:vertical{height:0px;width:0px;background:transparent;subcontrol-position:top;}\n"
    "QScrollBar::sub-line:horizontal{height:0px;width:0px;background:transparent;subcontrol-position:left;}\n"
    "QScrollBar::add-line:vertical{height:0px;width:0px;background:transparent;subcontrol-position:bottom;}\n"
    "QScrollBar::add-line:horizontal{height:0px;width:0px;background:transparent;subcontrol-position:right;}"
    "\n");

const QString Font::tab_widget_content = QStringLiteral(
    "QTabBar::tab{border-top-left-radius:4px;border-top-right-radius:4px;padding:4px 16px 4px 16px;}\n"
    "QTabBar::tab:!selected{background-color:rgb(255, 255, 255);color:rgb(0, 0, 0);}\n"
    "QTabBar::tab:selected{background-color:rgb(120,200,255);color:rgb(0, 0, 0);}\n"
    "QTabBar::tab:hover{background-color:rgb(120,200,255);color:rgb(255, 255, 0);}\n"
    "QTabWidget::pane{border:none;}\n");
