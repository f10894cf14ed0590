// Pin library timings: the group states after each pin change (target well
// under 1 ms), a chip type change, and loading the built-in library.
#include "res/pinout_lib_ctrl.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString builtinDir() {
    return QDir(QStringLiteral(LMQ_SOURCE_DIR)).filePath("res/file");
}

QJsonArray fun(const QString& name) {
    return QJsonArray{name, "IO", name + " en", name + " cn"};
}

// 200 pins on four sides, 25 port groups and 15 peripheral groups; each pin
// carries its port function and three peripheral signals.
QByteArray synthetic200() {
    QStringList signals_list;
    for (int k = 0; k < 4; ++k)
        for (const char* s : {"TX", "RX", "CTS", "RTS"})
            signals_list << QString("UART%1_%2").arg(k).arg(s);
    for (int k = 0; k < 3; ++k)
        for (const char* s : {"CS", "CLK", "MISO", "MOSI"})
            signals_list << QString("SPI%1_%2").arg(k).arg(s);
    for (int k = 0; k < 3; ++k)
        for (const char* s : {"SCL", "SDA"})
            signals_list << QString("I2C%1_%2").arg(k).arg(s);
    for (const char* s : {"M_CLK", "M_WS", "M_SDO", "M_SDI", "S_CLK", "S_WS", "S_SDO", "S_SDI", "MCLK"})
        signals_list << QString("I2S0_%1").arg(s);
    signals_list << "USB_DM"
                 << "USB_DP"
                 << "TIMER0_IN"
                 << "TIMER0_OUT";
    for (int k = 0; k < 8; ++k)
        signals_list << QString("ADC_CH%1").arg(k) << QString("PWM_CH%1").arg(k);
    QJsonArray pins;
    for (int i = 0; i < 200; ++i) {
        const QString port = QString("P%1").arg(i / 8);
        QJsonArray funs{fun(QString("%1.%2").arg(port).arg(i % 8))};
        QStringList groups{port};
        for (int k = 0; k < 3; ++k) {
            const QString f = signals_list.at((3 * i + k) % signals_list.size());
            funs.append(fun(f));
            const QString g = f.left(f.indexOf('_'));
            if (!groups.contains(g))
                groups << g;
        }
        pins.append(QJsonObject{{"fun", funs}, {"group", QJsonArray::fromStringList(groups)}});
    }
    const QJsonObject pack{{"mark", 1}, {"pin_view", QJsonArray{50, 50, 50, 50}}, {"pin_info", pins}};
    const QJsonObject type{{"name", "SYN200"}, {"packaging", "BGA 200-PIN"}, {"mark", 1}};
    return QJsonDocument(QJsonObject{{"chip_packagings", QJsonArray{pack}}, {"chip_types", QJsonArray{type}}})
        .toJson();
}

struct Fixture {
    QTemporaryDir dir;
    PinoutLibCtrl ctrl{dir.path()};
    Fixture() {
        QFile f(dir.filePath("syn.json"));
        if (f.open(QIODevice::WriteOnly))
            f.write(synthetic200());
        f.close();
        ctrl.loadLibFromInLibPath();
    }
};

// A selection with a few functions chosen, as after some user changes.
QStringList someSelection(const PinoutLibCtrl& ctrl) {
    QStringList sel = ctrl.getCurrentChipPinsDefaultSel();
    const auto funs = ctrl.getCurrentChipPinsFuns();
    for (int i = 0; i < sel.size(); i += 3) {
        if (funs.at(i).size() > 1)
            sel[i] = PinoutLibCtrl::getFunName(funs.at(i).at(1));
    }
    return sel;
}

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
        for (const QString& g : PinoutLibCtrl::getGroupsImage(packaging))
            states.append(
                PinoutLibCtrl::calcGroupState(g, PinoutLibCtrl::getChipGroupPinImage(packaging, g), sel));
        benchmark::DoNotOptimize(states);
    }
}
BENCHMARK(BM_GroupStateSynthetic200Rebuilt)->Unit(benchmark::kMicrosecond);

void BM_ChipTypeChangeSynthetic200(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state)
        benchmark::DoNotOptimize(fx.ctrl.setIndexChipImageForCurrent(0));
}
BENCHMARK(BM_ChipTypeChangeSynthetic200)->Unit(benchmark::kMicrosecond);

void BM_LoadBuiltinLibrary(benchmark::State& state) {
    for (auto _ : state) {
        PinoutLibCtrl ctrl(builtinDir());
        ctrl.loadLibFromInLibPath();
        benchmark::DoNotOptimize(ctrl.getInLibImage().size());
    }
}
BENCHMARK(BM_LoadBuiltinLibrary)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
