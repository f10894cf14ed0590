/*
 * Turns the downloader's arguments into DfuCliOptions and runs the windowless modes. parse checks
 * everything before any application object exists and refuses combinations the console paths
 * cannot honour. main then prints usageText or versionText, or builds a core application and calls
 * runConsole. runConsole loads the package appended to the executable and checks the --json
 * target. It then wires a DfuProductionRun's output, error and progress callbacks to the right
 * streams, runs a listing, a dry run or a flash, and writes the run's per-board records.
 */
#include "dfu_downloader/dfu_downloader_cli.h"

#include "dfu_downloader/dfu_downloader.h"
#include "fun/fun.h"
#include "fun/safe_write.h"
#include "gol.h"
#include "language/languge.h"
#include "version/version.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QJsonDocument>
#include <cstdio>
#include <unistd.h>

namespace {

// Program name used in messages and in the version line, and handed to the parser as argv[0].
const char kProgram[] = "LMQ472xDfu";

// QApplication's own options that a window may be started with.
const char* const kQtValueOptions[] = {"platform", "style", "display", "geometry", "qwindowgeometry"};

// Flushes after each write so every line shows at once, also when the stream is a pipe.
void print(FILE* to, const QString& text) {
    std::fputs(qPrintable(text), to);
    std::fflush(to);
}

// Where --json may write: a new file, or a regular file that is not this
// program; never through a link to a device or pipe.
bool jsonTargetOk(const QString& path, const QString& exe_path, QString* why) {
    // '-' means standard output, which needs no further check.
    if (path == QLatin1String("-"))
        return true;
    const QFileInfo target(path);
    // isSymLink is asked on its own because exists follows the link and is false for a dangling
    // one; a link is refused either way.
    if (target.exists() || target.isSymLink()) {
        if (target.isSymLink() || !target.isFile()) {
            *why = QStringLiteral("--json: %1 is not a regular file").arg(path);
            return false;
        }
        // Compared by canonical path, so a relative or differently spelled name for the executable
        // that carries the package is still caught.
        if (target.canonicalFilePath() == QFileInfo(exe_path).canonicalFilePath()) {
            *why = QStringLiteral("--json: %1 is this program").arg(path);
            return false;
        }
    }
    // A new file needs an existing parent folder; e.g. --json runs/a.jsonl fails here when runs is
    // missing, before any board is touched.
    if (!QFileInfo(target.absolutePath()).isDir()) {
        *why = QStringLiteral("--json: no folder %1").arg(target.absolutePath());
        return false;
    }
    return true;
}

// Builds every record as one compact JSON line, then writes them all at once. '-' sends them to
// out and always reports success; a file name goes through safe_write::writeFile, whose result is
// returned.
bool writeRecords(const QString& path, const QList<QJsonObject>& records, FILE* out) {
    QByteArray lines;
    for (const QJsonObject& r : records)
        lines += QJsonDocument(r).toJson(QJsonDocument::Compact) + '\n';
    if (path == QLatin1String("-")) {
        std::fwrite(lines.constData(), 1, size_t(lines.size()), out);
        std::fflush(out);
        return true;
    }
    return safe_write::writeFile(path, lines);
}

} // namespace

