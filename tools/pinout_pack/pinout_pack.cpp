// lmq-pinout-pack: checks a pin library (".json") and packs it into the
// scrambled ".pack" form that the pinout tab loads from its external folder.
//
// The forms it takes and its exit status are in kHelp below.
#include "res/pinout_lib_ctrl.h"
#include "version/cli_info.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Writes the text as UTF-8 bytes with a newline, whatever the console's locale.
void out(FILE* f, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
}

const char kHelp[] =
    "Usage: lmq-pinout-pack --check LIBRARY.json\n"
    "  or:  lmq-pinout-pack [--no-check] LIBRARY.json [-o OUT.pack]\n"
    "\n"
    "Checks a pin library for the pinout tab and packs it into the scrambled \".pack\" form\n"
    "that the tab loads from its external library folder.\n"
    "\n"
    "Options:\n"
    "  --check      check the library only; prints its packagings, pins and chip types\n"
    "  --no-check   pack without checking the library first\n"
    "  -o OUT.pack  where to write (default: the library's path with the extension .pack;\n"
    "               a name without an extension gets .pack)\n"
    "  -h, --help   this help\n"
    "  --version    the version\n"
    "\n"
    "Exit status: 0 done, 1 the library is invalid or cannot be packed, 2 wrong usage.\n";

int usage(const QString& why) {
    return CliInfo::usageError("lmq-pinout-pack", why);
}

// Totals the pins over all packagings; it always returns 0, so a valid --check run exits 0.
int summary(const PinoutLib& lib) {
    int pins = 0;
    for (const ChipPackaging& p : lib.packagings)
        pins += p.pin_info.size();
    out(stdout, QStringLiteral("%1 packagings, %2 pins, %3 chip types")
                    .arg(lib.packagings.size())
                    .arg(pins)
                    .arg(lib.types.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool check_only = false;
    bool check = true;
    QString input;
    QString output;
    // The first pass lets -h/--help and --version win wherever they stand, even next to options
    // the second pass would reject.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (a == QLatin1String("--version"))
            return CliInfo::printVersion("lmq-pinout-pack");
    }
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // The argument after -o is taken as the file name even when it starts with '-'; an -o at
        // the end is a usage error.
        if (a == QLatin1String("--check"))
            check_only = true;
        else if (a == QLatin1String("--no-check"))
            check = false;
        else if (a == QLatin1String("-o") && i + 1 < args.size())
            output = args.at(++i);
        else if (a == QLatin1String("-o"))
            return usage(QStringLiteral("-o needs a file name"));
        else if (a.startsWith(QLatin1Char('-')))
            return usage(QStringLiteral("unknown option \"%1\"").arg(a));
        else if (!input.isEmpty())
            return usage(QStringLiteral("one library only"));
        else
            input = a;
    }
    if (input.isEmpty())
        return usage(QStringLiteral("no library given"));
    // For example, "--check lib.json -o x.pack" exits 2, because checking writes nothing.
    if (check_only && (!check || !output.isEmpty()))
        return usage(QStringLiteral("--check only checks; it takes neither --no-check nor -o"));

    QString why;
    if (check_only) {
        const LibResult lib = PinoutLibCtrl::loadLibJsonFile(input, &why);
        // On failure, first is false and why holds the reason; second is used only when first is
        // true.
        if (!lib.first) {
            out(stderr, QStringLiteral("%1: invalid library: %2").arg(input, why));
            return 1;
        }
        out(stdout, QStringLiteral("%1: valid library").arg(input));
        return summary(lib.second);
    }
    QString written;
    // With an empty output, encodeJsonFile picks the path itself and reports it in written. When
    // check is false, the library is packed without checking it first.
    if (!PinoutLibCtrl::encodeJsonFile(input, output, check, &why, &written)) {
        out(stderr, QStringLiteral("%1: not packed: %2").arg(input, why));
        return 1;
    }
    out(stdout, QStringLiteral("%1: packed into %2").arg(input, written));
    return 0;
}
