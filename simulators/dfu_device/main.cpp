// lmq-sim-dfu-device: simulated boards that take new firmware over USB HID,
// published in the virtual HID device folder so that the tool's DFU tab or a
// standalone download package lists them like real boards. Runs until SIGINT
// or SIGTERM and prints one line per event, for people and scripts alike:
//   <name>: open | close
//   <name>: restart <n> received <bytes> crc32 0x<crc> controller <16 hex> app <16 hex>
#include "dfu/crc32.h"
#include "dfu_device/sim_dfu_device.h"
#include "hid_common/hid_bridge_publisher.h"
#include "serial_port/hid_bridge.h"
#include "version/cli_info.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <pthread.h>
#include <vector>

namespace {

void usage() {
    std::printf("Usage: lmq-sim-dfu-device [options]\n"
                "\n"
                "Simulated boards that take new firmware over USB HID, published in the virtual HID\n"
                "device folder for the DFU tab and the downloader. Prints one line per event:\n"
                "\"NAME: open\", \"NAME: close\" and \"NAME: restart N received BYTES crc32 0xCRC\n"
                "controller HEX app HEX\"; runs until SIGINT or SIGTERM.\n"
                "\n"
                "Options:\n"
                "  --name NAME       publish name (default dfu-device; with --count N: NAME-1 .. NAME-N)\n"
                "  --vid, --pid HEX  USB IDs in hex (default 046D, C077)\n"
                "  --serial TEXT     serial number (default SIM0001; with --count N: SERIAL-1 .. SERIAL-N)\n"
                "  --same-serial     every board gets the serial number as given (unprovisioned boards)\n"
                "  --location LOC    USB location, e.g. 1-1.4 (with --count N: LOC.1 .. LOC.N); empty for\n"
                "                    none; default sim-NAME, unique in the folder\n"
                "  --count N         number of boards, 1..64 (default 1)\n"
                "  --dir DIR         virtual HID device folder (default %s)\n"
                "  --buff BYTES      device receive buffer in bytes (default 256)\n"
                "  --frame-timing    one report per 1 ms USB frame in each direction\n"
                "  --restart-ms MS   time off the bus after a restart (default 300)\n"
                "  -h, --help        this help\n"
                "  --version         the version\n",
                qPrintable(CliInfo::perUserPath(HidBridge::defaultDir())));
}

// Command-line settings with their defaults; location_given tells an explicit empty --location,
// meaning none, from no option at all, meaning sim-NAME.
struct Options {
    QString name = QStringLiteral("dfu-device");
    quint16 vid = SimDfuDevice::DEFAULT_VID;
    quint16 pid = SimDfuDevice::DEFAULT_PID;
    QString serial = QStringLiteral("SIM0001");
    bool same_serial = false;
    QString location;
    bool location_given = false;
    int count = 1;
    QString dir;
    int buff = 256;
    bool frame_timing = false;
    int restart_ms = 300;
};

// The truncated value is written even on failure; "1FFFF" parses as a number but fails the range
// check, so it counts as bad.
bool parseHex16(const QString& text, quint16* out) {
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    *out = quint16(v);
    return ok && v <= 0xFFFF;
}

// False on a usage error, with the argument at fault in bad.
bool parse(const QStringList& args, Options* o, QString* bad) {
    // Index 0 is the program name; bad is set to each argument before it is handled so a failure
    // names it, and only the two flags take no value.
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        *bad = arg;
        if (arg == QLatin1String("--frame-timing") || arg == QLatin1String("--same-serial")) {
            (arg == QLatin1String("--frame-timing") ? o->frame_timing : o->same_serial) = true;
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const QString value = args[++i];
        bool ok = true;
        if (arg == QLatin1String("--name"))
            o->name = value;
        else if (arg == QLatin1String("--vid"))
            ok = parseHex16(value, &o->vid);
        else if (arg == QLatin1String("--pid"))
            ok = parseHex16(value, &o->pid);
        else if (arg == QLatin1String("--serial"))
            o->serial = value;
        else if (arg == QLatin1String("--location"))
            o->location_given = true, o->location = value;
        else if (arg == QLatin1String("--count"))
            o->count = value.toInt(&ok);
        else if (arg == QLatin1String("--dir"))
            o->dir = value;
        else if (arg == QLatin1String("--buff"))
            o->buff = value.toInt(&ok);
        else if (arg == QLatin1String("--restart-ms"))
            o->restart_ms = value.toInt(&ok);
        else
            ok = false;
        if (!ok)
            return false;
    }
    *bad = QStringLiteral("--count, --buff, --restart-ms or --serial");
    // Range errors cannot point at one argument, so bad names all options checked here: count 0 or
    // 65, buff 0, a negative restart time or an empty serial fail.
    return o->count >= 1 && o->count <= 64 && o->buff > 0 && o->restart_ms >= 0 && !o->serial.isEmpty();
}

// device is shared with its publisher; restarts_seen is the restart count last printed.
struct Board {
    QString name;
    std::shared_ptr<SimDfuDevice> device;
    std::unique_ptr<HidBridgePublisher> publisher;
    int restarts_seen = 0;
};

void printLine(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Restart lines come from polling: the device restarts on its own thread.
void reportRestarts(Board& b) {
    // Several restarts between two polls give a single line with the newest count and image.
    const int restarts = b.device->restarts();
    if (restarts == b.restarts_seen)
        return;
    b.restarts_seen = restarts;
    const QByteArray image = b.device->receivedImage();
    // The CRC prints as 8 lowercase hex digits with leading zeros, the versions as hex of their
    // bytes.
    printLine(QStringLiteral("%1: restart %2 received %3 crc32 0x%4 controller %5 app %6")
                  .arg(b.name)
                  .arg(restarts)
                  .arg(image.size())
                  .arg(Crc32().calcCrc32(image), 8, 16, QLatin1Char('0'))
                  .arg(QString::fromLatin1(b.device->controllerVersion().toHex()),
                       QString::fromLatin1(b.device->appVersion().toHex())));
}

} // namespace

int main(int argc, char** argv) {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    // Blocked before QCoreApplication or any device thread exists, so every later thread inherits
    // the mask and the signals wait for sigtimedwait.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    QCoreApplication app(argc, argv);
    if (CliInfo::hasOption(argc, argv, "--help") || CliInfo::hasOption(argc, argv, "-h")) {
        usage();
        return 0;
    }
    if (CliInfo::hasOption(argc, argv, "--version"))
        return CliInfo::printVersion("lmq-sim-dfu-device");
    Options o;
    QString bad;
    if (!parse(app.arguments(), &o, &bad))
        return CliInfo::usageError(
            "lmq-sim-dfu-device",
            QStringLiteral("unknown option, missing or wrong value at \"%1\"").arg(bad));
    std::vector<Board> boards(size_t(o.count));
    for (int i = 0; i < o.count; ++i) {
        Board& b = boards[size_t(i)];
        // With count 3 and the defaults, boards are dfu-device-1 .. dfu-device-3 with serials
        // SIM0001-1 .. SIM0001-3, unless same_serial keeps SIM0001 for all.
        const QString suffix = o.count > 1 ? QStringLiteral("-%1").arg(i + 1) : QString();
        b.name = o.name + suffix;
        b.device = std::make_shared<SimDfuDevice>(o.vid, o.pid, o.buff);
        const QString serial = o.same_serial ? o.serial : o.serial + suffix;
        b.device->setProduct(QStringLiteral("LMQ"), QStringLiteral("LMQ472x DFU"), serial);
        QString location = QStringLiteral("sim-") + b.name;
        // A given location is used as is when empty or for one board; otherwise --location 1-1.4
        // with count 2 gives 1-1.4.1 and 1-1.4.2.
        if (o.location_given)
            location = o.location.isEmpty() || o.count == 1 ? o.location
                                                            : o.location + QStringLiteral(".%1").arg(i + 1);
        b.device->setLocation(location);
        b.device->setFrameTiming(o.frame_timing);
        b.device->restart_gone_ms = o.restart_ms;
        b.publisher = std::make_unique<HidBridgePublisher>(b.device);
        const QString name = b.name;
        // The handler copies the name, so it does not depend on the Board it was made for.
        b.publisher->setEventHandler([name](const QString& what) { printLine(name + ": " + what); });
        QString error;
        if (!b.publisher->publish(b.name, o.dir, &error)) {
            std::fprintf(stderr, "lmq-sim-dfu-device: %s\n", qPrintable(error));
            return 1;
        }
        printLine(QStringLiteral("%1: published as %2, serial %3, location %4")
                      .arg(b.name, b.publisher->socketPath(), serial,
                           location.isEmpty() ? QStringLiteral("-") : location));
    }
    printLine(QStringLiteral("ready"));

    const timespec poll_period{0, 20 * 1000 * 1000};
    for (;;) {
        // sigtimedwait returns the signal number, or -1 when the 20 ms run out; restarts are
        // reported before the break so one counted just before the signal is still printed.
        const int sig = sigtimedwait(&stop_signals, nullptr, &poll_period);
        for (Board& b : boards)
            reportRestarts(b);
        if (sig > 0)
            break;
    }
    for (Board& b : boards)
        b.publisher->stop();
    printLine(QStringLiteral("stopped"));
    return 0;
}
