/*
 * Implements lmq-rssi collect. parseArguments checks the arguments into RssiCliOptions and
 * usageText is its help. run opens the output and the serial port, starts an RssiCollector on the
 * board and streams its scans as CSV rows or compact JSON records. It stops when the scan count is
 * reached, a stop is raised, the link is lost or the board falls silent. scanRecord builds each
 * JSON record from the same rows the CSV gets. The stop and lost flags are checked once per poll,
 * and the board gets a stop command before the CSV is finished.
 */
#include "rf_cli/rssi_cli.h"

#include "rf_cli/rf_cli_csv.h"
#include "rf_cli/rf_cli_options.h"
#include "rf_cli/rf_cli_run.h"
#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "rf_signal_collection/rssi_collector.h"
#include "rf_signal_collection/rssi_history.h"
#include "serial_port/serial_port_ctrl.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace RssiCli {

namespace {

// Wait in seconds given to each takeScans call; between calls the loop checks the stop, lost and
// silence conditions.
constexpr double kPollWait = 0.1;

// Accepts only consecutive ascending channels: a list 3,4,5 gives 3 and 5, while 3,5 fails.
bool parseRange(const QString& text, int* first, int* last) {
    QList<int> list;
    if (!RfCli::parseChannels(text, &list))
        return false;
    for (int i = 1; i < list.size(); ++i)
        if (list[i] != list[i - 1] + 1)
            return false; // the board scans one contiguous range
    *first = list.first();
    *last = list.last();
    return true;
}

} // namespace

RssiCliParse parseArguments(const QStringList& args) {
    RssiCliParse p;
    // fail stores the message and returns a copy of p, so each check reads return fail(...).
    auto fail = [&p](const QString& e) {
        p.error = e;
        return p;
    };
    if (args.isEmpty())
        return fail(QStringLiteral("give a command: collect"));
    // --help anywhere wins over --version and over every error, since it is checked before the
    // command name and the options.
    if (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h") ||
        args.contains(QStringLiteral("--help"))) {
        p.help = true;
        return p;
    }
    if (args.contains(QStringLiteral("--version"))) {
        p.version = true;
        return p;
    }
    if (args[0] != QLatin1String("collect"))
        return fail(QStringLiteral("unknown command \"%1\"; the command is collect").arg(args[0]));
    RssiCliOptions& o = p.options;
    // --json is the only flag; every other option consumes the next argument as its value.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--json")) {
            o.json = true;
            continue;
        }
        // An option in last place fails here, an unknown one too, whose message then says it needs
        // a value.
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(a));
        const QString v = args[++i];
        bool ok = true;
        // ok is false for an empty port or CSV path, and for numbers outside their range, e.g.
        // --dwell 25.
        if (a == QLatin1String("--port"))
            ok = !(o.port = v).isEmpty();
        else if (a == QLatin1String("--baud"))
            ok = RfCli::parseInt(v, 1, 1000000, &o.baud);
        else if (a == QLatin1String("--channels"))
            ok = parseRange(v, &o.first_channel, &o.last_channel);
        else if (a == QLatin1String("--dwell"))
            ok = RfCli::parseInt(v, 0, 20, &o.dwell_ms);
        else if (a == QLatin1String("--scans"))
            ok = RfCli::parseInt(v, 0, 100000000, &o.scans);
        else if (a == QLatin1String("--csv"))
            ok = !(o.csv_path = v).isEmpty();
        else
            return fail(QStringLiteral("unknown option \"%1\"").arg(a));
        if (!ok)
            return fail(QStringLiteral("%1: \"%2\" is not allowed (see --help)").arg(a, v));
    }
    // --port is the one required option; every other field keeps its initial value when not given.
    if (o.port.isEmpty())
        return fail(QStringLiteral("give the board's serial port: --port NAME"));
    p.ok = true;
    return p;
}

