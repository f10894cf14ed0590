#pragma once
#include "dfu/dfu_package.h"
#include "serial_port/hid_backend.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

// The standalone downloader's core: its own package, read from the end of
// its own program file, and the production run that flashes every matching
// board at once.

struct DfuDownloaderPackage {
    bool ok = false;
    QString error;
    DfuPackageContents contents;
};

// Reads the package appended to the program file at exe_path and checks it
// as the tool checks an image (header, SHA-256 digest).
DfuDownloaderPackage loadDownloaderPackage(const QString& exe_path);

// Flashes every board that matches the package's VID, PID and filter, in
// parallel: one link and one engine per board, each board followed across
// its restart by its serial number. One result line per board.
class DfuProductionRun : public QObject {
    Q_OBJECT
public:
    enum ExitCode : int { EXIT_OK = 0, EXIT_BOARD_FAILED = 1, EXIT_BAD_PACKAGE = 2, EXIT_NO_BOARD = 3 };

    explicit DfuProductionRun(const DfuPackageContents& package,
                              std::shared_ptr<HidBackend> backend = nullptr);
    ~DfuProductionRun() override;

    // Runs the event loop until every board ended or timeout_ms passed;
    // returns the exit code (EXIT_OK only when every board confirmed).
    int run(int timeout_ms = 120000);
    std::function<void(const QString&)> output; // result lines
    std::function<void(const QString&)> log;    // engine log lines (plain text)

private:
    struct Board;
    std::unique_ptr<Board> makeBoard(const HidDeviceInfo& info);

    DfuPackageContents package;
    std::shared_ptr<HidBackend> backend;
    std::vector<std::unique_ptr<Board>> boards;
};
