// Pinout tab timings on the built-in 48-pin chip and a synthetic 200-pin,
// 40-group chip ([50, 50, 50, 50]): one pin function change end to end
// (settings, group states, list, drawing repainted, every configuration
// page), one paint at 1920 x 1080, one hit test, a pointer move over the same
// pin, a chip type change with every pane rebuilt and a language switch.
// A plain timing program: run it by hand, build/bench/bench_pinout_tab.
#include "../bench_clock.h"
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "pinout/paint_pintout_view.h"
#include "pinout/pinout_paint_dlg.h"
#include "pinout/pointout_dlg.h"
#include "splitter/splitter.h"
#include "synthetic_chip.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

bool writePack(const QString& path, const QByteArray& json) {
    QFile f(path);
    // Succeeds when the file opens and at least one byte of the encoded pack is written.
    return f.open(QIODevice::WriteOnly) && f.write(PinoutLibCtrl::encodePackBytes(json)) > 0;
}

struct Stats {
    double median = 0, p99 = 0, max = 0;
    double cpu_median = 0; // this thread's CPU time
};

// setup runs before each timed call and is not counted. Wall time and this thread's CPU time are
// kept as separate samples.
Stats measure(int runs, const std::function<void()>& fn, const std::function<void()>& setup = {}) {
    std::vector<double> ms, cpu;
    QElapsedTimer t;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        const double c0 = bench::threadCpuMs();
        t.start();
        fn();
        ms.push_back(t.nsecsElapsed() / 1e6);
        cpu.push_back(bench::threadCpuMs() - c0);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(cpu.begin(), cpu.end());
    // The p99 index is size*99/100, capped at the last sample. For 400 runs that is index 396; for
    // 10 runs it is index 9, the maximum.
    return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back(),
            cpu[cpu.size() / 2]};
}

void report(const char* what, const Stats& s, const char* target) {
    // The load average is read when the line prints, so each result shows the machine's load at
    // that moment.
    std::printf("%-44s median %8.3f ms  p99 %8.3f ms  max %8.3f ms  CPU median %8.3f ms  (%s) %s\n", what,
                s.median, s.p99, s.max, s.cpu_median, target, bench::Load().text);
}

int chipIndex(PointoutDlg& dlg, const QString& name) {
    const QStringList items = dlg.model().chipItems();
    // The name must be followed by a space, so "LMQ4720" does not match a longer name that starts
    // the same way. The function returns -1 when nothing matches.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(name + " "))
            return i;
    return -1;
}

