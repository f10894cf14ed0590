// lmq-sim-rf-board: a simulated RF test board on a virtual serial port.
// It publishes a pseudo-terminal under the tool's virtual port folder, so
// the board shows up in the RF test tab's port list, and answers the HCI test
// commands until SIGINT or SIGTERM.
#include "rf_test_board/rf_test_board_serial.h"
#include "serial_port/serial_port_ctrl.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

void usage() {
    std::printf("usage: lmq-sim-rf-board [--name NAME] [--dir DIR] [--rx-rate PKT_PER_S] [--rssi-dbm DBM]\n"
                "  --name      name of the virtual port (default rf-test-board)\n"
                "  --dir       folder of the virtual ports (default %s)\n"
                "  --rx-rate   packets counted per second in a receiver test (default 1600)\n"
                "  --rssi-dbm  RSSI reported by Read RSSI (default -60)\n",
                qPrintable(SerialPortFind::virtualPortDir()));
}

} // namespace

int main(int argc, char** argv) {
    // Block the stop signals before any thread starts, so that every thread
    // inherits the mask and only sigwait below sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    QCoreApplication app(argc, argv);
    QString name = QStringLiteral("rf-test-board");
    int rx_rate = 1600;
    double rssi_dbm = -60.0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool has_value = i + 1 < args.size();
        bool ok = true;
        if (arg == QLatin1String("--name") && has_value)
            name = args[++i];
        else if (arg == QLatin1String("--dir") && has_value)
            SerialPortFind::setVirtualPortDir(args[++i]);
        else if (arg == QLatin1String("--rx-rate") && has_value)
            rx_rate = args[++i].toInt(&ok);
        else if (arg == QLatin1String("--rssi-dbm") && has_value)
            rssi_dbm = args[++i].toDouble(&ok);
        else
            ok = false;
        if (!ok || name.isEmpty() || name.contains(QLatin1Char('/'))) {
            usage();
            return 2;
        }
    }

    RfTestBoardSerial board;
    board.board().setRxRate(rx_rate);
    board.board().setRssiDbm(rssi_dbm);
    if (!board.open(name)) {
        std::fprintf(stderr, "lmq-sim-rf-board: cannot create the virtual serial port \"%s\"\n",
                     qPrintable(name));
        return 1;
    }
    std::printf("RF test board on %s, published as %s\n", qPrintable(board.slavePath()),
                qPrintable(board.publishedPath()));
    std::printf("Open \"%s\" in the RF test tab; stop with Ctrl+C.\n", qPrintable(name));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    std::printf("Signal %d: closing %s\n", sig, qPrintable(board.publishedPath()));
    board.close();
    std::printf("Stopped after %d commands.\n", static_cast<int>(board.board().receivedPackets().size()));
    return 0;
}