namespace DfuCli {

// Checks run in a fixed order and stop at the first failure, setting error and leaving ok false;
// options may then be partly filled, and only ok true marks them complete.
DfuCliParse parse(const QStringList& args) {
    DfuCliParse r;
    QCommandLineParser parser;
    // Lets single-dash words such as -headless or -platform be read as long options rather than as
    // bundles of letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")}, QString());
    const QCommandLineOption headless(QStringLiteral("headless"), QString());
    const QCommandLineOption list(QStringLiteral("list"), QString());
    const QCommandLineOption dry_run(QStringLiteral("dry-run"), QString());
    const QCommandLineOption serial(QStringLiteral("serial"), QString(), QStringLiteral("SN"));
    const QCommandLineOption location(QStringLiteral("location"), QString(), QStringLiteral("LOC"));
    const QCommandLineOption expect(QStringLiteral("expect"), QString(), QStringLiteral("N"));
    const QCommandLineOption json(QStringLiteral("json"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption hid_dir(QStringLiteral("virtual-hid-dir"), QString(), QStringLiteral("DIR"));
    parser.addOptions({help, version, headless, list, dry_run, serial, location, expect, json, hid_dir});
    // The Qt options are declared with a value only so that they are not reported as unknown.
    // Their values are ignored here and stay in argv for the application object.
    for (const char* name : kQtValueOptions)
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), QString(), QStringLiteral("value")));
    // QCommandLineParser takes the first entry as the program name, so one is put in front of
    // args.
    if (!parser.parse(QStringList{QString::fromLatin1(kProgram)} + args)) {
        r.error = parser.errorText();
        return r;
    }
    if (!parser.positionalArguments().isEmpty()) {
        r.error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
        return r;
    }
    DfuCliOptions& o = r.options;
    o.help = parser.isSet(help);
    o.version = parser.isSet(version);
    o.headless = parser.isSet(headless);
    o.list = parser.isSet(list);
    o.dry_run = parser.isSet(dry_run);
    o.serials = parser.values(serial);
    o.locations = parser.values(location);
    o.json = parser.value(json);
    o.hid_dir = parser.value(hid_dir);
    // expect stays -1 unless given; e.g. --expect 0, 1001 or 'two' is refused.
    if (parser.isSet(expect)) {
        bool ok = false;
        o.expect = parser.value(expect).toInt(&ok);
        if (!ok || o.expect < 1 || o.expect > 1000) {
            r.error = QStringLiteral("--expect wants a number of boards from 1 to 1000, not '%1'")
                          .arg(parser.value(expect));
            return r;
        }
    }
    // Repeated options keep every value; a single empty value such as --serial "" fails the whole
    // parse.
    for (const QString& v : o.serials + o.locations) {
        if (v.isEmpty()) {
            r.error = QStringLiteral("--serial and --location want a value");
            return r;
        }
    }
    // isSet is needed because an empty value alone cannot tell a given option from an absent one.
    if (parser.isSet(json) && o.json.isEmpty()) {
        r.error = QStringLiteral("--json wants a file name or -");
        return r;
    }
    // The bools add up as 0 or 1 each, so the sum exceeds 1 only when both are set.
    if (o.list + o.dry_run > 1) {
        r.error = QStringLiteral("--list and --dry-run exclude each other");
        return r;
    }
    // expect >= 0 means --expect was given, since the default is -1 and a given value was already
    // limited to 1..1000.
    const bool picks = !o.serials.isEmpty() || !o.locations.isEmpty() || o.expect >= 0 || !o.json.isEmpty();
    // Help and version win, so e.g. --serial X --help still prints help instead of failing.
    if (picks && !o.console() && !o.help && !o.version) {
        r.error =
            QStringLiteral("--serial, --location, --expect and --json need --headless, --list or --dry-run");
        return r;
    }
    r.ok = true;
    return r;
}

