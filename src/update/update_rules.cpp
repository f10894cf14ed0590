/*
 * Pure helpers with no state: they turn the server's text reply into a version and an address,
 * decide which URLs and redirects a request may use, derive a local file name from a download
 * address and compute progress figures. parseReply relies on lineValue and parseVersionNumber, and
 * the other helpers stand alone.
 */
#include "update/update_rules.h"

#include <QHostAddress>
#include <QStringList>

namespace update_rules {

bool parseVersionNumber(const QString& text, qint64* value) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    // Only ASCII digits pass, so a sign, an inner blank or a "0x" prefix is refused before
    // conversion; "-1" and "1 2" both fail here.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok, 10);
    // Digits alone can still overflow: a 20-digit number makes toLongLong fail, and the output is
    // left untouched.
    if (!ok)
        return false;
    *value = v;
    return true;
}

namespace {
// The value after the first "=", or nothing when the line has no "=" after
// its first character.
bool lineValue(const QString& line, QString* value) {
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *value = line.mid(eq + 1).trimmed();
    return true;
}
} // namespace

ServerVersion parseReply(const QByteArray& body) {
    ServerVersion result;
    result.reached = true;
    bool have_version = false;
    bool have_url = false;
    // Only the first kReplyLimit bytes are read. For "version=42\nfileurl=a.zip" the first line
    // sets version 42, the second sets the url, and the loop then stops.
    const QList<QByteArray> lines = body.left(kReplyLimit).split('\n');
    for (const QByteArray& raw : lines) {
        if (have_version && have_url)
            break;
        // With its length: the QByteArray form would stop at a NUL byte.
        const QString line = QString::fromUtf8(raw.constData(), raw.size());
        QString value;
        if (!have_version && line.contains(QLatin1String("version"))) {
            qint64 v = -1;
            if (lineValue(line, &value) && parseVersionNumber(value, &v)) {
                result.version = v;
                have_version = true;
            }
            continue;
        }
        if (!have_url && line.contains(QLatin1String("fileurl")) && lineValue(line, &value)) {
            result.url = value;
            have_url = true;
        }
    }
    return result;
}

bool isAllowedUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress addr(host);
    return !addr.isNull() && addr.isLoopback();
}

bool isAllowedRedirect(const QUrl& from, const QUrl& to) {
    if (!isAllowedUrl(to))
        return false;
    // Going from http to https is allowed; leaving https is not, even when the target is this
    // machine.
    return !(from.scheme().toLower() == QLatin1String("https") &&
             to.scheme().toLower() != QLatin1String("https"));
}

QString downloadFileName(const QString& address, const QStringList& protected_names) {
    const QUrl url(address);
    const QString path = url.path(QUrl::FullyDecoded);
    // Everything after the last "/" is taken, so a path ending in "/" yields an empty name, and
    // "/dir/a%20b.zip" gives "a b.zip".
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\') || c == QLatin1Char('/'))
            return QString();
    // A name that differs from a protected one only in case is refused too.
    for (const QString& p : protected_names)
        if (!p.isEmpty() && name.compare(p, Qt::CaseInsensitive) == 0)
            return QString();
    return name;
}

int progressPercent(qint64 maximum, qint64 current) {
    // An unknown or zero size shows 0 instead of dividing by zero.
    if (maximum <= 0 || current < 0)
        return 0;
    if (current >= maximum)
        return 100;
    // In 128 bits current * 100 always fits; dividing first would round the
    // divisor down and the percentage up near the 64-bit end.
    return static_cast<int>(static_cast<__int128>(current) * 100 / maximum);
}

QString progressText(qint64 total, qint64 so_far, const QString& have_downloaded) {
    // Binary megabytes: total 1048576 and so_far 524288 with "have" give "1.000 MB have:0.500 MB
    // ".
    const double mb = 1048576.0;
    return QString::asprintf("%.3f MB ", total / mb) + have_downloaded + QLatin1Char(':') +
           QString::asprintf("%.3f MB ", so_far / mb);
}

} // namespace update_rules
