#pragma once
#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QVector>

// Every file the tool and its programs write goes through here. A write
// lands on the final target of the path (links followed, as an editor
// does), through a temporary file in that folder renamed over the target
// when complete, so a failed write leaves whatever was there. A final
// target that exists and is not a regular file (a device, a named pipe, a
// socket, a folder) is never replaced: the write is refused with a reason.
namespace safe_write {

// Where a write to a path would land.
struct Target {
    bool ok = false;
    QString path;  // the final target, absolute (also when refused for its kind)
    QString error; // why the write is refused
};

// Follows links (also dangling ones: the write creates their target) to
// the final target; refuses a link loop or a final target that exists
// and is not a regular file.
Target resolve(const QString& path);

// Whether two paths name the same file: the same final target, or two
// names (hard links) of one file.
bool sameFile(const QString& a, const QString& b);
// Whether the final target of path lies inside the folder (at any depth).
bool isInside(const QString& path, const QString& folder);

// Writes the bytes in one piece; false with the reason otherwise.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// One file of a set written together.
struct Output {
    QString path;
    QByteArray bytes;
};

// Writes every output to its temporary file and renames them into place
// only when all were written: a refused or failed one leaves every target
// as it was. Two outputs on the same final target are refused. On failure
// `failed_path` names the output at fault.
bool writeAll(const QVector<Output>& outputs, QString* error = nullptr, QString* failed_path = nullptr);

// Renames a finished file over `to`, under the same rules (the final
// target of `to` is what is replaced).
bool renameInto(const QString& from, const QString& to, QString* error = nullptr);

} // namespace safe_write

// QSaveFile that checks the final target first: open() refuses a target
// that is not a regular file (errorString() says why) and writes to the
// resolved final target otherwise. commit() checks the target again, so a
// pipe put in place while the file was being written is not replaced
// either. No direct-write fallback.
class SafeSaveFile : public QSaveFile {
public:
    explicit SafeSaveFile(const QString& path, QObject* parent = nullptr);
    bool open(OpenMode mode) override;
    // Checks the target once more, then commits (or cancels and fails).
    bool commit();

private:
    QString requested;
};
