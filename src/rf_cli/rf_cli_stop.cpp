/*
 * Turns SIGINT and SIGTERM into a raised stop flag; a repeated signal, or any signal while no flag
 * is set, exits at once.
 */
#include "rf_cli/rf_cli_stop.h"

#include <csignal>
#include <unistd.h>

namespace {
std::atomic<bool>* stop_flag = nullptr;

void onStopSignal(int sig) {
    // exchange returns the previous value, so only the first signal returns here; a second SIGINT
    // (2) exits with 130.
    if (stop_flag && !stop_flag->exchange(true))
        return;
    // Asked twice: the user wants out now.
    ::_exit(128 + sig);
}
} // namespace

namespace RfCli {
void installStopSignals(std::atomic<bool>* flag) {
    stop_flag = flag;
    struct sigaction act {};
    act.sa_handler = onStopSignal;
    sigemptyset(&act.sa_mask);
    sigaction(SIGINT, &act, nullptr);
    sigaction(SIGTERM, &act, nullptr);
}
} // namespace RfCli
