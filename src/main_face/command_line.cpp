/*
 * Parses the tool's own options, help and version, from argv with no application object. Qt's
 * platform options are registered but hidden, so the parser accepts them. The returned result
 * tells main whether to run or to print and exit with a code.
 */
#include "main_face/command_line.h"
#include "version/version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace {

// QApplication's own options; value-taking ones consume the next argument.
const char* const kQtValueOptions[] = {"platform",        "platformpluginpath",
                                       "platformtheme",   "plugin",
                                       "qwindowgeometry", "qwindowicon",
                                       "qwindowtitle",    "style",
                                       "stylesheet",      "display",
                                       "geometry",        "title",
                                       "session",         "name",
                                       "dialogs",         "widgetcount"};
// These take no value and are registered as plain flags, so the parser does not consume the
// argument that follows them.
const char* const kQtFlagOptions[] = {"reverse", "nograb", "dograb", "sync", "qmljsdebugger", "testability"};

void addHiddenQtOptions(QCommandLineParser& parser) {
    for (const char* name : kQtValueOptions) {
        // Giving a value name makes the parser take the next argument, as in "-style fusion", as
        // this option's value rather than as a positional argument.
        QCommandLineOption opt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        opt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(opt);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption opt(QString::fromLatin1(name));
        opt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(opt);
    }
}

QString versionLine() {
    const Version v;
    return v.name + QLatin1Char(' ') + v.calcVersionStr() + QLatin1Char('\n');
}

} // namespace

CommandLineResult parseToolCommandLine(int argc, char* argv[]) {
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // Single-dash words such as -platform parse as one long option, not as a cluster of one-letter
    // flags.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Tool box for boards with LMQ472x Bluetooth LE chips: RF test, RF signal collection, "
                       "pinout configuration and firmware download."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Print the name and version, then exit."));
    parser.addOption(help);
    parser.addOption(version);
    addHiddenQtOptions(parser);

    CommandLineResult r;
    // Unknown options end the run with exit code 2 and the parser's message on standard error.
    if (!parser.parse(args)) {
        r.action = CommandLineResult::Action::Exit;
        r.exit_code = 2;
        r.err = parser.errorText() + QStringLiteral("\nTry '--help'.\n");
        return r;
    }
    // Any positional argument is refused the same way, with exit code 2.
    if (!parser.positionalArguments().isEmpty()) {
        r.action = CommandLineResult::Action::Exit;
        r.exit_code = 2;
        r.err = QStringLiteral("Unexpected argument '%1'.\nTry '--help'.\n")
                    .arg(parser.positionalArguments().first());
        return r;
    }
    // Help is checked before version, so "-h -v" prints only the help. The usage text is written
    // out here and lists just the two visible options.
    if (parser.isSet(help)) {
        r.action = CommandLineResult::Action::Exit;
        const Version v;
        r.out = QStringLiteral("Usage: %1 [options]\n\n%2\n\nOptions:\n"
                               "  -h, --help     Show this help.\n"
                               "  -v, --version  Print the name and version, then exit.\n")
                    .arg(v.name, parser.applicationDescription());
        return r;
    }
    // The version exit keeps exit_code 0. With neither option set, the default Run result is
    // returned.
    if (parser.isSet(version)) {
        r.action = CommandLineResult::Action::Exit;
        r.out = versionLine();
    }
    return r;
}
