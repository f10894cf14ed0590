// lmq-sim-rssi-board: a simulated RSSI viewer board on a virtual serial port.
// Runs until SIGINT or SIGTERM; prints the port name to give the tool.
#include "rssi_board/rssi_board_sim.h"
#include "serial_port/serial_port_ctrl.h"
#include "version/cli_info.h"

#include <QString>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace {
// The default folder shown is computed when usage runs, so a --dir given before --help already
// shows up in it.
void usage() {
    std::printf("Usage: lmq-sim-rssi-board [options]\n"
                "\n"
                "A simulated RSSI viewer board on a virtual serial port, for the RF signal collection tab\n"
                "and lmq-rssi. Prints the port's name and runs until SIGINT or SIGTERM.\n"
                "\n"
                "Options:\n"
                "  --name NAME     publish the port as NAME in the virtual port folder (default rssi-board)\n"
                "  --dir DIR       folder of the virtual ports (default %s)\n"
                "  --refuse-start  answer start commands with failure\n"
                "  --silent        answer no command at all\n"
                "  --no-faults     no corrupt, foreign or garbage frames\n"
                "  --stream        stream the full range from the start, as a board left collecting\n"
                "  --seed N        seed of the simulated spectrum\n"
                "  -h, --help      this help\n"
                "  --version       the version\n",
                qPrintable(CliInfo::perUserPath(SerialPortFind::virtualPortDir())));
}
} // namespace

int main(int argc, char** argv) {
    QString name = QStringLiteral("rssi-board");
    bool refuse = false, silent = false, faults = true, stream = false;
    quint32 seed = 1;
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last falls through to the unknown-option error.
        const bool has_value = i + 1 < argc;
        if (!std::strcmp(argv[i], "--name") && has_value) {
            name = QString::fromLocal8Bit(argv[++i]);
        } else if (!std::strcmp(argv[i], "--dir") && has_value) {
            SerialPortFind::setVirtualPortDir(QString::fromLocal8Bit(argv[++i]));
        } else if (!std::strcmp(argv[i], "--seed") && has_value) {
            // Text that is not a number gives 0, and the cast keeps only the low 32 bits.
            seed = quint32(std::strtoul(argv[++i], nullptr, 10));
        } else if (!std::strcmp(argv[i], "--refuse-start")) {
            refuse = true;
        } else if (!std::strcmp(argv[i], "--silent")) {
            silent = true;
        } else if (!std::strcmp(argv[i], "--no-faults")) {
            faults = false;
        } else if (!std::strcmp(argv[i], "--stream")) {
            stream = true;
        } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            usage();
            return 0;
        } else if (!std::strcmp(argv[i], "--version")) {
            // The process exits with whatever printVersion returns.
            return CliInfo::printVersion("lmq-sim-rssi-board");
        } else {
            return CliInfo::usageError("lmq-sim-rssi-board",
                                       QStringLiteral("unknown option or missing value \"%1\"")
                                           .arg(QString::fromLocal8Bit(argv[i])));
        }
    }
    // Block the stop signals in every thread; main waits for them below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // The mask is set before RssiBoardSim starts its thread, so that thread inherits it. SIGINT
    // and SIGTERM then stay pending for sigwait in any thread instead of ending the process.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    RssiBoardSim board(seed);
    if (refuse)
        board.setStartAnswer(RssiBoardSim::Answer::Refuse);
    if (silent) {
        // Applied after --refuse-start, so with both options the board stays silent, and stop
        // commands go unanswered too.
        board.setStartAnswer(RssiBoardSim::Answer::Silent);
        board.setStopAnswer(RssiBoardSim::Answer::Silent);
    }
    // Faults are on unless --no-faults turns them off.
    if (faults)
        board.setFaults(RssiBoardSim::typicalFaults());
    if (!board.start(name)) {
        std::fprintf(stderr, "cannot create the virtual serial port %s\n", qPrintable(name));
        return 1;
    }
    // Called after start, so the board thread is already running; the range is channels 0 to 39
    // with startStreaming's default dwell argument.
    if (stream)
        board.startStreaming(0, 39);
    // stdout is flushed so that a parent reading through a pipe gets the port name at once rather
    // than when the buffer fills.
    std::printf("%s\n", qPrintable(board.portName()));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    // stop joins the board thread before the count is printed, so the number printed is final.
    board.stop();
    std::fprintf(stderr, "stopped (%d reports sent)\n", board.reportsSent());
    return 0;
}
