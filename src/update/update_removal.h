#pragma once
#include <QString>

// Removal of the old copy once the old process has ended, by a small shell
// script that outlives the tool.
namespace update_removal {

// The script's text. The process id and the target reach it only as
// arguments, so no name can change what it runs.
QString scriptText();
// Writes the script to a private temporary file and starts it detached
// with the process id, the target and "dir" or "file". It waits up to 20 s
// for that process to end, removes the target, then itself. False when it
// could not be started.
bool startRemoval(qint64 pid, const QString& target, bool is_dir);

// Whether a folder may be removed as the old installation: it holds the
// installation marker and is neither the new version's folder (nor inside
// it), the working folder, the home folder nor a root. reason gets why not.
bool mayRemoveDir(const QString& dir, const QString& new_program, QString* reason);

} // namespace update_removal
