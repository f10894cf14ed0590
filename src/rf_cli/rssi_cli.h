#pragma once
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <cstdio>

// lmq-rssi collect: options and the run.
struct RssiCliOptions {
    QString port;
    int baud = 115200;
    int first_channel = 0;
    int last_channel = 39;
    int dwell_ms = 0;  // 0 = the board's default
    int scans = 0;     // 0 = until stopped
    QString csv_path;  // empty = standard output
    bool json = false; // JSON records on standard output instead of CSV there
};

struct RssiCliParse {
    bool ok = false;
    bool help = false;
    bool version = false;
    QString error;
    RssiCliOptions options;
};

namespace RssiCli {

// A board that sends no report for this long is taken as silent.
constexpr double REPORT_SILENCE_S = 5.0;

RssiCliParse parseArguments(const QStringList& args); // without the program name
QString usageText();
// One scan as a JSON record (one line, no newline): schema, scan number,
// time stamp and the channels with their frequency and RSSI.
QByteArray scanRecord(int scan, qint64 time_ms, int first_channel, const QVector<int>& values);
// Collects as asked; returns the exit code of the RF programs (0 passed,
// 1 failed or stopped early, 3 link not opened or lost). stop is raised by
// Ctrl+C, which ends a stream normally.
int run(const RssiCliOptions& options, const std::atomic<bool>& stop, FILE* out = stdout, FILE* err = stderr);

} // namespace RssiCli
