#pragma once
#include <QString>
#include <QStringList>

// Runs a command-line tool to its end (at most 60 s); true on exit code 0.
bool runTool(const QString& program, const QStringList& args, QString* out, QString* err = nullptr);
