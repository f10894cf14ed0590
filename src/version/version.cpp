/*
 * Formats a packed version number as dotted text and builds names from it.
 */
#include "version/version.h"

QString Version::calcVersionStr(qint64 v) const {
    if (v == -1)
        v = version;
    // For 17000: a = 0, b = 0, c = 17 padded to "017", and d = 0 is left out, giving "0.0.017".
    const qint64 a = (v / 10000000) % 10;
    const qint64 b = (v / 1000000) % 10;
    const qint64 c = (v / 1000) % 1000;
    const qint64 d = v % 1000;
    QString text = QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(c, 3, 10, QLatin1Char('0'));
    if (d != 0)
        text += QStringLiteral(".%1").arg(d, 3, 10, QLatin1Char('0'));
    return text;
}

QString Version::getName(qint64 v, const QString& suffix) const {
    return name + QStringLiteral("_V") + calcVersionStr(v) + suffix;
}
