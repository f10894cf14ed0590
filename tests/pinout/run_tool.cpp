/*
 * Runs a tool and waits for it; a timeout kills the process and writes the reason to err (or to a
 * local string when err is null), and otherwise out and err get the tool's output.
 */
#include "run_tool.h"

#include <QProcess>

bool runTool(const QString& program, const QStringList& args, QString* out, QString* err) {
    QProcess p;
    p.start(program, args);
    QString dummy;
    // With err null, the error text is still written, but to the local string, so callers may
    // leave err out.
    if (!err)
        err = &dummy;
    if (!p.waitForFinished(60000)) {
        *err = program + QStringLiteral(" did not finish: ") + p.errorString();
        p.kill();
        p.waitForFinished();
        return false;
    }
    *out = QString::fromUtf8(p.readAllStandardOutput());
    *err = QString::fromUtf8(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
