#pragma once
// lmq-demo-boards: starts every simulated board of a no-hardware demo as a
// child process, forwards their output, and stops them all together (on
// SIGINT, SIGTERM or SIGHUP, or when one of them dies). The children clean
// up their own virtual ports and bridge sockets when they get SIGTERM; they
// also get SIGTERM from the kernel should this process be killed outright.
#include <QString>
#include <QStringList>
#include <vector>

struct DemoBoard {
    QString tag;     // short prefix of its output lines
    QString program; // file name of the simulator program
    QStringList args;
};

struct DemoOptions {
    bool hid = true;
    QString serial_dir; // empty: the simulators' default
    QString hid_dir;    // empty: the simulators' default
};

// The board line-up of the demo; every name says it is simulated.
std::vector<DemoBoard> demoBoards(const DemoOptions& options);

// Runs the demo until a stop signal; returns the exit code of the program.
int runDemoBoards(const DemoOptions& options, const QString& program_dir);
