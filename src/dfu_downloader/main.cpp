// LMQ472xDfu: the standalone downloader. The tool's export appends a download
// package (title, image, settings) to a copy of this program; run, it reads
// the package from the end of its own file. Without options: a window for one
// board at a time; --headless, --list and --dry-run run without a window
// (see --help). The command line is read before any application object, so
// help, version and refusals need no display.
#include "dfu_downloader/dfu_downloader.h"
#include "dfu_downloader/dfu_downloader_cli.h"
#include "dfu_downloader/dfu_downloader_window.h"
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "serial_port/hid_bridge.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const DfuCliParse parsed = DfuCli::parse(args);
    if (!parsed.ok) {
        std::fprintf(stderr, "LMQ472xDfu: %s\nTry 'LMQ472xDfu --help'.\n", qPrintable(parsed.error));
        return DfuCli::EXIT_USAGE;
    }
    const DfuCliOptions& o = parsed.options;
    if (o.help || o.version) {
        std::fputs(qPrintable(o.help ? DfuCli::usageText() : DfuCli::versionText()), stdout);
        return DfuCli::EXIT_OK;
    }
    if (!o.hid_dir.isEmpty())
        HidBridge::setDir(o.hid_dir);
    if (o.console()) {
        QCoreApplication app(argc, argv);
        gol.initCore(&app);
        const int code = DfuCli::runConsole(o, QCoreApplication::applicationFilePath());
        gol.reset();
        return code;
    }
    QApplication app(argc, argv);
    gol.initCore(&app);
    const DfuDownloaderPackage package = loadDownloaderPackage(QCoreApplication::applicationFilePath());
    gol.language->setModel(package.ok && package.contents.settings.language == 1 ? LGM_EN : LGM_CN);
    int code = 0;
    {
        DfuDownloaderWindow window(package);
        window.show();
        code = app.exec();
    }
    gol.reset();
    return code;
}
