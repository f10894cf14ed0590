// lmq-pinout-export: writes the pinout tab's outputs (device-tree overlay,
// PDF report, chip picture) for a pin configuration file, without a window,
// for build scripts and CI. It reads the file as the tab's File menu opens
// it and writes what the tab would write for that state. The tool's
// settings file is neither read nor written.
#include "config/config.h"
#include "fun/fun.h"
#include "fun/safe_write.h"
#include "language/languge.h"
#include "pinout/pinout_model.h"
#include "pinout/pinout_outputs.h"
#include "pinout/pinout_picture.h"
#include "pinout/pinout_report.h"
#include "version/cli_info.h"
#include "version/version.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// Printed on standard output only for -h or --help, which exits 0; usage errors go through
// CliInfo::usageError instead.
const char kUsage[] =
    "Usage: lmq-pinout-export CONFIG.ini [--overlay F] [--pdf F] [--png F] [--lang en|cn] [--strict]\n"
    "\n"
    "Writes the pinout tab's outputs for a pin configuration file (saved by the tab's File menu)\n"
    "without a window: the device-tree overlay, the PDF report and the chip picture.\n"
    "\n"
    "Options:\n"
    "  --overlay F  device-tree overlay\n"
    "  --pdf F      PDF report\n"
    "  --png F      chip picture\n"
    "  --lang L     language of the report, en or cn (default cn, as the tool starts)\n"
    "  --strict     fail when the file's chip index, selection or configuration\n"
    "               does not fit and defaults stand in, or a configuration\n"
    "               entry lies outside the choices of its row\n"
    "  -h, --help   this help\n"
    "  --version    the version\n"
    "\n"
    "Outputs are written together: on failure none is replaced.\n"
    "Exit status: 0 done, 1 failed (reason on standard error), 2 usage.\n";

// Filled by parseArgs; an empty output path means that output is not made, and config may stay
// empty only when help or version was asked for.
struct Options {
    QString config;
    QString overlay;
    QString pdf;
    QString png;
    int language = LGM_CN;
    bool strict = false;
    bool help = false;
    bool version = false;
};

void err(const QString& text) {
    std::fprintf(stderr, "lmq-pinout-export: %s\n", qPrintable(text));
}

// False (with the reason) on a usage error.
bool parseArgs(const QStringList& args, Options* opt, QString* why) {
    // Starts at 1 because args comes from QCoreApplication::arguments(), whose first entry is the
    // program itself.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Takes the next argument and advances the loop's i past it, so the value is never read
        // again as an option or a file. For example, in "--pdf r.pdf a.ini", i moves to r.pdf and
        // the next pass sees a.ini.
        const auto value = [&](QString* out) {
            if (i + 1 >= args.size()) {
                *why = a + QStringLiteral(" needs a value");
                return false;
            }
            *out = args.at(++i);
            // An unset variable in a build script gives an empty name:
            // doing nothing would look like success.
            if (out->isEmpty()) {
                *why = a + QStringLiteral(" needs a value, not an empty one");
                return false;
            }
            return true;
        };
        if (a == QLatin1String("--overlay")) {
            if (!value(&opt->overlay))
                return false;
        } else if (a == QLatin1String("--pdf")) {
            if (!value(&opt->pdf))
                return false;
        } else if (a == QLatin1String("--png")) {
            if (!value(&opt->png))
                return false;
        } else if (a == QLatin1String("--lang")) {
            QString lang;
            if (!value(&lang))
                return false;
            if (lang != QLatin1String("en") && lang != QLatin1String("cn")) {
                *why = QStringLiteral("--lang takes en or cn");
                return false;
            }
            opt->language = lang == QLatin1String("en") ? LGM_EN : LGM_CN;
        } else if (a == QLatin1String("--strict")) {
            opt->strict = true;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            opt->help = true;
        } else if (a == QLatin1String("--version")) {
            opt->version = true;
        } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            *why = QStringLiteral("unknown option ") + a;
            return false;
        } else if (opt->config.isEmpty()) {
            // A lone "-" reaches this branch as the file name, because the option branch above
            // needs more than one character.
            opt->config = a;
        } else {
            *why = QStringLiteral("one configuration file only");
            return false;
        }
    }
    // Help and version are only recorded here, so an unknown option next to --help still fails as
    // a usage error before main looks at opt.help.
    if (opt->config.isEmpty() && !opt->help && !opt->version) {
        *why = QStringLiteral("no configuration file");
        return false;
    }
    return true;
}