void benchChip(PointoutDlg& dlg, const QString& name, int other) {
    const int idx = chipIndex(dlg, name);
    dlg.setChipTypeChanged(idx);
    QCoreApplication::processEvents();
    PaintPintoutView* view = dlg.paint_dlg->paintWidget;
    const PinoutChipData& d = dlg.model().data();
    std::printf("\n%s: %d pins, %d groups, drawing %dx%d\n", qPrintable(name), d.chip_pins,
                int(d.group_list.size()), view->width(), view->height());

    // IO pins with an alternative function, changed in turn.
    QList<int> io;
    // Only IO pins with at least one alternative function are changed.
    for (int i = 0; i < d.chip_pins; ++i)
        if (d.pin_sel_idx[i].mode == PinoutLibCtrl::IO_PIN && d.pins_fun[i].size() > 1)
            io << i;
    int step = 0;
    report("pin function change end to end",
           measure(400,
                   [&] {
                       // The step moves through the pins first, then through the functions. For
                       // example, with 10 pins and step 13, pin io[3] is used; if that pin has 3
                       // functions, function index 1 + 1 % 2 = 2 is chosen.
                       const int pin = io[step % io.size()];
                       const QList<PinFun>& funs = dlg.model().data().pins_fun[pin];
                       const QString f =
                           PinoutLibCtrl::getFunName(funs[1 + (step / io.size()) % (funs.size() - 1)]);
                       ++step;
                       // When the pin already has function f, an empty string is passed instead,
                       // so the call always makes a change.
                       dlg.paintPinSelectionUpdated(pin,
                                                    dlg.model().data().pin_sel_str[pin] == f ? QString() : f);
                       // repaint() paints at once, so the drawing is part of the measured time.
                       view->repaint();
                   }),
           "median < 16, p99 < 33");

    // One paint at 1920 x 1080.
    const ChipPaintFonts fonts = ChipPaintFonts::make(view->input().pins_fun);
    const ChipGeometry geo =
        PinoutGeometry::calcChipView(view->input().pin_view, fonts.metrics, QSizeF(1920, 1080));
    QImage img(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    ChipPaintView pv;
    // Setting a hover pin and point includes the hover drawing in the paint. When io is empty,
    // io.value(0) gives 0.
    pv.hover_pin = io.value(0);
    pv.hover_point = QPointF(900, 500);
    report("one paint 1920x1080",
           measure(100,
                   [&] {
                       img.fill(Qt::white);
                       QPainter p(&img);
                       ChipPaint::paintChip(p, img.size(), view->input(), fonts, geo, pv, QImage());
                   }),
           "CPU <= 4");

    // The same at the chip's natural size (k = 1): full-size texts.
    ChipPaintView natural = pv;
    // A scale of 1/k cancels the fit-to-window factor, so texts are drawn at full size.
    natural.view.scale = 1 / geo.k;
    report("one paint 1920x1080 at natural size",
           measure(100,
                   [&] {
                       img.fill(Qt::white);
                       QPainter p(&img);
                       ChipPaint::paintChip(p, img.size(), view->input(), fonts, geo, natural, QImage());
                   }),
           "CPU <= 4");
    report("texts measured and prepared (once per chip)",
           measure(20, [&] { ChipPaintFonts::make(view->input().pins_fun); }), "");

    // Hit tests over a grid of pointer positions (per test).
    std::vector<QPointF> pts;
    // A 7 px grid over 1920 x 1080 gives 275 x 155 = 42 625 positions per run.
    for (int y = 0; y < 1080; y += 7)
        for (int x = 0; x < 1920; x += 7)
            pts.emplace_back(x, y);
    // Writing each result into the volatile sink keeps the calls from being dropped.
    volatile int sink = 0;
    const Stats hit = measure(20, [&] {
        for (const QPointF& p : pts)
            sink = sink + PinoutGeometry::calcMoveOnPin(geo, ViewState(), QSizeF(1920, 1080), p, -1);
    });
    std::printf("%-52s mean %8.3f us per test                    (< 20 us)\n", "one hit test",
                hit.median * 1000 / pts.size());

    // A pointer move over the same pin repaints nothing.
    const int pin = io.value(0);
    int side = 0, pos = 0;
    PinoutGeometry::pinSide(view->geometry(), pin, &side, &pos);
    const QPointF c(view->width() / 2.0, view->height() / 2.0);
    // The pointer is placed at the centre of the pin's rectangle, computed for a drawing centred
    // in the view.
    const QPointF at = PinoutGeometry::pinRect(view->geometry(), c, side, pos).center();
    auto move = [&](const QPointF& p) {
        QMouseEvent e(QEvent::MouseMove, p, view->mapToGlobal(p.toPoint()), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(view, &e);
        QCoreApplication::processEvents();
    };
    move(at);
    const int before = view->paintCount();
    for (int i = 0; i < 20; ++i)
        move(at + QPointF(i % 2, 0));
    std::printf("%-52s %d repaints                               (0)\n", "20 pointer moves over the same pin",
                view->paintCount() - before);

    int flip = 0;
    report("chip type change, panes rebuilt",
           measure(10,
                   [&] {
                       // flip starts at 0, so the runs alternate other, idx, other, … and every
                       // run is a real change.
                       dlg.setChipTypeChanged(flip++ % 2 ? idx : other);
                       QCoreApplication::processEvents();
                   }),
           "< 150");
    // Selecting idx again makes sure the language runs work on the chip being measured.
    dlg.setChipTypeChanged(idx);
    // The language's own switch restyles the whole application (message
    // box button texts); the tab's part is the refresh of its panes.
    report("language switch: texts and message-box style",
           measure(6,
                   [&] {
                       gol.language->setModel(gol.language->isChineseModel() ? LGM_EN : LGM_CN);
                       QCoreApplication::processEvents();
                   }),
           "shell");
    // The language switch runs in the untimed setup, so only the tab's own refresh is measured.
    report("language switch: the tab's panes",
           measure(
               6,
               [&] {
                   dlg.reflashView();
                   QCoreApplication::processEvents();
               },
               [&] {
                   gol.language->setModel(gol.language->isChineseModel() ? LGM_EN : LGM_CN);
                   QCoreApplication::processEvents();
               }),
           "< 150");
}

} // namespace

int main(int argc, char** argv) {
    // An explicitly set platform is kept; offscreen is used only when none is given.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // With stdout unbuffered, each result line appears as soon as it is printed.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkpath("libs");
    QFile builtin(QDir(LMQ_SOURCE_DIR).filePath("res/file/lmq472x_pinout.json"));
    if (!builtin.open(QIODevice::ReadOnly) || !writePack("libs/a_builtin.pack", builtin.readAll()) ||
        !writePack("libs/b_syn.pack", synthetic_chip::synthetic200())) {
        std::printf("cannot prepare the libraries\n");
        return 1;
    }
    guiInit(&app);
    // The tab reads chip libraries from CHIP_RES_DIR, which now points at the two packs just
    // written.
    gol.face_cfg->setStrCfgValue("CHIP_RES_DIR", dir.path() + "/libs");
    {
        PointoutDlg dlg;
        dlg.resize(2400, 1120);
        dlg.show();
        QCoreApplication::processEvents();
        dlg.initFaceView();
        dlg.reflashView();
        // The third pane gets 1930 px, so the drawing is close to 1920 px wide.
        dlg.splitter->setSizes({220, 220, 1930});
        QCoreApplication::processEvents();
        // This chip is the other one used for the chip type change. It is -1 when LMQ4720 is
        // absent.
        const int small = chipIndex(dlg, "LMQ4720");
        benchChip(dlg, "LMQ4722", small);
        benchChip(dlg, "SYN200", small);
    }
    // The dialog's block has ended, so the dialog is gone before guiShutdown runs.
    guiShutdown();
    return 0;
}
