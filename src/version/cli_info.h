#pragma once
#include <QString>

// What every command-line program of the package answers the same way: the
// version line, and the one-line hint after a usage error.
namespace CliInfo {

// "PROGRAM 0.0.017", the tool's own version text after the program's name.
QString versionLine(const char* program);
// Prints the version line on standard output; returns exit code 0.
int printVersion(const char* program);
// "PROGRAM: WHY (see PROGRAM --help)" as one line on standard error;
// returns the usage exit code 2.
int usageError(const char* program, const QString& why);
// A per-user default folder as help texts and manual pages show it: the
// user id at its end written as "$(id -u)", the same for every reader.
QString perUserPath(const QString& path);
// True when one of the arguments after the program name is exactly option.
bool hasOption(int argc, char** argv, const char* option);

} // namespace CliInfo
