// Pinout output timings: the overlay text and file of a 200-pin, 40-group
// chip with every pin on a function (targets 2 ms and 20 ms), the PDF
// report of the built-in 48-pin chip (1 s) and of the 200-pin chip with long
// wrapped descriptions (2 s, 3 MB, three pages or more), and the chip
// picture of the 200-pin drawing (300 ms), and the command-line export from
// start to exit (2 s).
#include "language/languge.h"
#include "pinout/pinout_outputs.h"
#include "pinout/pinout_picture.h"
#include "pinout/pinout_report.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Puts the same description in both description slots.
QJsonArray fun(const QString& name, const QString& type, const QString& desc) {
    return QJsonArray{name, type, desc, desc};
}

// One peripheral signal per pin, cycling through 30 peripheral groups; the
// pins sit on ten ports P0 .. P9 of 20 pins each.
PinoutChipData synthetic200(const QString& desc_tail) {
    // One peripheral group: its signal suffixes and, at the same index, each signal's type.
    struct Kind {
        QString group;
        QStringList signal_names;
        QStringList types;
    };
    // 6 + 4 + 4 + 2 + 6 + 2 + 6 = 30 kinds, the 30 groups the pins cycle through.
    QList<Kind> kinds;
    for (int k = 0; k < 6; ++k)
        kinds.append({QString("UART%1").arg(k), {"TX", "RX"}, {"O", "I"}});
    for (int k = 0; k < 4; ++k)
        kinds.append({QString("SPI%1").arg(k), {"CS", "CLK", "MISO", "MOSI"}, {"O", "O", "I", "O"}});
    for (int k = 0; k < 4; ++k)
        kinds.append({QString("I2C%1").arg(k), {"SCL", "SDA"}, {"IO", "IO"}});
    for (int k = 0; k < 2; ++k)
        kinds.append({QString("I2S%1").arg(k), {"M_CLK", "M_SDI"}, {"O", "I"}});
    for (int k = 0; k < 6; ++k)
        kinds.append({QString("TIMER%1").arg(k), {"IN", "OUT"}, {"I", "O"}});
    for (int k = 0; k < 2; ++k)
        kinds.append({QString("QDEC%1").arg(k), {"A", "B"}, {"I", "I"}});
    kinds.append({"ADC", {"CH"}, {"I"}});
    kinds.append({"CLKTRIM", {"IN"}, {"I"}});
    kinds.append({"KS", {"ROW", "COL"}, {"I", "O"}});
    kinds.append({"PWM", {"CH"}, {"O"}});
    kinds.append({"PWM1", {"CH"}, {"O"}});
    kinds.append({"USB", {"DM", "DP"}, {"IO", "IO"}});
    QJsonArray pins;
    QStringList sel;
    for (int i = 0; i < 200; ++i) {
        const Kind& kind = kinds.at(i % kinds.size());
        // Pin 37 gets kind 7 (SPI1) and signal (37 / 30) % 4 = 1, which is CLK, so it is named
        // SPI1_CLK37 and sits on port P1.17; the index suffix keeps every name distinct.
        const int s = (i / kinds.size()) % kind.signal_names.size();
        const QString name = QString("%1_%2%3").arg(kind.group, kind.signal_names.at(s)).arg(i);
        const QString port = QString("P%1.%2").arg(i / 20).arg(i % 20);
        // Function 0 is the port and function 1 the peripheral; the groups are the port and the
        // kind, and the 10 ports plus 30 kinds give 40 group names.
        pins.append(QJsonObject{{"fun", QJsonArray{fun(port, "IO", port + " port"),
                                                   fun(name, kind.types.at(s), name + desc_tail)}},
                                {"group", QJsonArray{QString("P%1").arg(i / 20), kind.group}}});
        // sel holds each pin's chosen peripheral name, in pin order.
        sel.append(name);
    }
    const QJsonObject pack{{"mark", 1}, {"pin_view", QJsonArray{50, 50, 50, 50}}, {"pin_info", pins}};
    const QJsonObject type{{"name", "SYN200"}, {"packaging", "BGA 200-PIN"}, {"mark", 1}};
    const QJsonDocument doc(
        QJsonObject{{"chip_packagings", QJsonArray{pack}}, {"chip_types", QJsonArray{type}}});
    // The JSON goes through the library checker to get the packaging structure that the output
    // code reads; only its first packaging, the single one built above, is used.
    const LibResult lib = PinoutLibCtrl::getAndCheckLibDatas(doc);
    PinoutChipData d;
    const ChipPackaging& p = lib.second.packagings.at(0);
    d.chip_name = "SYN200";
    d.chip_type = "BGA 200-PIN";
    d.chip_view = p.pin_view;
    d.chip_pins = 200;
    d.group_list = PinoutLibCtrl::getGroupsImage(p);
    for (const QString& g : d.group_list)
        d.group_fun.append(PinoutLibCtrl::getChipGroupPinImage(p, g));
    for (const PinInfo& pin : p.pin_info)
        d.pins_fun.append(pin.fun);
    // Every pin selects function 1, its peripheral, so every pin is on a function.
    for (int i = 0; i < 200; ++i)
        d.pin_sel_idx.append({1, PinoutLibCtrl::IO_PIN});
    d.pin_sel_str = sel;
    // Called after the chip, function and selection fields are set, since it is handed the whole
    // data along with its pins_cfg_sel member.
    PinoutOutputs::completePaneCfg(d, d.pins_cfg_sel);
    return d;
}

