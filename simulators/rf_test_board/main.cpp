// lmq-sim-rf-board: a simulated RF test board on a virtual serial port.
// It publishes a pseudo-terminal under the tool's virtual port folder, so
// the board shows up in the RF test tab's port list, and answers the HCI test
// commands until SIGINT or SIGTERM.
#include "hid_common/hid_bridge_publisher.h"
#include "rf_test_board/rf_test_board_hid.h"
#include "rf_test_board/rf_test_board_serial.h"
#include "serial_port/hid_bridge.h"
#include "serial_port/serial_port_ctrl.h"
#include "version/cli_info.h"

#include <QCoreApplication>
#include <QPair>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace {

void usage() {
    std::printf("Usage: lmq-sim-rf-board [options]\n"
                "\n"
                "A simulated RF test board on a virtual serial port (and, with --hid, as a USB HID\n"
                "tunnel device) that answers the RF test commands until SIGINT or SIGTERM.\n"
                "\n"
                "Options:\n"
                "  --name NAME       name of the virtual port (default rf-test-board)\n"
                "  --dir DIR         folder of the virtual ports (default %s)\n"
                "  --rx-rate N       packets counted per second in a receiver test (default 1600)\n"
                "  --rssi-dbm DBM    RSSI reported by Read RSSI (default -60)\n"
                "  --air NAME        join a simulated air: boards on the same air hear each other's\n"
                "                    transmitter tests in their receiver tests (instead of --rx-rate)\n"
                "  --loss P          share of the packets on the air this board misses (0 to 1)\n"
                "  --channel-loss L  extra share missed on a channel, e.g. 5:0.1,17:0.5\n"
                "  --seed N          seed of the random losses (default 1)\n"
                "  --hid NAME        also appear as a USB HID tunnel device of this name\n"
                "  --hid-dir DIR     virtual HID device folder (default %s)\n"
                "  --serial TEXT     USB serial number of the HID tunnel (default RF0001)\n"
                "  --location LOC    its USB location, e.g. 1-1.3; empty for none (default sim-NAME)\n"
                "  -h, --help        this help\n"
                "  --version         the version\n",
                qPrintable(CliInfo::perUserPath(SerialPortFind::virtualPortDir())),
                qPrintable(CliInfo::perUserPath(HidBridge::defaultDir())));
}

bool parseShare(const QString& text, double* out) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || v < 0.0 || v > 1.0)
        return false;
    *out = v;
    return true;
}

bool parseChannelLoss(const QString& text, QList<QPair<int, double>>* out) {
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QStringList parts = item.split(QLatin1Char(':'));
        bool ok = false;
        const int ch = parts.value(0).toInt(&ok);
        double share = 0.0;
        if (parts.size() != 2 || !ok || ch < 0 || ch > 39 || !parseShare(parts[1], &share))
            return false;
        out->append({ch, share});
    }
    return true;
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
    if (CliInfo::hasOption(argc, argv, "--help") || CliInfo::hasOption(argc, argv, "-h")) {
        usage();
        return 0;
    }
    if (CliInfo::hasOption(argc, argv, "--version"))
        return CliInfo::printVersion("lmq-sim-rf-board");
    QString name = QStringLiteral("rf-test-board");
    int rx_rate = 1600;
    double rssi_dbm = -60.0;
    QString air;
    double loss = 0.0;
    QList<QPair<int, double>> channel_loss;
    quint32 seed = 1;
    QString hid_name;
    QString hid_dir;
    QString hid_serial = QStringLiteral("RF0001");
    QString hid_location;
    bool location_given = false;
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
        else if (arg == QLatin1String("--air") && has_value)
            ok = RfAir::validName(air = args[++i]);
        else if (arg == QLatin1String("--loss") && has_value)
            ok = parseShare(args[++i], &loss);
        else if (arg == QLatin1String("--channel-loss") && has_value)
            ok = parseChannelLoss(args[++i], &channel_loss);
        else if (arg == QLatin1String("--seed") && has_value)
            seed = args[++i].toUInt(&ok);
        else if (arg == QLatin1String("--hid") && has_value)
            hid_name = args[++i];
        else if (arg == QLatin1String("--hid-dir") && has_value)
            hid_dir = args[++i];
        else if (arg == QLatin1String("--serial") && has_value)
            hid_serial = args[++i];
        else if (arg == QLatin1String("--location") && has_value)
            location_given = true, hid_location = args[++i];
        else
            ok = false;
        if (!ok || name.isEmpty() || name.contains(QLatin1Char('/')))
            return CliInfo::usageError(
                "lmq-sim-rf-board",
                QStringLiteral("unknown option, missing or wrong value at \"%1\"").arg(arg));
    }

    RfTestBoardSerial board;
    board.board().joinAir(air, seed);
    if (!air.isEmpty() && !board.board().air().enabled()) {
        std::fprintf(stderr, "lmq-sim-rf-board: cannot join the air \"%s\": %s\n", qPrintable(air),
                     qPrintable(board.board().air().error()));
        return 1;
    }
    board.board().air().setLoss(loss);
    for (const auto& ch : qAsConst(channel_loss))
        board.board().air().setChannelLoss(ch.first, ch.second);
    board.board().setRxRate(rx_rate);
    board.board().setRssiDbm(rssi_dbm);
    if (!board.open(name)) {
        std::fprintf(stderr, "lmq-sim-rf-board: cannot create the virtual serial port \"%s\"\n",
                     qPrintable(name));
        return 1;
    }
    std::printf("RF test board on %s, published as %s\n", qPrintable(board.slavePath()),
                qPrintable(board.publishedPath()));
    // The same answers behind USB HID: a second board object, as a real board
    // answers on each interface.
    auto hid_board = std::make_shared<RfTestBoardHid>();
    if (!hid_name.isEmpty()) {
        hid_board->board().joinAir(air, seed + 1);
        hid_board->board().air().setLoss(loss);
        for (const auto& ch : qAsConst(channel_loss))
            hid_board->board().air().setChannelLoss(ch.first, ch.second);
    }
    hid_board->setProduct(QStringLiteral("LMQ"), QStringLiteral("LMQ472x RF test board"), hid_serial);
    hid_board->setLocation(location_given ? hid_location : QStringLiteral("sim-") + hid_name);
    hid_board->board().setRxRate(rx_rate);
    hid_board->board().setRssiDbm(rssi_dbm);
    HidBridgePublisher hid(hid_board);
    if (!hid_name.isEmpty()) {
        QString error;
        if (!hid.publish(hid_name, hid_dir, &error)) {
            std::fprintf(stderr, "lmq-sim-rf-board: %s\n", qPrintable(error));
            return 1;
        }
        const QString location = hid_board->info().location;
        std::printf("USB HID tunnel published as %s, serial %s, location %s\n", qPrintable(hid.socketPath()),
                    qPrintable(hid_serial), qPrintable(location.isEmpty() ? QStringLiteral("-") : location));
    }
    std::printf("Open \"%s\" in the RF test tab; stop with Ctrl+C.\n", qPrintable(name));
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    std::printf("Signal %d: closing %s\n", sig, qPrintable(board.publishedPath()));
    board.close();
    hid.stop();
    std::printf("Stopped after %d commands.\n", static_cast<int>(board.board().receivedPackets().size()));
    return 0;
}