// Where the state the tab arrives at differs from what the file holds:
// defaults stood in for the chip, the selection or configuration entries.
QStringList misfits(const QString& path, const PinoutModel& model, const PinoutChipData& d) {
    QStringList out;
    // A second configuration read straight from the file gives the values as written, before the
    // model replaced any of them, so the two can be compared.
    FaceConfig asked{QString()};
    asked.loadTabConfigFile(path, CfgArea::Pinout);
    const int chip = asked.intCfg(QStringLiteral("PIN_CHIP_TYPE"));
    // The model swaps a chip index its libraries lack for one of its own; a difference here is how
    // that swap is detected.
    if (chip != model.chipIndex())
        out << QStringLiteral("chip type index %1 does not exist; chip type %2 (%3 %4) stood in")
                   .arg(chip)
                   .arg(model.chipIndex())
                   .arg(d.chip_name, d.chip_type);
    const auto sel = PinoutModel::readTextList(asked.strCfg(QStringLiteral("PINOUT_SEL")));
    // An unreadable selection and one that differs from the model's pin_sel_str both count.
    if (!sel || *sel != d.pin_sel_str)
        out << QStringLiteral("the selection does not fit %1 %2; defaults stood in")
                   .arg(d.chip_name, d.chip_type);
    const QString cfg_text = asked.strCfg(QStringLiteral("PINS_CFG_SEL"));
    // When the list cannot be read, the per-group checks below are skipped and this is the only
    // configuration note.
    if (!PinoutModel::readListForm(cfg_text)) {
        out << QStringLiteral("the configuration cannot be read; defaults stood in");
        return out;
    }
    const PinsCfg file_cfg = PinoutModel::readCfgList(cfg_text);
    // Bounded by both sizes so that the .at(g) calls on group_list and pins_cfg_sel stay in range.
    for (int g = 0; g < d.group_list.size() && g < d.pins_cfg_sel.size(); ++g) {
        for (const PinCfgEntry& e :
             PinoutModel::outOfChoiceEntries(d.group_list.at(g), d.group_fun.at(g), d.pins_cfg_sel.at(g)))
            out << QStringLiteral(
                       "configuration of group %1: %2 holds [%3, %4], outside the choices of its row")
                       .arg(d.group_list.at(g), e.name)
                       .arg(e.mode)
                       .arg(e.value);
        // Any entry of the final configuration that the file's group lacks was filled in by
        // defaults (in run, completePaneCfg runs before this).
        for (const PinCfgEntry& e : d.pins_cfg_sel.at(g)) {
            if (!file_cfg.value(g).contains(e))
                out << QStringLiteral("configuration of group %1: %2 takes the default [%3, %4]")
                           .arg(d.group_list.at(g), e.name)
                           .arg(e.mode)
                           .arg(e.value);
        }
    }
    return out;
}

