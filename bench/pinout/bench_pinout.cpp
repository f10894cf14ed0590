// Pin library timings: the group states after each pin change (target well
// under 1 ms), a chip type change, and loading the built-in library.
#include "res/pinout_lib_ctrl.h"
#include "synthetic_chip.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString builtinDir() {
    // LMQ_SOURCE_DIR must be defined at build time; the built-in library is read from res/file
    // below it.
    return QDir(QStringLiteral(LMQ_SOURCE_DIR)).filePath("res/file");
}

struct Fixture {
    QTemporaryDir dir;
    // Members are built in order, so dir exists before ctrl uses its path.
    PinoutLibCtrl ctrl{dir.path()};
    Fixture() {
        // The synthetic chip is written into the folder before the library is loaded, so it is the
        // library's only chip.
        QFile f(dir.filePath("syn.json"));
        if (f.open(QIODevice::WriteOnly))
            f.write(synthetic_chip::synthetic200());
        f.close();
        ctrl.loadLibFromInLibPath();
    }
};

// A selection with a few functions chosen, as after some user changes.
QStringList someSelection(const PinoutLibCtrl& ctrl) {
    QStringList sel = ctrl.getCurrentChipPinsDefaultSel();
    const auto funs = ctrl.getCurrentChipPinsFuns();
    // Every third pin (0, 3, 6, …) that has more than one function gets its second function; the
    // other pins keep their defaults.
    for (int i = 0; i < sel.size(); i += 3) {
        if (funs.at(i).size() > 1)
            sel[i] = PinoutLibCtrl::getFunName(funs.at(i).at(1));
    }
    return sel;
}

// Finds the chip with the most pins. A tie keeps the earlier chip, and an empty library gives 0.
int largestBuiltin(const PinoutLibCtrl& ctrl) {
    int best = 0;
    int pins = -1;
    for (int i = 0; i < ctrl.getAllChipTypeName().size(); ++i) {
        const int n = PinoutLibCtrl::getChipPinNums(ctrl.getIndexChipImage(i).packaging);
        if (n > pins) {
            pins = n;
            best = i;
        }
    }
    return best;
}

void BM_GroupStateBuiltinLargest(benchmark::State& state) {
    PinoutLibCtrl ctrl(builtinDir());
    ctrl.loadLibFromInLibPath();
    ctrl.setIndexChipImageForCurrent(largestBuiltin(ctrl));
    const QStringList sel = someSelection(ctrl);
    state.SetLabel(
        QString("%1 pins, %2 groups").arg(sel.size()).arg(ctrl.getCurrentChipGroups().size()).toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(ctrl.getCurrentChipGroupState(sel));
}
BENCHMARK(BM_GroupStateBuiltinLargest)->Unit(benchmark::kMicrosecond);

void BM_GroupStateSynthetic200(benchmark::State& state) {
    Fixture fx;
    fx.ctrl.setIndexChipImageForCurrent(0);
    const QStringList sel = someSelection(fx.ctrl);
    state.SetLabel(QString("%1 pins, %2 groups")
                       .arg(sel.size())
                       .arg(fx.ctrl.getCurrentChipGroups().size())
                       .toStdString());
    for (auto _ : state)
        benchmark::DoNotOptimize(fx.ctrl.getCurrentChipGroupState(sel));
}
BENCHMARK(BM_GroupStateSynthetic200)->Unit(benchmark::kMicrosecond);

// The same states with the group rows rebuilt from the packaging each time.
void BM_GroupStateSynthetic200Rebuilt(benchmark::State& state) {
    Fixture fx;
    fx.ctrl.setIndexChipImageForCurrent(0);
    const QStringList sel = someSelection(fx.ctrl);
    const ChipPackaging packaging = fx.ctrl.getIndexChipImage(0).packaging;
    for (auto _ : state) {
        QList<PinoutLibCtrl::GroupState> states;
        // Calls the static functions for each group, so no rows cached in ctrl are used.
        for (const QString& g : PinoutLibCtrl::getGroupsImage(packaging))
            states.append(
                PinoutLibCtrl::calcGroupState(g, PinoutLibCtrl::getChipGroupPinImage(packaging, g), sel));
        benchmark::DoNotOptimize(states);
    }
}
BENCHMARK(BM_GroupStateSynthetic200Rebuilt)->Unit(benchmark::kMicrosecond);

void BM_ChipTypeChangeSynthetic200(benchmark::State& state) {
    Fixture fx;
    // Selects the same chip every iteration.
    for (auto _ : state)
        benchmark::DoNotOptimize(fx.ctrl.setIndexChipImageForCurrent(0));
}
BENCHMARK(BM_ChipTypeChangeSynthetic200)->Unit(benchmark::kMicrosecond);

void BM_LoadBuiltinLibrary(benchmark::State& state) {
    // Constructs and loads the controller inside the loop, so each iteration pays the whole load.
    for (auto _ : state) {
        PinoutLibCtrl ctrl(builtinDir());
        ctrl.loadLibFromInLibPath();
        benchmark::DoNotOptimize(ctrl.getInLibImage().size());
    }
}
BENCHMARK(BM_LoadBuiltinLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
