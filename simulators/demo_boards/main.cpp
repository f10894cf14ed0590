// lmq-demo-boards: every simulated board of the no-hardware demo at once.
#include "demo_boards/demo_boards.h"
#include "version/cli_info.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace {
void usage(FILE* to) {
    std::fprintf(to, "Usage: lmq-demo-boards [--no-hid] [--dir DIR] [--hid-dir DIR]\n"
                     "\n"
                     "Starts the simulated RF test board (virtual serial port and USB HID),\n"
                     "the RSSI viewer board (virtual serial port) and the DFU device (USB HID),\n"
                     "and stops them all on Ctrl+C, SIGTERM or SIGHUP.\n"
                     "\n"
                     "Options:\n"
                     "  --no-hid       only the boards on virtual serial ports\n"
                     "  --dir DIR      folder of the virtual serial ports\n"
                     "  --hid-dir DIR  folder of the virtual HID devices\n"
                     "  -h, --help     this help\n"
                     "  --version      the version\n");
}
} // namespace

// Options are read left to right, so a later --dir or --hid-dir replaces an earlier one, and
// --help or --version returns at once even when later arguments are wrong.
int main(int argc, char** argv) {
    DemoOptions options;
    for (int i = 1; i < argc; ++i) {
        // A value option given as the last argument fails has_value and falls through to the usage
        // error, like an unknown option.
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--no-hid")) {
            options.hid = false;
        } else if (!std::strcmp(argv[i], "--dir") && has_value) {
            options.serial_dir = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(argv[i], "--hid-dir") && has_value) {
            options.hid_dir = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage(stdout);
            return 0;
        } else if (!std::strcmp(argv[i], "--version")) {
            return CliInfo::printVersion("lmq-demo-boards");
        } else {
            return CliInfo::usageError("lmq-demo-boards",
                                       QStringLiteral("unknown option or missing value \"%1\"")
                                           .arg(QString::fromLocal8Bit(argv[i])));
        }
    }
    // The simulators are looked for beside this program first.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // /proc/self/exe resolves to this program's own file, so the simulators are looked for in its
    // folder whatever the current folder or the name it was started by.
    return runDemoBoards(options, QFileInfo(self).path());
}
