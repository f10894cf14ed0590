/*
 * Builds the update settings from built-in defaults and an optional key=value file beside the
 * resources. load reads that file with a size cap and passes it to parse, and the getters derive
 * the query address and the raw key bytes. A missing or unreadable file leaves every default in
 * place.
 */
#include "update/update_settings.h"

#include "fun/fun.h"

#include <QDir>
#include <QFileInfo>

QString UpdateSettings::versionQueryUrl() const {
    QString base = server.trimmed();
    // Trailing slashes are removed so that "srv/" and "srv" give the same query path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/software/version.php?api=1&name=LMQ4720ToolBox&ini=1");
}

QByteArray UpdateSettings::publicKeyBytes() const {
    const QByteArray::FromBase64Result r = QByteArray::fromBase64Encoding(
        public_key.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Decoding is strict: any invalid character, or a length other than 32 bytes, yields empty,
    // which hasKey reads as no key.
    if (!r || r.decoded.size() != 32)
        return QByteArray();
    return r.decoded;
}

QString UpdateSettings::builtinPublicKey() {
    return QStringLiteral(LMQ_UPDATE_PUBLIC_KEY);
}

QString UpdateSettings::fileName() {
    return QStringLiteral("LMQ472xToolBox_update.ini");
}

UpdateSettings UpdateSettings::load() {
    const QString path = Fun::getRealPath(fileName());
    const FileReadResult file = Fun::readRegularFile(path, kSettingsFileLimit);
    if (!file.ok)
        return UpdateSettings();
    return parse(file.data, QFileInfo(path).absolutePath());
}

UpdateSettings UpdateSettings::parse(const QByteArray& text, const QString& base_dir) {
    UpdateSettings s;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // Only a "#" at the start of a trimmed line marks a comment, and a line with no "=" or
        // with "=" first is skipped. A later duplicate key overwrites an earlier one.
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("UPDATE_SERVER")) {
            s.server = value;
        } else if (key == QLatin1String("UPDATE_PUBLIC_KEY")) {
            s.public_key = value;
        } else if (key == QLatin1String("UPDATE_CA_FILE")) {
            s.ca_file = value.isEmpty() ? QString() : QDir(base_dir).absoluteFilePath(value);
        } else if (key == QLatin1String("UPDATE_MAX_DOWNLOAD")) {
            bool ok = false;
            const qint64 v = value.toLongLong(&ok);
            // "0", negative values and non-numbers keep the previous value.
            if (ok && v > 0)
                s.max_download = v;
        }
    }
    return s;
}
