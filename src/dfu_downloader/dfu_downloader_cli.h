#pragma once
#include <QString>
#include <QStringList>

// The downloader's command line. Parsed before any application object
// exists, so that --help, --version and every refusal work without a display.
struct DfuCliOptions {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool list = false;
    bool dry_run = false;
    QStringList serials;
    QStringList locations;
    int expect = -1;
    QString json; // file, or "-" for standard output
    QString hid_dir;

    // No window: a production run, a listing or a dry run.
    bool console() const { return headless || list || dry_run; }
};

struct DfuCliParse {
    bool ok = false;
    QString error; // without the program name
    DfuCliOptions options;
};

namespace DfuCli {

enum Exit : int { EXIT_OK = 0, EXIT_USAGE = 2 };

DfuCliParse parse(const QStringList& args); // without the program name
QString usageText();
QString versionText(); // "LMQ472xDfu 0.0.017\n"
// The console run: loads the package from exe_path, then lists, checks or
// flashes; returns the exit code. Needs a QCoreApplication.
int runConsole(const DfuCliOptions& options, const QString& exe_path);

} // namespace DfuCli