// Printed as is for --help and describes the options declared in parse, so the two change
// together.
QString usageText() {
    return QStringLiteral(
        "Usage: LMQ472xDfu [options]\n"
        "\n"
        "Firmware download package: writes the firmware image it carries to the boards that\n"
        "match its USB VID, PID and path filter. Without options it opens a window for one\n"
        "board at a time; with --headless it flashes every matching board at once.\n"
        "\n"
        "Options:\n"
        "  -h, --help               Show this help and exit.\n"
        "  -v, --version            Print the name and version, then exit.\n"
        "  --headless               Production run without a window: every matching board in\n"
        "                           parallel, one result line each (OK, or FAIL with the reason).\n"
        "  --list                   List the matching boards with product, serial number, USB\n"
        "                           location, path and, where they answer, their versions; writes\n"
        "                           nothing. Works without a package (VID 046D, PID C077, &MI_02).\n"
        "  --dry-run                Check the package and list the boards a run would flash,\n"
        "                           opening none of them.\n"
        "  --serial SN              Only the board(s) with this USB serial number; repeatable.\n"
        "  --location LOC           Only the board(s) at this USB location (bus-port.port...,\n"
        "                           e.g. 1-1.4.2); repeatable. With both, a board must match both.\n"
        "  --expect N               Fail with exit code 3, flashing nothing, unless exactly N\n"
        "                           boards are picked.\n"
        "  --json FILE|-            One JSON record per board (serial, location, versions before\n"
        "                           and after, bytes, CRC-32, seconds, result, reason), one per\n"
        "                           line; - writes them to standard output and the result lines\n"
        "                           to standard error.\n"
        "  --virtual-hid-dir DIR    Folder of simulated boards (default /tmp/lmq472x-hid-<uid>).\n"
        "\n"
        "A board is followed across its restart by its serial number when no other matching\n"
        "board has it, else by its USB location; boards that share both are refused before\n"
        "any is opened. On a terminal each board has a progress line.\n"
        "\n"
        "Exit codes: 0 every board confirmed (or listed); 1 a board failed; 2 usage, a bad\n"
        "package or boards that cannot be told apart; 3 no board, a --serial/--location not\n"
        "found, or --expect not met.\n");
}

// Program name, a space, the version from calcVersionStr, then a newline.
QString versionText() {
    const Version v;
    return QString::fromLatin1(kProgram) + QLatin1Char(' ') + v.calcVersionStr() + QLatin1Char('\n');
}

// The package is loaded first to set the language. The --json target is checked before any board
// is touched, and records are written only after the run returns.
int runConsole(const DfuCliOptions& o, const QString& exe_path) {
    const DfuDownloaderPackage package = loadDownloaderPackage(exe_path);
    // Language 1 selects English and any other value Chinese; without a package the language is
    // left as it was.
    if (package.ok)
        gol.language->setModel(package.contents.settings.language == 1 ? LGM_EN : LGM_CN);
    // Only --list can go on without a package; headless and dry runs stop here with exit code 2.
    if (!package.ok && !o.list) {
        print(stderr, QStringLiteral("%1: no download package: %2\n").arg(kProgram, package.error));
        return EXIT_USAGE;
    }
    QString why;
    if (!o.json.isEmpty() && !jsonTargetOk(o.json, exe_path, &why)) {
        print(stderr, QStringLiteral("%1: %2\n").arg(kProgram, why));
        return EXIT_USAGE;
    }
    DfuPackageContents contents = package.contents;
    // A listing without a package falls back to the default settings and says so on standard
    // error.
    if (!package.ok) {
        contents.settings = defaultDownloaderSettings();
        print(stderr, QStringLiteral("%1: %2; listing the default VID 046D PID C077 filter &MI_02\n")
                          .arg(kProgram, package.error));
    }
    // Records on standard output move the people's lines to standard error.
    FILE* human = o.json == QLatin1String("-") ? stderr : stdout;
    // contents is a local copy, so the default settings put into it leave package untouched.
    DfuProductionRun run(contents);
    // The pick is serials, locations and expect as given on the command line.
    run.setPick({o.serials, o.locations, o.expect});
    run.output = [human](const QString& line) { print(human, line + QLatin1Char('\n')); };
    run.error = [](const QString& line) { print(stderr, QStringLiteral("%1: %2\n").arg(kProgram, line)); };
    run.progress = [human](const QString& text) { print(human, text); };
    // Progress is drawn in place only when the human stream is a terminal.
    run.progress_in_place = ::isatty(fileno(human)) == 1;
    // parse already keeps --list and --dry-run apart; with neither set, this is a headless flash.
    const int code = o.list ? run.list() : o.dry_run ? run.dryRun() : run.run();
    // Records are written whatever code the run returned. A write failure turns 0 into 1 but keeps
    // any other code, e.g. 3 stays 3.
    if (!o.json.isEmpty() && !writeRecords(o.json, run.records(), stdout)) {
        print(stderr, QStringLiteral("%1: cannot write %2\n").arg(kProgram, o.json));
        return code == 0 ? 1 : code;
    }
    return code;
}

} // namespace DfuCli