QString usageText() {
    return QStringLiteral(
        "Usage: lmq-rssi collect --port NAME [options]\n"
        "\n"
        "Collects RSSI scans from the RSSI viewer board, as the RF signal collection tab does,\n"
        "as CSV: time stamp (ms since 1970), channel frequency (MHz), RSSI (dBm; empty when invalid),\n"
        "or with --json as JSON records.\n"
        "\n"
        "Options:\n"
        "  --port NAME        serial port of the board\n"
        "  --baud N           default 115200\n"
        "  --channels A-B     channel range 0 to 39 (2402 + 2 N MHz); default 0-39\n"
        "  --dwell MS         time per channel, 1 to 20 ms; 0 = the board's default\n"
        "  --scans N          stop after N scans; 0 (default) streams until Ctrl+C\n"
        "  --csv FILE         write to FILE (through a temporary file); default standard output\n"
        "  --json             one JSON record per scan on standard output instead of CSV there\n"
        "                     (\"schema\": 1); Ctrl+C adds a last record with \"result\": \"stopped\"\n"
        "  -h, --help         this help\n"
        "  --version          the version\n"
        "\n"
        "Exit codes: 0 done (a stream ended by Ctrl+C too); 1 the board refused or fell silent,\n"
        "or a counted run was stopped; 2 usage; 3 the port could not be opened or was lost.\n");
}

// Channel numbers are counted up from first_channel, one per row, while frequency and RSSI are
// parsed back from the row text. E.g. first_channel 3 with the row cells "2408" and "-71" gives
// channel 3, freq_mhz 2408 and rssi_dbm -71; an empty RSSI cell gives null.
QByteArray scanRecord(int scan, qint64 time_ms, int first_channel, const QVector<int>& values) {
    QJsonArray channels;
    int channel = first_channel;
    // The CSV rows hold the readings as the tab exports them (empty: invalid).
    for (const QStringList& row : RssiHistory::csvRows(time_ms, first_channel, values)) {
        QJsonObject c;
        c[QStringLiteral("channel")] = channel++;
        c[QStringLiteral("freq_mhz")] = row.value(1).toInt();
        c[QStringLiteral("rssi_dbm")] =
            row.value(2).isEmpty() ? QJsonValue() : QJsonValue(row.value(2).toInt());
        channels.append(c);
    }
    QJsonObject rec;
    rec[QStringLiteral("schema")] = RfCli::JSON_SCHEMA;
    rec[QStringLiteral("scan")] = scan;
    rec[QStringLiteral("time_ms")] = time_ms;
    rec[QStringLiteral("channels")] = channels;
    return QJsonDocument(rec).toJson(QJsonDocument::Compact);
}

