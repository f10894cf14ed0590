#pragma once
#include <QByteArray>
#include <QString>

// Path of a file in the source tree (fixtures, the built-in resources).
QString sourcePath(const QString& relative);

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes the file whole, creating its folder; false on any failure.
bool writeFile(const QString& path, const QByteArray& data);

// Scratch stand-ins for targets that are not regular files, made in a
// temporary folder (never real device nodes): kind "fifo" (a named pipe),
// "socket" (a bound unix socket), "folder", or "file" holding data.
bool makeNode(const QString& path, const QString& kind, const QByteArray& data = QByteArray());
// What stands at path, links not followed: "file", "fifo", "socket",
// "folder", "link", "other" or "none".
QString nodeKind(const QString& path);
