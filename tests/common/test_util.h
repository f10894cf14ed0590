#pragma once
#include <QString>

// Path of a file in the source tree (fixtures, the built-in resources).
QString sourcePath(const QString& relative);
