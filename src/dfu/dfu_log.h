#pragma once
#include "res/font.h"

#include <QString>

// HTML pieces of the download log. A message is one or more lines joined by
// DfuLog::BR; each heading carries its number, each result line a prefix
// whose depth shows its level under the heading.
namespace DfuLog {

inline const Rgb BLUE{0, 0, 255};
inline const Rgb GREEN{0, 200, 0};
inline const Rgb RED{200, 0, 0};
inline const Rgb ORANGE{255, 100, 0};
inline const Rgb GREY{100, 100, 100};
inline const Rgb BLACK{0, 0, 0};
inline const QString BR = QStringLiteral("<br>");

// "n." in blue and the text in the step colour, both bold at size 4.
QString heading(int number, const QString& text, Rgb color);
// ": => " (level 2), ": = => " (level 3), ... in orange, then the text.
QString resultPrefix(int level = 2);
QString result(const QString& text, Rgb color, int level = 2);
// " (1.234s)" in grey.
QString elapsed(double seconds);
// The text of a view string in the current language (empty before start-up).
QString str(int id);

} // namespace DfuLog
