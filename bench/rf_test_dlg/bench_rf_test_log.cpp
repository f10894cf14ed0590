// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/bench_rf_test_log [entries]
// Prints the time per log entry (append plus the repaint it causes) for a
// view that is empty and for one that already holds `entries` entries.
#include "rf_test/rf_test_dlg_log.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <cstdio>
#include <cstdlib>

namespace {
// Entries as the runners write them: a message-log command entry and a
// transfer-log send entry.
QString entry(int i) {
    if (i % 2)
        return QStringLiteral(
                   "<font color=#969696>[2026-12-15 12:00:00.%1]</font><font color=#ff7f00>-&gt;:</font> "
                   "<font color=#0000ff>01 34 20 04 13 25 00 01</font>")
            .arg(i % 1000000, 6, 10, QLatin1Char('0'));
    return QStringLiteral(
               "<font color=#969696>[2026-12-15 12:00:00.%1]</font> <font color=#0000ff>[LE Transmitter "
               "Test Command]</font><br>&gt;&gt;&gt; <font color=#0000cd>Frequency: 2440 MHz</font><br>"
               "&gt;&gt;&gt; <font color=#cd6400>Payload Length: 37 Bytes</font>")
        .arg(i % 1000000, 6, 10, QLatin1Char('0'));
}

void fill(RfLogBuffer& buffer, int entries) {
    for (int i = 0; i < entries; ++i) {
        buffer.append(entry(i));
        if (i % 500 == 499)
            buffer.flush();
    }
    buffer.flush();
    QApplication::processEvents();
}

// appendHtml for every entry, each followed by the repaint it triggers.
double directMs(QPlainTextEdit& view, int count) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        view.appendHtml(entry(i));
        QApplication::processEvents();
    }
    return timer.nsecsElapsed() / 1e6 / count;
}

// The panel's path: entries arrive a few at a time (a runner pauses 5 to
// 10 ms after each), and one flush per timer period shows them together.
double batchedMs(RfLogBuffer& buffer, int count, int per_flush) {
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        buffer.append(entry(i));
        if (i % per_flush == per_flush - 1) {
            buffer.flush();
            QApplication::processEvents();
        }
    }
    buffer.flush();
    QApplication::processEvents();
    return timer.nsecsElapsed() / 1e6 / count;
}

struct Row {
    double direct;
    double batched;
};

Row measure(int preload, int count) {
    QPlainTextEdit direct_view;
    QPlainTextEdit batched_view;
    for (QPlainTextEdit* v : {&direct_view, &batched_view}) {
        v->setReadOnly(true);
        v->setLineWrapMode(QPlainTextEdit::NoWrap);
        v->resize(700, 500);
        v->show();
    }
    RfLogBuffer direct_fill(&direct_view);
    RfLogBuffer batched(&batched_view);
    fill(direct_fill, preload);
    fill(batched, preload);
    // Four to eight entries come in one 40 ms flush period at the runners'
    // pace; 5 is typical.
    return {directMs(direct_view, count), batchedMs(batched, count, 5)};
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int entries = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int count = 2000;
    const Row empty = measure(0, count);
    const Row full = measure(entries, count);
    std::printf("entries already in the log | appendHtml per entry | batched (5 per flush) per entry\n");
    std::printf("%26d | %17.3f ms | %26.3f ms\n", 0, empty.direct, empty.batched);
    std::printf("%26d | %17.3f ms | %26.3f ms\n", entries, full.direct, full.batched);
    return 0;
}
