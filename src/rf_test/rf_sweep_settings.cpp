/*
 * Reads and writes the Sweep page's settings as a small text file of KEY=value lines. load checks
 * the file and passes its bytes to parse, which starts from default settings and overwrites only
 * the fields whose keys it knows and whose values are valid. toText writes every field back in a
 * fixed order, and save stores that text through safe_write. A missing, oversized or unreadable
 * file gives the defaults.
 */
#include "rf_test/rf_sweep_settings.h"

#include "fun/safe_write.h"

#include <QFile>
#include <QFileInfo>

namespace {
// A file larger than 64 KiB is not read at all, and the defaults are used.
constexpr qint64 kFileLimit = 64 * 1024;

// Sets *out only when value is a whole number within [min, max]. Otherwise the field keeps its
// default; for example, SWEEP_PACKETS=70000 is ignored.
void readInt(const QString& value, int min, int max, int* out) {
    bool ok = false;
    const int v = value.toInt(&ok);
    if (ok && v >= min && v <= max)
        *out = v;
}
} // namespace

QString RfSweepSettings::fileName() {
    return QStringLiteral("RF_Test_Sweep.ini");
}

RfSweepSettings RfSweepSettings::load(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kFileLimit)
        return RfSweepSettings();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return RfSweepSettings();
    return parse(file.readAll());
}

RfSweepSettings RfSweepSettings::parse(const QByteArray& text) {
    RfSweepSettings s;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // Skips lines that have no '=' or that start with it (an empty key). The value keeps
        // everything after the first '='.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        // Unknown keys are ignored. When a key is repeated, the last valid value wins.
        if (key == QLatin1String("SWEEP_TX_LINK"))
            s.tx_link = value;
        else if (key == QLatin1String("SWEEP_TX_BAUD"))
            readInt(value, 1, 1000000, &s.tx_baud);
        else if (key == QLatin1String("SWEEP_RX_LINK"))
            s.rx_link = value;
        else if (key == QLatin1String("SWEEP_RX_BAUD"))
            readInt(value, 1, 1000000, &s.rx_baud);
        else if (key == QLatin1String("SWEEP_CHANNELS"))
            s.channels = value;
        else if (key == QLatin1String("SWEEP_PHYS"))
            readInt(value, 0, 15, &s.phys);
        else if (key == QLatin1String("SWEEP_PACKETS"))
            readInt(value, 1, 65535, &s.packets);
        else if (key == QLatin1String("SWEEP_LENGTH"))
            readInt(value, 0, 255, &s.length);
        else if (key == QLatin1String("SWEEP_PAYLOAD"))
            readInt(value, 0, 7, &s.payload);
        else if (key == QLatin1String("SWEEP_POWER"))
            readInt(value, -45, 7, &s.power);
        else if (key == QLatin1String("SWEEP_PER_LIMIT"))
            s.per_limit = value;
        else if (key == QLatin1String("SWEEP_CHART_PHY"))
            readInt(value, 0, 3, &s.chart_phy);
    }
    return s;
}

// Writes every field, one per line, under the same keys that parse reads.
QByteArray RfSweepSettings::toText() const {
    QString t;
    auto line = [&t](const char* key, const QString& value) {
        t += QLatin1String(key) + QLatin1Char('=') + value + QLatin1Char('\n');
    };
    line("SWEEP_TX_LINK", tx_link);
    line("SWEEP_TX_BAUD", QString::number(tx_baud));
    line("SWEEP_RX_LINK", rx_link);
    line("SWEEP_RX_BAUD", QString::number(rx_baud));
    line("SWEEP_CHANNELS", channels);
    line("SWEEP_PHYS", QString::number(phys));
    line("SWEEP_PACKETS", QString::number(packets));
    line("SWEEP_LENGTH", QString::number(length));
    line("SWEEP_PAYLOAD", QString::number(payload));
    line("SWEEP_POWER", QString::number(power));
    line("SWEEP_PER_LIMIT", per_limit);
    line("SWEEP_CHART_PHY", QString::number(chart_phy));
    return t.toUtf8();
}

bool RfSweepSettings::save(const QString& path) const {
    return safe_write::writeFile(path, toText());
}
