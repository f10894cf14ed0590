// lmq-rssi: RSSI collection from the RSSI viewer board to CSV.
#include "rf_cli/rf_cli_run.h"
#include "rf_cli/rf_cli_stop.h"
#include "rf_cli/rssi_cli.h"
#include "version/cli_info.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Without the program path, the list holds only the options the person typed.
    args.removeFirst();
    const RssiCliParse parse = RssiCli::parseArguments(args);
    // The version and help requests come before the ok test, so they still work alongside
    // arguments the parser rejects.
    if (parse.version)
        return CliInfo::printVersion("lmq-rssi");
    if (parse.help) {
        std::fputs(qPrintable(RssiCli::usageText()), stdout);
        return EXIT_PASS;
    }
    if (!parse.ok)
        return CliInfo::usageError("lmq-rssi", parse.error);
    // Being static, the flag lives past this frame; the stop signals get its address and the
    // collection run reads it.
    static std::atomic<bool> stop{false};
    RfCli::installStopSignals(&stop);
    return RssiCli::run(parse.options, stop);
}