// Loads the libraries under res/file of the source tree and takes the first chip type whose
// packaging has 48 pins; if there is none, the data stays default.
PinoutChipData builtin48() {
    PinoutLibCtrl lib(QDir(QStringLiteral(LMQ_SOURCE_DIR)).filePath("res/file"));
    lib.loadLibFromInLibPath();
    PinoutChipData d;
    for (int i = 0; i < lib.getAllChipTypeName().size(); ++i) {
        if (PinoutLibCtrl::getChipPinNums(lib.getIndexChipImage(i).packaging) != 48)
            continue;
        lib.setIndexChipImageForCurrent(i);
        d.chip_name = std::get<0>(lib.getCurrentChipNameAndPackaging());
        d.chip_type = std::get<1>(lib.getCurrentChipNameAndPackaging());
        d.chip_view = lib.getCurrentChipPinView();
        d.chip_pins = 48;
        d.pins_fun = lib.getCurrentChipPinsFuns();
        for (const auto& f : d.pins_fun)
            d.pin_sel_idx.append({f.size() > 1 ? 1 : 0, PinoutLibCtrl::IO_PIN});
        break;
    }
    return d;
}

void BM_OverlayText200(benchmark::State& state) {
    const PinoutChipData d = synthetic200(" function");
    state.SetLabel(QString("%1 groups").arg(d.group_list.size()).toStdString());
    // The chip is built once before the loop, so only the overlay text is timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(PinoutOutputs::overlayText(d, 2024));
}
BENCHMARK(BM_OverlayText200)->Unit(benchmark::kMicrosecond);

void BM_OverlayFile200(benchmark::State& state) {
    const PinoutChipData d = synthetic200(" function");
    QTemporaryDir dir;
    const QString path = dir.filePath("board.overlay");
    for (auto _ : state)
        benchmark::DoNotOptimize(PinoutOutputs::savePinoutOverlay(path, d));
    // Each iteration rewrites the same file; the size is that of the last write, read before the
    // temporary folder is removed at the end of the function.
    state.counters["bytes"] = QFileInfo(path).size();
}
BENCHMARK(BM_OverlayFile200)->Unit(benchmark::kMillisecond);

