#pragma once
#include "rf_cli/rf_cli_options.h"

#include <QJsonObject>
#include <QString>
#include <atomic>
#include <cstdio>
#include <memory>

class HidBackend;

// Exit codes of the command-line programs.
enum RfCliExit { EXIT_PASS = 0, EXIT_FAILED = 1, EXIT_USAGE = 2, EXIT_LINK = 3 };

// Runs one lmq-rf command with checked options: opens the links, drives the
// runners of the RF test tab (their commands, replies and checks), prints one
// result per test and returns the exit code. stop is raised by Ctrl+C: the
// test under way is cut short and ended on the board before returning.
class RfCliRun {
public:
    RfCliRun(const RfCliOptions& options, const std::atomic<bool>& stop,
             std::shared_ptr<HidBackend> backend = nullptr, FILE* out = stdout, FILE* err = stderr);
    int run();

private:
    struct Impl;
    const RfCliOptions& opt;
    const std::atomic<bool>& stop;
    std::shared_ptr<HidBackend> backend;
    FILE* out;
    FILE* err;
};

namespace RfCli {
// A result as one text line: "key=value" pairs in the object's key order of
// insertion is not kept by QJsonObject, so the caller gives the order.
QString textLine(const QJsonObject& result, const QStringList& keys);
// lmq-rf list: serial ports and USB HID devices with their identity.
int listDevices(const RfCliOptions& options, std::shared_ptr<HidBackend> backend, FILE* out);
} // namespace RfCli
