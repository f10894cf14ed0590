// Run offscreen: QT_QPA_PLATFORM=offscreen build/bench/bench_menu [repeats]
// How long each menu command holds up the GUI thread: the longest gap between
// the ticks of a 1 ms timer while the command runs and its answers arrive.
// File dialogs and message boxes are answered through the tool's seams; the
// opener and the file manager service are stubs on PATH (the service answers
// after 2 s).
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "main_face/menu_ctrl.h"
#include "settings/config_option_dlg.h"
#include "version/version.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {
// Processes events in slices of at most 5 ms until ms milliseconds have passed, so timers, dialogs
// and child process answers are handled while waiting.
void waitMs(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Longest gap (ms) between 1 ms ticks while the command runs and for
// settle_ms after it.
double longestGap(const std::function<void()>& command, int settle_ms) {
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer tick;
    // A precise timer keeps the timer's own jitter low, so the baseline row shows how small a gap
    // can be.
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start();
    // The 20 ms warm-up lets the ticks settle. Resetting worst afterwards keeps start-up gaps out
    // of the result.
    waitMs(20);
    worst = 0;
    // Scheduling the command through the event loop means a command that blocks the thread shows
    // up as a gap between ticks. For example, a command blocking 40 ms within a 100 ms settle
    // gives a result of about 40.
    QTimer::singleShot(0, command);
    waitMs(settle_ms);
    tick.stop();
    // The gap from the last tick to the end is counted too, so a block still running at the end of
    // settle_ms is measured.
    worst = std::max(worst, clock.nsecsElapsed() - last);
    return worst / 1e6;
}

bool writeBytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // Returns true only when the file opened and every byte was written. Parent folders are
    // created first.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

void writeStub(const QString& path, const QByteArray& body) {
    // The script gets a shell line and owner-only read, write and execute permissions. A failed
    // write is not reported.
    writeBytes(path, "#!/bin/sh\n" + body);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // A non-numeric or zero argument becomes 1 repeat; no argument gives 5.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    writeStub(work.filePath(QStringLiteral("bin/xdg-open")), "exit 0\n");
    writeStub(work.filePath(QStringLiteral("bin/dbus-send")), "sleep 2\nexit 0\n");
    // The stub folder goes first on PATH, so these stubs are found before any system programs of
    // the same name. The opener returns at once; the service waits 2 s.
    qputenv("PATH", work.filePath(QStringLiteral("bin")).toLocal8Bit() + ':' + qgetenv("PATH"));

    guiInit(&app);
    gol.language->setModel(LGM_EN);
    const Version ver;
    writeBytes(QStringLiteral("res/file/") + ver.help_en_file_name, QByteArray(300000, 'g'));
    writeBytes(QStringLiteral("res/file/") + ver.help_cn_file_name, QByteArray(300000, 'g'));
    QByteArray demo(5 << 20, '\0');
    for (int i = 0; i < demo.size(); ++i)
        demo[i] = char(i * 31 + (i >> 9));
    writeBytes(QStringLiteral("res/file/") + ver.rf_test_demo_file, demo);

    auto dlg = std::make_unique<MainDlg>();
    dlg->show();
    while (!dlg->startupDone())
        waitMs(10);
    auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
    QString next_answer;
    // Every file dialog returns next_answer, which each row's setup sets before its command runs.
    fun->setDialogRunner([&](bool, const QString&, const QString&, const QString&) { return next_answer; });
    dlg->setMessageBoxRunner([](QMessageBox*) { return int(QMessageBox::Yes); });
    MenuCtrl* menu = dlg->menu_ctrl;
    QTabWidget* tabs = dlg->ui.mainTabWidget;

    struct Row {
        QString name;
        std::function<void()> setup;
        std::function<void()> command;
        int settle_ms;
    };
    QList<Row> rows;
    // The empty command measures the timer's own gaps, as a baseline for the other rows.
    rows.append({QStringLiteral("nothing (the timer's own gaps)"), {}, [] {}, 100});
    rows.append({QStringLiteral("- language model alone"),
                 {},
                 [] { gol.language->setModel(gol.language->isEnglishModel() ? 0 : 1); },
                 100});
    rows.append({QStringLiteral("- menus rebuilt alone"),
                 {},
                 [=] {
                     menu->clearMenus();
                     menu->initMenu();
                 },
                 100});
    rows.append({QStringLiteral("- tab and panel texts alone"), {}, [&dlg] { dlg->reflashView(); }, 100});
    // For each of the four tabs, save comes before open with the same file, so open reads what
    // save just wrote.
    for (int tab = 0; tab < 4; ++tab) {
        const QString file = work.filePath(QStringLiteral("tab%1.ini").arg(tab));
        rows.append({QStringLiteral("save, tab %1").arg(tab),
                     [=, &next_answer] {
                         tabs->setCurrentIndex(tab);
                         next_answer = file;
                     },
                     [=] { menu->file_items.at(1)->trigger(); }, 100});
        rows.append({QStringLiteral("open, tab %1").arg(tab),
                     [=, &next_answer] {
                         tabs->setCurrentIndex(tab);
                         next_answer = file;
                     },
                     [=] { menu->file_items.at(0)->trigger(); }, 100});
    }
    rows.append({QStringLiteral("language switch (to Chinese and back)"), [=] { tabs->setCurrentIndex(0); },
                 [=] { menu->view_items.at(gol.language->isEnglishModel() ? 0 : 1)->trigger(); }, 300});
    rows.append({QStringLiteral("user guide open"), {}, [=] { menu->help_items.at(0)->trigger(); }, 100});
    rows.append({QStringLiteral("export 5 MiB demo archive"),
                 [&next_answer, &work] {
                     next_answer = work.filePath(QStringLiteral("out/demo"));
                     QFile::remove(work.filePath(QStringLiteral("out/demo.zip")));
                 },
                 [=] { menu->demo_items.at(0)->trigger(); }, 200});
    // A settle time of 2300 ms is longer than the stub's 2 s, so the service's answer arrives
    // inside the measured window.
    rows.append({QStringLiteral("show in file manager (service answers after 2 s)"),
                 {},
                 [&work] { Fun::explorerViewFile(work.filePath(QStringLiteral("tab0.ini"))); },
                 2300});
    rows.append({QStringLiteral("options dialog"), {}, [=] { menu->setting_items.at(0)->trigger(); }, 150});
    rows.append({QStringLiteral("About dialog"), {}, [=] { menu->help_items.at(2)->trigger(); }, 150});
    QDir().mkpath(work.filePath(QStringLiteral("out")));

    std::printf("%-52s %10s %10s\n", "menu command", "median ms", "worst ms");
    for (const Row& row : rows) {
        QList<double> gaps;
        for (int i = 0; i < repeats; ++i) {
            if (row.setup)
                row.setup();
            // The 50 ms pause lets the setup's own work finish before the measurement starts.
            waitMs(50);
            gaps << longestGap(row.command, row.settle_ms);
            // Every other visible top-level window, such as a dialog the command opened, is
            // closed, so each repeat starts from the main window alone.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != dlg.get() && w->isVisible())
                    w->close();
        }
        std::sort(gaps.begin(), gaps.end());
        // With the default 5 repeats, index 2 of the sorted gaps is the median and last() is the
        // worst.
        std::printf("%-52s %10.1f %10.1f\n", qPrintable(row.name), gaps.at(gaps.size() / 2), gaps.last());
    }
    // The main window is destroyed before guiShutdown.
    dlg.reset();
    guiShutdown();
    return 0;
}
