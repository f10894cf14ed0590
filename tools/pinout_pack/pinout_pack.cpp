// lmq-pinout-pack: checks a pin library (".json") and packs it into the
// scrambled ".pack" form that the pinout tab loads from its external folder.
//
//   lmq-pinout-pack --check lib.json           check only
//   lmq-pinout-pack lib.json [-o out.pack]     check, then pack
//   lmq-pinout-pack --no-check lib.json        pack without checking
//
// Exit status: 0 done, 1 the library is invalid or cannot be packed,
// 2 wrong usage.
#include "res/pinout_lib_ctrl.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void out(FILE* f, const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
}

int usage() {
    out(stderr,
        QStringLiteral("usage: lmq-pinout-pack [--check | --no-check] <library.json> [-o <out.pack>]"));
    return 2;
}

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
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--check"))
            check_only = true;
        else if (a == QLatin1String("--no-check"))
            check = false;
        else if (a == QLatin1String("-o") && i + 1 < args.size())
            output = args.at(++i);
        else if (a.startsWith(QLatin1Char('-')) || !input.isEmpty())
            return usage();
        else
            input = a;
    }
    if (input.isEmpty() || (check_only && (!check || !output.isEmpty())))
        return usage();

    QString why;
    if (check_only) {
        const LibResult lib = PinoutLibCtrl::loadLibJsonFile(input, &why);
        if (!lib.first) {
            out(stderr, QStringLiteral("%1: invalid library: %2").arg(input, why));
            return 1;
        }
        out(stdout, QStringLiteral("%1: valid library").arg(input));
        return summary(lib.second);
    }
    QString written;
    if (!PinoutLibCtrl::encodeJsonFile(input, output, check, &why, &written)) {
        out(stderr, QStringLiteral("%1: not packed: %2").arg(input, why));
        return 1;
    }
    out(stdout, QStringLiteral("%1: packed into %2").arg(input, written));
    return 0;
}
