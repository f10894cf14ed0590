// LMQ472xDfu: the standalone downloader. The tool's export appends a download
// package (title, image, settings) to a copy of this program; run, it reads
// the package from the end of its own file.
//   LMQ472xDfu                      window: one board at a time
//   LMQ472xDfu --headless           production: every matching board at once,
//                                   one result line each; exit code 0 only
//                                   when every board runs the new version
//   --virtual-hid-dir DIR           folder of simulated boards (default per user)
#include "dfu_downloader/dfu_downloader.h"
#include "dfu_downloader/dfu_downloader_window.h"
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "serial_port/hid_bridge.h"

#include <QApplication>
#include <cstdio>

namespace {

bool hasArg(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}

QString argValue(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], name) == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return QString();
}

void print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

int runHeadless(const DfuDownloaderPackage& package) {
    if (!package.ok) {
        std::fprintf(stderr, "LMQ472xDfu: %s\n", qPrintable(package.error));
        return DfuProductionRun::EXIT_BAD_PACKAGE;
    }
    DfuProductionRun run(package.contents);
    run.output = print;
    return run.run();
}

} // namespace

int main(int argc, char** argv) {
    const QString hid_dir = argValue(argc, argv, "--virtual-hid-dir");
    if (!hid_dir.isEmpty())
        HidBridge::setDir(hid_dir);
    if (hasArg(argc, argv, "--headless")) {
        QCoreApplication app(argc, argv);
        gol.initCore(&app);
        const DfuDownloaderPackage package = loadDownloaderPackage(QCoreApplication::applicationFilePath());
        if (package.ok)
            gol.language->setModel(package.contents.settings.language == 1 ? LGM_EN : LGM_CN);
        const int code = runHeadless(package);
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
