/*
 * Builds the HTML pieces of the download log with Font's formatting helpers, and fetches view
 * strings from the global language object.
 */
#include "dfu/dfu_log.h"

#include "gol.h"
#include "language/languge.h"

namespace DfuLog {

QString heading(int number, const QString& text, Rgb color) {
    return Font::formatHtml(QString::number(number) + QLatin1Char('.'), 4, BLUE, true) +
           Font::formatHtml(text, 4, color, true);
}

QString resultPrefix(int level) {
    QString prefix = QStringLiteral(": ");
    // Level 2 or less adds nothing; each level above adds "= ". So level 4 gives ": = = => ", with
    // ">" written as "&gt;" because the output is HTML.
    for (int i = 2; i < level; ++i)
        prefix += QStringLiteral("= ");
    return Font::formatColor(prefix + QStringLiteral("=&gt; "), ORANGE);
}

QString result(const QString& text, Rgb color, int level) {
    return resultPrefix(level) + Font::formatColor(text, color);
}

QString elapsed(double seconds) {
    return Font::formatColor(QString::asprintf(" (%.3fs)", seconds), GREY);
}

QString str(int id) {
    return gol.language ? gol.language->getStr(id) : QString();
}

} // namespace DfuLog
