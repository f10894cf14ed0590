/*
 * Writes CSV rows through a SafeSaveFile: open writes the header, each addRow writes and flushes
 * one line, and finish commits only when no write failed. A failed open resets the file, so later
 * addRow calls do nothing and finish returns true.
 */
#include "rf_cli/rf_cli_csv.h"

bool RfCliCsv::open(const QString& path, const QStringList& header, QString* error) {
    file = std::make_unique<SafeSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        *error = file->errorString();
        file.reset();
        return false;
    }
    addRow(header);
    return true;
}

void RfCliCsv::addRow(const QStringList& cells) {
    if (!file)
        return;
    const QByteArray bytes = line(cells);
    if (file->write(bytes) != bytes.size() || !file->flush())
        write_failed = true;
}

bool RfCliCsv::finish(QString* error) {
    if (!file)
        return true;
    const bool ok = !write_failed && file->commit();
    if (!ok && error)
        *error = file->errorString();
    file.reset();
    return ok;
}

QByteArray RfCliCsv::line(const QStringList& cells) {
    QStringList quoted;
    for (QString cell : cells) {
        if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) ||
            cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
            // Quotes are doubled before the cell is wrapped: a"b,c becomes "a""b,c" in the output.
            cell.replace(QLatin1String("\""), QLatin1String("\"\""));
            cell = QLatin1Char('"') + cell + QLatin1Char('"');
        }
        quoted << cell;
    }
    return quoted.join(QLatin1Char(',')).toUtf8() + "\n";
}
