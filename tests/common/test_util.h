#pragma once
#include <QByteArray>
#include <QString>

// Path of a file in the source tree (fixtures, the built-in resources).
QString sourcePath(const QString& relative);

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes the file whole, creating its folder; false on any failure.
bool writeFile(const QString& path, const QByteArray& data);
