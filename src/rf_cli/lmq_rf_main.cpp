// lmq-rf: the RF tests of the RF test tab from the command line.
#include "rf_cli/rf_cli_options.h"
#include "rf_cli/rf_cli_run.h"
#include "rf_cli/rf_cli_stop.h"
#include "version/cli_info.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // The first argument is the program path, so it is dropped and the parser sees only options.
    args.removeFirst();
    const RfCliParse parse = RfCli::parseArguments(args);
    // Version and help are checked before ok, so either request is answered even when other
    // arguments fail to parse.
    if (parse.version)
        return CliInfo::printVersion("lmq-rf");
    if (parse.help) {
        std::fputs(qPrintable(RfCli::usageText()), stdout);
        return EXIT_PASS;
    }
    if (!parse.ok)
        return CliInfo::usageError("lmq-rf", parse.error);
    // Static storage keeps the flag's address valid for the whole process, since that address goes
    // to the signal setup and a reference goes to the run.
    static std::atomic<bool> stop{false};
    RfCli::installStopSignals(&stop);
    return RfCliRun(parse.options, stop).run();
}
