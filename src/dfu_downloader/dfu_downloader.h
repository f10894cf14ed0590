#pragma once
#include "dfu/dfu_package.h"
#include "serial_port/hid_backend.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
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

// The tool's default USB IDs and filter, used by --list without a package.
DfuPackageSettings defaultDownloaderSettings();

// Which of the matching boards a run takes: a board is taken when its serial
// number is one of `serials` (or none are given) and its USB location one of
// `locations` (or none are given). expect >= 0: exactly that many boards.
struct DfuBoardPick {
    QStringList serials;
    QStringList locations;
    int expect = -1;
};

// Version bytes (8, as on the wire) as "major.minor.revision+build".
QString dfuVersionText(const QByteArray& version);

// Flashes the boards that match the package's VID, PID and filter, in
// parallel: one link and one engine per board. Each board is followed across
// its restart by its serial number when that is unique among the matching
// boards, else by its USB location; when neither tells two boards apart the
// run refuses before opening any. One result line per board; OK only when the
// board written came back running the new version.
class DfuProductionRun : public QObject {
    Q_OBJECT
public:
    enum ExitCode : int {
        EXIT_OK = 0,
        EXIT_BOARD_FAILED = 1,
        EXIT_USAGE = 2, // also a bad package and boards that cannot be told apart
        EXIT_BAD_PACKAGE = 2,
        EXIT_NO_BOARD = 3 // none matched, a picked serial or location is absent, or --expect missed
    };

    explicit DfuProductionRun(const DfuPackageContents& package,
                              std::shared_ptr<HidBackend> backend = nullptr);
    ~DfuProductionRun() override;

    void setPick(const DfuBoardPick& p) { pick = p; }

    // Flashes; runs the event loop until every board ended or timeout_ms
    // passed; EXIT_OK only when every board confirmed.
    int run(int timeout_ms = 120000);
    // The boards with their identity and, where they answer, their current
    // versions; nothing is written to them.
    int list();
    // The boards a run would flash; none is opened.
    int dryRun();

    std::function<void(const QString&)> output; // result lines
    std::function<void(const QString&)> error;  // why nothing was done
    std::function<void(const QString&)> log;    // engine log lines (plain text)
    // Progress: on a terminal the lines are redrawn in place (ANSI), a few
    // times a second; otherwise a plain line at each quarter.
    std::function<void(const QString&)> progress;
    bool progress_in_place = false;

    // One record per board of the last run, list or dry run.
    const QList<QJsonObject>& records() const { return board_records; }

private:
    struct Board;
    // The matching boards the pick takes, after the checks that refuse a run;
    // *code is set when it refuses.
    bool pickBoards(QList<HidDeviceInfo>* all, QList<int>* picked, int* code);
    // False, saying why, when a picked board shares both serial number and
    // location with another matching board.
    bool tellApart(const QList<HidDeviceInfo>& all, const QList<int>& picked) const;
    // The boards a flash (or its dry run) takes: picked and told apart; the
    // exit code when it refuses.
    bool pickFlashBoards(QList<HidDeviceInfo>* all, QList<int>* picked, int* code);
    std::unique_ptr<Board> makeBoard(const QList<HidDeviceInfo>& all, int index);
    void showProgress(bool final);
    QJsonObject record(const HidDeviceInfo& info) const;
    void say(const std::function<void(const QString&)>& to, const QString& line) const;

    DfuPackageContents package;
    std::shared_ptr<HidBackend> backend;
    DfuBoardPick pick;
    std::vector<std::unique_ptr<Board>> boards;
    QList<QJsonObject> board_records;
    int progress_lines_shown = 0;
};
