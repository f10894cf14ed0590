#pragma once
#include <QString>

// The tool's own command line: --help and --version, nothing else of the
// start-up changes. Qt's platform options (-platform, -style, ...) pass
// through to QApplication untouched.
struct CommandLineResult {
    enum class Action { Run, Exit };
    Action action = Action::Run;
    int exit_code = 0;
    QString out; // for standard output
    QString err; // for standard error
};

// Parses argv before any QApplication exists (it makes a QCoreApplication
// of its own only when it must print help).
CommandLineResult parseToolCommandLine(int argc, char* argv[]);