int run(const Options& opt) {
    FaceConfig settings{QString()}; // in memory only: never saved
    // The pin libraries come from the tool's resource path, as in the tab.
    PinoutLibCtrl lib(Fun::getRealPath(Version().res_file_path));
    lib.loadLibFromInLibPath();
    PinoutModel model(lib, settings);
    // Success is exactly 1; any other return value is treated as an unreadable file.
    if (model.loadConfigFromFile(opt.config) != 1) {
        err(QStringLiteral("%1: not a readable pin configuration file").arg(opt.config));
        return 1;
    }
    if (!model.hasChip()) {
        err(QStringLiteral("no chip type: no pin library was found"));
        return 1;
    }
    PinoutChipData d = model.data();
    // Fills in d's own pins_cfg_sel in place. It must run before misfits, which reports the
    // entries it adds as defaults.
    PinoutOutputs::completePaneCfg(d, d.pins_cfg_sel);
    QStringList notes = misfits(opt.config, model, d);
    // A truncated library search becomes a note as well, so --strict also fails on it.
    if (lib.extSearchTruncated()) {
        const LibSearchLimits bounds;
        notes << QStringLiteral(
                     "the library folder %1 was searched only to its bounds (%2 levels, %3 entries, "
                     "%4 s); libraries beyond them were not loaded")
                     .arg(lib.getExtLibDir())
                     .arg(bounds.max_depth)
                     .arg(bounds.max_entries)
                     .arg(bounds.max_ms / 1000);
    }
    // All notes are printed before a strict run gives up, so one run shows every reason.
    for (const QString& n : notes)
        err((opt.strict ? QStringLiteral("error: ") : QStringLiteral("warning: ")) + n);
    // Without --strict the notes stay warnings and the outputs are still made.
    if (opt.strict && !notes.isEmpty())
        return 1;

    // Every output is made in memory first and put in place together, so a
    // failed run leaves all earlier files as they were.
    QVector<safe_write::Output> outputs;
    QString why;
    if (!opt.overlay.isEmpty()) {
        QByteArray bytes;
        if (!PinoutOutputs::overlayBytes(d, &bytes, &why)) {
            err(QStringLiteral("%1: %2").arg(opt.overlay, why));
            return 1;
        }
        outputs.append({opt.overlay, bytes});
    }
    if (!opt.pdf.isEmpty() || !opt.png.isEmpty()) {
        // The chip picture is drawn once and serves both the PDF report and the PNG.
        const QImage picture = PinoutPicture::getPinoutPaintPic(d);
        QByteArray bytes;
        if (!opt.pdf.isEmpty()) {
            if (!PinoutReport::reportBytes(PinoutPicture::reportData(d, picture), opt.language, &bytes)) {
                err(QStringLiteral("%1: the PDF report cannot be made").arg(opt.pdf));
                return 1;
            }
            outputs.append({opt.pdf, bytes});
        }
        if (!opt.png.isEmpty()) {
            if (!PinoutPicture::pictureBytes(picture, &bytes, &why)) {
                err(QStringLiteral("%1: %2").arg(opt.png, why));
                return 1;
            }
            outputs.append({opt.png, bytes});
        }
    }
    QString failed;
    // On failure, failed names the output that could not be put in place, and nothing is replaced.
    if (!safe_write::writeAll(outputs, &why, &failed)) {
        err(QStringLiteral("%1: %2; no output was written").arg(failed, why));
        return 1;
    }
    return 0;
}

// Standard error carries the program's own reasons only; Qt's notes about
// the environment (no runtime folder, font fallbacks) would drown them in CI
// logs. Set LMQ_EXPORT_QT_MESSAGES to see them.
void quietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& msg) {
    // Critical and fatal messages always pass; all others are printed only when the variable is
    // set.
    if (type == QtCriticalMsg || type == QtFatalMsg || qEnvironmentVariableIsSet("LMQ_EXPORT_QT_MESSAGES"))
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

} // namespace

int main(int argc, char** argv) {
    // Fonts and painting need a GUI application, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Installed before QGuiApplication is built, so messages from the platform start-up are
    // filtered too.
    qInstallMessageHandler(quietQtMessages);
    QGuiApplication app(argc, argv);
    Options opt;
    QString why;
    // QCoreApplication::arguments() needs the application object, so parsing comes after it.
    if (!parseArgs(QCoreApplication::arguments(), &opt, &why))
        return CliInfo::usageError("lmq-pinout-export", why);
    // Help is checked before version, so with both options only the help is printed.
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (opt.version)
        return CliInfo::printVersion("lmq-pinout-export");
    return run(opt);
}
