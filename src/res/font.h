#pragma once
#include <QString>

// A colour as red, green, blue; name() is "#" and six lower-case hex digits.
struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    QString name() const;
};

// HTML and style-sheet fragments for log lines, status texts and buttons.
// Texts are inserted as they are; callers pass HTML entities themselves.
class Font {
public:
    static QString formatColor(const QString& text, Rgb color = {});
    static QString formatHtml(const QString& text, int size = 3, Rgb color = {}, bool bold = false);
    static QString getTxtColorStr(const QString& color = QStringLiteral("rgb(0,0,0)"));

    static const QString scroll_bar_content;
    static const QString tab_widget_content;
};
