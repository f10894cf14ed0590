#pragma once
#include "fun/safe_write.h"

#include <QString>
#include <QStringList>
#include <memory>

// A CSV file written row by row into a temporary file beside the target and
// renamed over it by finish(), so that a run that ends early (Ctrl+C, a lost
// board) leaves the rows finished so far and never half a row. A target
// that is not a regular file (a pipe, a device) is refused at open. Without
// a path every call does nothing.
class RfCliCsv {
public:
    bool open(const QString& path, const QStringList& header, QString* error);
    void addRow(const QStringList& cells);
    // Renames the file into place; true when there was nothing to write.
    bool finish(QString* error = nullptr);
    bool isOpen() const { return file != nullptr; }

    // One CSV line: cells quoted only when they need it, ended by a line feed.
    static QByteArray line(const QStringList& cells);

private:
    std::unique_ptr<SafeSaveFile> file;
    bool write_failed = false;
};