int run(const RssiCliOptions& o, const std::atomic<bool>& stop, FILE* out, FILE* err) {
    auto error = [err](const QString& text) {
        std::fprintf(err, "lmq-rssi: %s\n", qPrintable(text));
        std::fflush(err);
    };
    RfCliCsv csv;
    QString why;
    // The CSV file is opened before the port, so a bad path fails with EXIT_FAILED without
    // touching the board.
    if (!o.csv_path.isEmpty() && !csv.open(o.csv_path, RssiHistory::csvHeader(), &why)) {
        error(QStringLiteral("cannot write %1: %2").arg(o.csv_path, why));
        return EXIT_FAILED;
    }
    // Rows go to the file when one is open, otherwise to standard output only without --json;
    // --json with --csv therefore writes CSV to the file and JSON to standard output.
    auto emitRow = [&](const QStringList& row) {
        if (csv.isOpen())
            csv.addRow(row);
        else if (!o.json)
            std::fputs(RfCliCsv::line(row).constData(), out);
    };
    // The header goes to standard output only when no file is open, since the file got it in open;
    // with --json and no file nothing is printed.
    if (!csv.isOpen())
        emitRow(RssiHistory::csvHeader());

    SerialPortCtrl serial;
    // Only a relative path containing a slash, such as ./ttyUSB0, is made absolute; a bare name
    // such as COM3 passes unchanged.
    const bool relative_path = o.port.contains(QLatin1Char('/')) && QFileInfo(o.port).isRelative();
    serial.setPortNum(relative_path ? QFileInfo(o.port).absoluteFilePath() : o.port);
    serial.setPortRate(o.baud);
    std::atomic<bool> lost{false};
    // The loop reads lost after each poll and ends with EXIT_LINK once it is set.
    serial.setSerialDisconnectCallBack([&lost] { lost = true; });
    if (!serial.open()) {
        error(QStringLiteral("cannot open the serial port \"%1\" (missing, busy or not a serial port)")
                  .arg(o.port));
        csv.finish();
        return EXIT_LINK;
    }
    RfSignalCollectionContrl protocol;
    protocol.setEndChannel(RfSignalCollectionContrl::MAX_CHANNEL);
    protocol.setStartChannel(o.first_channel);
    protocol.setEndChannel(o.last_channel);
    protocol.setOnceChannelTime(o.dwell_ms);
    RssiCollector collector(serial, protocol);

    int code = EXIT_PASS;
    // heardFrames separates a board that sent RSSI frames but did not start from one that sent
    // none at all.
    if (!collector.begin()) {
        error(lost                      ? QStringLiteral("the link was lost")
              : collector.heardFrames() ? QStringLiteral("the board did not start the collection")
                                        : QStringLiteral("the board did not start the collection (no RSSI "
                                                         "frames: is this the RSSI viewer board?)"));
        code = lost ? EXIT_LINK : EXIT_FAILED;
    }
    int taken = 0;
    QElapsedTimer silence;
    silence.start();
    // With o.scans at 0 the loop streams until a stop; each error sets code, which ends the loop
    // at the next check.
    while (code == EXIT_PASS && !stop.load() && (o.scans == 0 || taken < o.scans)) {
        const QList<QVector<int>> scans = collector.takeScans(kPollWait);
        // One time stamp per poll, so every scan from the same takeScans call shares it.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (const QVector<int>& values : scans) {
            // Scans beyond the count within one batch are dropped: with scans 5, taken 4 and a
            // batch of 3, only one is kept.
            if (o.scans > 0 && taken >= o.scans)
                break;
            for (const QStringList& row : RssiHistory::csvRows(now, o.first_channel, values))
                emitRow(row);
            ++taken;
            // taken has just been incremented, so the first JSON record carries scan 1.
            if (o.json)
                std::fprintf(out, "%s\n", scanRecord(taken, now, o.first_channel, values).constData());
        }
        // silence restarts only when scans arrived; empty polls let it grow until REPORT_SILENCE_S
        // seconds have passed.
        if (!scans.isEmpty()) {
            std::fflush(out);
            silence.restart();
        }
        // lost is checked first, so a dropped link gives EXIT_LINK rather than a silence failure.
        if (lost) {
            error(QStringLiteral("the link was lost after %1 scans").arg(taken));
            code = EXIT_LINK;
        } else if (silence.elapsed() > REPORT_SILENCE_S * 1000) {
            error(QStringLiteral("no collection report for %1 s").arg(REPORT_SILENCE_S));
            code = EXIT_FAILED;
        }
    }
    // No stop command goes to a lost port; after a board failure or a stop it is still sent.
    if (!lost)
        collector.sendStopCmd();
    // A stop during a counted run is a failure, e.g. scans 100 stopped at 40. A stream (scans 0)
    // stopped by Ctrl+C still exits 0, as does a counted run whose count was already met.
    if (code == EXIT_PASS && stop.load() && o.scans > 0 && taken < o.scans) {
        error(QStringLiteral("stopped after %1 of %2 scans").arg(taken).arg(o.scans));
        code = EXIT_FAILED;
    }
    // finish runs on every path from here; a write failure turns only a passing code into
    // EXIT_FAILED and keeps any earlier code.
    if (!csv.finish(&why)) {
        error(QStringLiteral("cannot write %1: %2").arg(o.csv_path, why));
        code = code == EXIT_PASS ? EXIT_FAILED : code;
    }
    // The stopped record follows the finished CSV and carries the number of scans taken; it is
    // also written when the stop came after a counted run had completed.
    if (o.json && stop.load()) {
        // The scans above stand; this last record says the stream was cut.
        QJsonObject rec;
        rec[QStringLiteral("schema")] = RfCli::JSON_SCHEMA;
        rec[QStringLiteral("result")] = QStringLiteral("stopped");
        rec[QStringLiteral("scans")] = taken;
        std::fprintf(out, "%s\n", QJsonDocument(rec).toJson(QJsonDocument::Compact).constData());
    }
    std::fflush(out);
    return code;
}

} // namespace RssiCli