void BM_PdfBuiltin48(benchmark::State& state) {
    const PinoutChipData d = builtin48();
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    for (auto _ : state) {
        // The picture is painted inside the loop, so the report time includes painting.
        const QImage pic = PinoutPicture::getPinoutPaintPic(d);
        benchmark::DoNotOptimize(
            PinoutReport::savePinoutReport(path, PinoutPicture::reportData(d, pic), LGM_EN));
    }
    state.counters["bytes"] = QFileInfo(path).size();
}
BENCHMARK(BM_PdfBuiltin48)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PdfSynthetic200Long(benchmark::State& state) {
    // The 38-character phrase repeated 12 times adds 456 characters to every peripheral
    // description.
    const PinoutChipData d = synthetic200(QString(" carries a long description that wraps").repeated(12));
    QTemporaryDir dir;
    const QString path = dir.filePath("r.pdf");
    for (auto _ : state) {
        const QImage pic = PinoutPicture::getPinoutPaintPic(d);
        benchmark::DoNotOptimize(
            PinoutReport::savePinoutReport(path, PinoutPicture::reportData(d, pic), LGM_EN));
    }
    state.counters["bytes"] = QFileInfo(path).size();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // Pages are counted as occurrences of /Type /Page followed by a newline in the raw PDF, which
    // /Type /Pages does not match.
    state.counters["pages"] = f.readAll().count("/Type /Page\n");
}
BENCHMARK(BM_PdfSynthetic200Long)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Png200(benchmark::State& state) {
    const PinoutChipData d = synthetic200(" function");
    QTemporaryDir dir;
    const QString path = dir.filePath("chip.png");
    for (auto _ : state)
        benchmark::DoNotOptimize(PinoutPicture::savePicture(path, PinoutPicture::getPinoutPaintPic(d)));
    state.counters["bytes"] = QFileInfo(path).size();
}
BENCHMARK(BM_Png200)->Unit(benchmark::kMillisecond)->Iterations(5);

// The two halves of the picture: painting and PNG encoding.
void BM_Picture200Paint(benchmark::State& state) {
    const PinoutChipData d = synthetic200(" function");
    QImage pic;
    for (auto _ : state)
        pic = PinoutPicture::getPinoutPaintPic(d);
    // The label shows the size of the last painted picture.
    state.SetLabel(QString("%1 x %2").arg(pic.width()).arg(pic.height()).toStdString());
}
BENCHMARK(BM_Picture200Paint)->Unit(benchmark::kMillisecond)->Iterations(5);

// lmq-pinout-export from start to exit: overlay and PDF of built-in chip 0
// (target 2 s).
void BM_ProgramOverlayPdf(benchmark::State& state) {
    QTemporaryDir dir;
    QFile ini(dir.filePath("p.ini"));
    ini.open(QIODevice::WriteOnly);
    // The file is written once before the loop and read by every run.
    ini.write("PIN_CHIP_TYPE=0\nCHIP_RES_DIR=LUMIQOR\nPINOUT_SEL=[]\nPINS_CFG_SEL=[]\n");
    ini.close();
    for (auto _ : state) {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        // The relative file names resolve against the temporary folder, which is set as the
        // working directory.
        p.start(QStringLiteral(LMQ_PINOUT_EXPORT_EXE),
                {"p.ini", "--overlay", "b.overlay", "--pdf", "r.pdf", "--lang", "en"});
        // Waits up to 60 s; a nonzero exit code marks the benchmark as failed.
        p.waitForFinished(60000);
        if (p.exitCode() != 0)
            state.SkipWithError("lmq-pinout-export failed");
    }
}
// Real time is used because the work runs in a child process, whose CPU time the benchmark's own
// thread does not see.
BENCHMARK(BM_ProgramOverlayPdf)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The platform is set to offscreen only when none is already set, so a chosen platform is
    // kept; the GUI application has to exist before any painting.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Returns 0 whatever the benchmark results are.
    return 0;
}
