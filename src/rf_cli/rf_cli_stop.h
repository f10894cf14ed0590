#pragma once
#include <atomic>

namespace RfCli {
// Ctrl+C (SIGINT) and SIGTERM raise the flag instead of ending the process,
// so that a running test is ended on the board first. A second Ctrl+C while
// the flag is up ends the process at once.
void installStopSignals(std::atomic<bool>* flag);
} // namespace RfCli
