/*
 * Turns the command-line words into an RfCliParse. parseArguments takes the command from the first
 * word, then a Parser walks the remaining words. option() handles one option, reads its value
 * through value() and stores it in result.options. finish() then checks the whole set against the
 * chosen command. Only the first error message is kept. The free parsers serve the option handlers
 * and are also exported, alongside helpers for PHY names, the packet error rate, rounding and the
 * usage text.
 */
#include "rf_cli/rf_cli_options.h"

#include "rf_test/hci_commands.h"

#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <map>

// Serial gives only the port name, without the baud rate; Hid gives the form parseLink reads back.
// Example: vid 0x1a2b, pid 3 and the default filter give "hid:1A2B:0003:&MI_02". Only the VID:PID
// part is upper-cased, never the filter. None gives an empty string.
QString RfLinkSpec::describe() const {
    if (kind == Serial)
        return port;
    if (kind == Hid)
        return QStringLiteral("hid:") +
               QStringLiteral("%1:%2:")
                   .arg(vid, 4, 16, QLatin1Char('0'))
                   .arg(pid, 4, 16, QLatin1Char('0'))
                   .toUpper() +
               filter + (serial.isEmpty() ? QString() : QStringLiteral(",serial=") + serial) +
               (location.isEmpty() ? QString() : QStringLiteral(",location=") + location);
    return QString();
}

namespace RfCli {

namespace {

// A name's index plus one is the PHY byte, so 1M=1, 2M=2, S8=3 and S2=4; parsePhy and phyName both
// rely on this order.
const QStringList kPhyNames{QStringLiteral("1M"), QStringLiteral("2M"), QStringLiteral("S8"),
                            QStringLiteral("S2")};

// i is the cursor into args. It points at the current option, and value() moves it onto the
// option's value, so the caller's ++i lands on the next option.
struct Parser {
    const QStringList& args;
    int i = 0;
    RfCliParse result;
    bool has_link = false;

    // Always returns false, so handlers can end with "return fail(...)". A later failure never
    // replaces the first message, which is usually the more specific one.
    bool fail(const QString& error) {
        result.ok = false;
        if (result.error.isEmpty())
            result.error = error;
        return false;
    }
    // The value after the option at i, or a failure.
    bool value(QString* out) {
        // Fails when the option is the last word. After success i rests on the value, which is why
        // later messages name the option as args[i - 1].
        if (i + 1 >= args.size())
            return fail(QStringLiteral("%1 needs a value").arg(args[i]));
        *out = args[++i];
        return true;
    }
    // Example: "--length 300" fails with "--length must be a whole number from 0 to 255, not
    // "300"", and out keeps its old value.
    bool intOption(int min, int max, int* out) {
        QString v;
        if (!value(&v))
            return false;
        if (!parseInt(v, min, max, out))
            return fail(QStringLiteral("%1 must be a whole number from %2 to %3, not \"%4\"")
                            .arg(args[i - 1])
                            .arg(min)
                            .arg(max)
                            .arg(v));
        return true;
    }
    bool shareOption(double* out) {
        QString v;
        if (!value(&v))
            return false;
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok || d < 0.0 || d > 1.0)
            return fail(QStringLiteral("%1 must be a number from 0 to 1, not \"%2\"").arg(args[i - 1], v));
        *out = d;
        return true;
    }
    // The list parsers write out only on success, so a rejected value leaves the earlier list (or
    // the default) in place.
    bool textOption(bool (*parse)(const QString&, QList<int>*), QList<int>* out, const QString& what) {
        QString v;
        if (!value(&v))
            return false;
        if (!parse(v, out))
            return fail(QStringLiteral("%1: %2, not \"%3\"").arg(args[i - 1], what, v));
        return true;
    }
    bool option();
    bool finish();
};

// Options match exactly and case-sensitively. A repeated option overwrites the earlier value.
bool Parser::option() {
    RfCliOptions& o = result.options;
    const QString& a = args[i];
    QString v;
    if (a == QLatin1String("--port")) {
        // A missing value is reported as "--port needs a value" by value(); this message only
        // shows for an empty value, because fail() keeps the first error.
        if (!value(&v) || v.isEmpty())
            return fail(QStringLiteral("--port needs a port name"));
        o.link.kind = RfLinkSpec::Serial;
        o.link.port = v;
        return true;
    }
    if (a == QLatin1String("--baud"))
        return intOption(1, 1000000, &o.link.baud);
    if (a == QLatin1String("--hid")) {
        if (!value(&v))
            return false;
        // parseHidSpec overwrites serial and location, even with empty strings, so they are saved
        // first. Example: "--serial A --hid 1234:5678" keeps A, while "--serial A --hid
        // 1234:5678,serial=B" ends with B.
        const QString serial = o.link.serial, location = o.link.location;
        if (!parseHidSpec(v, &o.link))
            return fail(QStringLiteral("--hid wants VID:PID[:FILTER] in hex, not \"%1\"").arg(v));
        // --serial and --location may come before --hid.
        o.link.serial = o.link.serial.isEmpty() ? serial : o.link.serial;
        o.link.location = o.link.location.isEmpty() ? location : o.link.location;
        return true;
    }
    if (a == QLatin1String("--serial") || a == QLatin1String("--location")) {
        if (!value(&v) || v.isEmpty())
            return fail(QStringLiteral("%1 needs a value").arg(a));
        (a == QLatin1String("--serial") ? o.link.serial : o.link.location) = v;
        return true;
    }
    if (a == QLatin1String("--tx") || a == QLatin1String("--rx")) {
        if (!value(&v))
            return false;
        RfLinkSpec* link = a == QLatin1String("--tx") ? &o.tx_link : &o.rx_link;
        if (!parseLink(v, link))
            return fail(QStringLiteral("%1 wants PORT[@BAUD] or hid:VID:PID[:FILTER], not \"%2\"").arg(a, v));
        return true;
    }
    // The singular and plural spellings both accept lists. finish() later requires exactly one
    // channel and one PHY unless the command is per.
    if (a == QLatin1String("--channel") || a == QLatin1String("--channels"))
        return textOption(&parseChannels, &o.channels,
                          QStringLiteral("channels are 0 to 39 (e.g. 0-39 or 0,12,39)"));
    if (a == QLatin1String("--phy") || a == QLatin1String("--phys"))
        return textOption(&parsePhys, &o.phys, QStringLiteral("PHYs are 1M, 2M, S8 and S2"));
    if (a == QLatin1String("--length"))
        return intOption(0, 255, &o.length);
    if (a == QLatin1String("--payload")) {
        if (!value(&v))
            return false;
        if (!parsePayload(v, &o.payload))
            return fail(
                QStringLiteral("--payload is 0 to 7 or a pattern name (PRBS9, 11110000, ...), not \"%1\"")
                    .arg(v));
        return true;
    }
    if (a == QLatin1String("--power"))
        return intOption(-45, 7, &o.power);
    // 0 is allowed here; finish() refuses it for per and turns it into 1000 for rx and carrier.
    if (a == QLatin1String("--packets"))
        return intOption(0, 65535, &o.packets);
    if (a == QLatin1String("--repeat"))
        return intOption(1, 65535, &o.repeat);
    if (a == QLatin1String("--modulation"))
        return intOption(0, 1, &o.modulation);
    if (a == QLatin1String("--time")) {
        if (!value(&v))
            return false;
        bool ok = false;
        // time_s is stored before the range check, but a failure ends the whole parse, so the bad
        // value is never used.
        o.time_s = v.toDouble(&ok);
        if (!ok || o.time_s < 0.0 || o.time_s > 86400.0)
            return fail(QStringLiteral("--time is seconds from 0 to 86400, not \"%1\"").arg(v));
        return true;
    }
    if (a == QLatin1String("--max-per"))
        return shareOption(&o.max_per);
    // Any value is taken as the path, including an empty one.
    if (a == QLatin1String("--csv"))
        return value(&o.csv_path);
    if (a == QLatin1String("--btsnoop"))
        return value(&o.btsnoop_path);
    // The assignment yields true, which doubles as the success result.
    if (a == QLatin1String("--no-reply"))
        return (o.no_reply = true);
    // The assignment yields false; the negation turns it into success.
    if (a == QLatin1String("--no-rssi"))
        return !(o.read_rssi = false);
    if (a == QLatin1String("--json"))
        return (o.json = true);
    if (a == QLatin1String("--verbose"))
        return (o.verbose = true);
    return fail(QStringLiteral("unknown option \"%1\"").arg(a));
}

// Runs once, after every option has parsed; it is the only place besides the list branch that sets
// result.ok.
bool Parser::finish() {
    RfCliOptions& o = result.options;
    const bool per = o.command == RfCliOptions::Per;
    const bool hid_pick = !o.link.serial.isEmpty() || !o.link.location.isEmpty();
    // list is checked before the --serial/--location rule below, so list accepts those two without
    // --hid.
    if (o.command == RfCliOptions::List) {
        if (o.link.kind == RfLinkSpec::Serial || o.tx_link.kind != RfLinkSpec::None ||
            o.rx_link.kind != RfLinkSpec::None)
            return fail(
                QStringLiteral("list takes only --hid VID:PID[:FILTER], --serial, --location and --json"));
        result.ok = true;
        return true;
    }
    // Example: "tx --port X --serial A" fails here, because serial and location only narrow a
    // --hid link.
    if (hid_pick && o.link.kind != RfLinkSpec::Hid)
        return fail(QStringLiteral("--serial and --location narrow a --hid link; per links take "
                                   "hid:VID:PID[:FILTER],serial=SN,location=LOC"));
    if (per) {
        if (o.tx_link.kind == RfLinkSpec::None || o.rx_link.kind == RfLinkSpec::None)
            return fail(QStringLiteral("per needs --tx LINK and --rx LINK"));
        if (o.link.kind != RfLinkSpec::None)
            return fail(QStringLiteral("per takes its links from --tx and --rx, not --port or --hid"));
        // packets defaults to 1000, so this fails only on an explicit "--packets 0".
        if (o.packets < 1)
            return fail(QStringLiteral("per needs --packets of at least 1"));
    } else {
        if (o.link.kind == RfLinkSpec::None)
            return fail(
                QStringLiteral("give the board's link: --port NAME [--baud N] or --hid VID:PID[:FILTER]"));
        if (o.tx_link.kind != RfLinkSpec::None || o.rx_link.kind != RfLinkSpec::None)
            return fail(QStringLiteral("--tx and --rx belong to per"));
        // The defaults {0} and {1} pass this check. parseChannels removes duplicates, so
        // "--channel 5,5" also counts as one channel.
        if (o.channels.size() != 1 || o.phys.size() != 1)
            return fail(QStringLiteral("one channel and one PHY per test; sweeps are per's"));
        // Only tx keeps 0, which means continuous. rx and carrier fall back to 1000 instead.
        if (o.command != RfCliOptions::Tx && o.packets == 0)
            o.packets = 1000;
    }
    if (o.command == RfCliOptions::Rx && o.time_s <= 0.0)
        return fail(QStringLiteral("rx counts for --time seconds; give more than 0"));
    if (!per && !o.csv_path.isEmpty())
        return fail(QStringLiteral("--csv belongs to per"));
    result.ok = true;
    return true;
}

} // namespace

// Parsed as a 64-bit decimal after trimming, so "99999999999" is rejected by range rather than
// wrapped. out is untouched on failure.
bool parseInt(const QString& text, int min, int max, int* out) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < min || v > max)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// Each comma item is a channel or a lo-hi range. Channels are added in first-seen order without
// repeats: "3-5,4,7" gives {3,4,5,7}. "5-3", an empty item and "-3" are rejected; the last splits
// into "" and "3", and "" fails parseInt. out changes only on success.
bool parseChannels(const QString& text, QList<int>* out) {
    QList<int> list;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const QStringList ends = item.split(QLatin1Char('-'));
        int lo = 0, hi = 0;
        if (ends.size() == 1 && parseInt(ends[0], 0, 39, &lo)) {
            hi = lo;
        } else if (ends.size() != 2 || !parseInt(ends[0], 0, 39, &lo) || !parseInt(ends[1], 0, 39, &hi) ||
                   hi < lo) {
            return false;
        }
        for (int ch = lo; ch <= hi; ++ch)
            if (!list.contains(ch))
                list << ch;
    }
    if (list.isEmpty())
        return false;
    *out = list;
    return true;
}

// Accepts a name in any case with spaces trimmed, or a digit 1 to 4, and returns the 1-based PHY
// byte: "s8" gives 3 and "4" gives 4.
bool parsePhy(const QString& text, int* out) {
    const QString t = text.trimmed().toUpper();
    int idx = kPhyNames.indexOf(t);
    if (idx < 0 && t.size() == 1 && t[0] >= QLatin1Char('1') && t[0] <= QLatin1Char('4'))
        idx = t.toInt() - 1;
    if (idx < 0)
        return false;
    *out = idx + 1;
    return true;
}

// Keeps the first-seen order and drops repeats: "2M,1M,2" gives {2,1}. One bad item rejects the
// whole list, and out is left unchanged.
bool parsePhys(const QString& text, QList<int>* out) {
    QList<int> list;
    for (const QString& item : text.split(QLatin1Char(','))) {
        int phy = 0;
        if (!parsePhy(item, &phy))
            return false;
        if (!list.contains(phy))
            list << phy;
    }
    *out = list;
    return true;
}

bool parsePayload(const QString& text, int* out) {
    // The trimmed, upper-cased text is matched against payload_items; its index there is the
    // payload index.
    const int named = HciLeTxV2::payload_items.indexOf(text.trimmed().toUpper());
    if (named >= 0) {
        *out = named;
        return true;
    }
    // The patterns that look like numbers are taken by name above.
    return parseInt(text, 0, 7, out);
}

// Writes kind, vid, pid, filter, serial and location only on success, and leaves port, baud and
// device alone. Example: "1a2b:0003:&MI_00,serial=X" gives vid 0x1A2B, pid 3, filter "&MI_00" and
// serial X. Without a second colon the filter becomes "&MI_02"; a trailing colon gives an empty
// filter.
bool parseHidSpec(const QString& given, RfLinkSpec* out) {
    // Trailing ",serial=SN" and ",location=LOC", in either order.
    QString text = given;
    QString serial, location;
    // Anchored at the end, with a value free of commas. The loop matches again on the shortened
    // text, so both suffixes are stripped in either order.
    static const QRegularExpression pick(QStringLiteral(",(serial|location)=([^,]*)$"));
    for (QRegularExpressionMatch m = pick.match(text); m.hasMatch(); m = pick.match(text)) {
        QString& field = m.captured(1) == QLatin1String("serial") ? serial : location;
        // Each key may appear once, with a non-empty value; "serial=" or a second serial fails the
        // whole spec.
        if (m.captured(2).isEmpty() || !field.isEmpty())
            return false;
        field = m.captured(2);
        text.chop(m.capturedLength(0));
    }
    // Everything after the second colon is the filter, and it may hold further colons. With no
    // colon at all, the search starts at 0, finds none, and ids gets one element, which fails
    // below.
    const int second = text.indexOf(QLatin1Char(':'), text.indexOf(QLatin1Char(':')) + 1);
    const QStringList ids = text.left(second < 0 ? text.size() : second).split(QLatin1Char(':'));
    if (ids.size() != 2)
        return false;
    bool ok_vid = false, ok_pid = false;
    const uint vid = ids[0].toUInt(&ok_vid, 16);
    const uint pid = ids[1].toUInt(&ok_pid, 16);
    // Each ID is limited to four hex digits, so "01234:5678" is refused even though its value fits
    // in 16 bits.
    if (!ok_vid || !ok_pid || vid > 0xFFFF || pid > 0xFFFF || ids[0].size() > 4 || ids[1].size() > 4)
        return false;
    out->kind = RfLinkSpec::Hid;
    out->vid = static_cast<quint16>(vid);
    out->pid = static_cast<quint16>(pid);
    out->filter = second < 0 ? QStringLiteral("&MI_02") : text.mid(second + 1);
    out->serial = serial;
    out->location = location;
    return true;
}

// The "hid:" prefix matches in any case and the rest goes to parseHidSpec. Otherwise the text is
// PORT[@BAUD], split at the last '@': "/dev/ttyUSB0@921600" gives baud 921600. Without '@' the
// baud stays 115200. A serial link replaces the whole spec, and only on success.
bool parseLink(const QString& text, RfLinkSpec* out) {
    if (text.startsWith(QLatin1String("hid:"), Qt::CaseInsensitive))
        return parseHidSpec(text.mid(4), out);
    const int at = text.lastIndexOf(QLatin1Char('@'));
    RfLinkSpec link;
    link.kind = RfLinkSpec::Serial;
    link.port = at < 0 ? text : text.left(at);
    if (link.port.isEmpty() || (at >= 0 && !parseInt(text.mid(at + 1), 1, 1000000, &link.baud)))
        return false;
    *out = link;
    return true;
}

// Outside 1 to 4 the result is "?".
QString phyName(int phy) {
    return kPhyNames.value(phy - 1, QStringLiteral("?"));
}

// The two coded PHYs map to the same receiver byte: 3 and 4 both give 3, while 1 and 2 pass
// through.
int rxPhyFor(int tx_phy) {
    return tx_phy >= 3 ? 3 : tx_phy;
}

// Example: 1000 sent and 975 received give 0.025. More received than sent clamps to 0.
double packetErrorRate(int sent, int received) {
    if (sent <= 0)
        return 1.0;
    return std::clamp(1.0 - static_cast<double>(received) / sent, 0.0, 1.0);
}

// Goes through %g text: 1 - 975/1000 evaluates to a value just off 0.025, which prints as "0.025"
// and parses back as the double nearest 0.025.
double roundSignificant(double value, int digits) {
    return QString::number(value, 'g', digits).toDouble();
}

RfCliParse parseArguments(const QStringList& args) {
    // Aggregate initialisation: the argument list by reference, the cursor at 0, an empty result
    // and no link.
    Parser p{args, 0, RfCliParse(), false};
    static const std::map<QString, RfCliOptions::Command> commands{
        {QStringLiteral("tx"), RfCliOptions::Tx},
        {QStringLiteral("rx"), RfCliOptions::Rx},
        {QStringLiteral("carrier"), RfCliOptions::Carrier},
        {QStringLiteral("per"), RfCliOptions::Per},
        {QStringLiteral("list"), RfCliOptions::List}};
    // --version counts as the first word here, or anywhere after the command in the loop below;
    // either way the parse stops at once.
    if (!args.isEmpty() && args[0] == QLatin1String("--version")) {
        p.result.version = true;
        return p.result;
    }
    if (args.isEmpty() || args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h")) {
        // With no arguments, help stays false and only the error is set. With --help first, both
        // are set, and ok stays false in both cases.
        p.result.help = !args.isEmpty();
        p.fail(QStringLiteral("give a command: tx, rx, carrier, per or list"));
        return p.result;
    }
    const auto cmd = commands.find(args[0]);
    if (cmd == commands.end()) {
        p.fail(QStringLiteral("unknown command \"%1\"; the commands are tx, rx, carrier, per and list")
                   .arg(args[0]));
        return p.result;
    }
    p.result.options.command = cmd->second;
    // Words are read left to right, so a bad option before --help ends the parse with that error
    // and the --help is never seen.
    for (p.i = 1; p.i < args.size(); ++p.i) {
        if (args[p.i] == QLatin1String("--help") || args[p.i] == QLatin1String("-h")) {
            p.result.help = true;
            return p.result;
        }
        if (args[p.i] == QLatin1String("--version")) {
            p.result.version = true;
            return p.result;
        }
        if (!p.option())
            return p.result;
    }
    // finish() sets result.ok itself; a failure leaves its message in result.error.
    p.finish();
    return p.result;
}

// A fixed text. Ranges and defaults changed in option(), finish() or RfCliOptions have to be
// changed here as well.
QString usageText() {
    return QStringLiteral(
        "Usage: lmq-rf tx|rx|carrier LINK [options]\n"
        "  or:  lmq-rf per --tx LINK --rx LINK [options]\n"
        "  or:  lmq-rf list [--hid VID:PID[:FILTER]] [--serial SN] [--location LOC] [--json]\n"
        "\n"
        "Runs the RF tests of the RF test tab on a board, one result line per test.\n"
        "\n"
        "Options:\n"
        "LINK for tx, rx and carrier:\n"
        "  --port NAME [--baud N]     serial port (baud 115200 unless given)\n"
        "  --hid VID:PID[:FILTER]     USB HID device, IDs in hex, filter as in the tab (default &MI_02)\n"
        "  --serial SN                with --hid: only the board with this USB serial number\n"
        "  --location LOC             with --hid: only the board at this USB location (e.g. 1-1.4.2)\n"
        "LINK for per: PORT[@BAUD] or hid:VID:PID[:FILTER][,serial=SN][,location=LOC]\n"
        "Several USB boards that match a link are refused (exit 2) with the candidates listed:\n"
        "narrow it with the serial number or location that lmq-rf list shows.\n"
        "\n"
        "list: serial ports and USB HID devices (all, or those of --hid) with product, serial\n"
        "number, USB location and path; --json gives one object per line.\n"
        "\n"
        "Test settings:\n"
        "  --channel N                channel 0 to 39 (2402 + 2 N MHz); default 0\n"
        "  --length N                 payload bytes 0 to 255; default 37\n"
        "  --payload P                0 to 7 or PRBS9, 11110000, 10101010, PRBS15, 11111111,\n"
        "                             00000000, 00001111, 01010101; default PRBS9\n"
        "  --phy 1M|2M|S8|S2          default 1M (a receiver hears S8 and S2 as coded)\n"
        "  --power DBM                from -45 to 7 dBm; default -45\n"
        "  --packets N                tx: 0 to 65535, 0 transmits for --time; per: 1 to 65535; default 1000\n"
        "  --repeat N                 runs of a counted transmitter test, one line each; default 1\n"
        "  --modulation 0|1           receiver: standard or stable modulation index\n"
        "  --time S                   continuous tx, rx and carrier run S seconds (rx: above 0); default 1\n"
        "  --no-reply                 tx, carrier: the board does not answer (device no reply mode)\n"
        "  --no-rssi                  rx, per: do not read the RSSI after the test\n"
        "\n"
        "per (packet error rate, 1 - received / sent):\n"
        "  --channels LIST            e.g. 0-39 or 0,12,39\n"
        "  --phys LIST                e.g. 1M,2M,S8,S2\n"
        "  --csv FILE                 one row per channel and PHY, with a header row\n"
        "  --max-per X                a row above X (0 to 1) fails the run\n"
        "\n"
        "Output:\n"
        "  --json                     one JSON record per line instead of text (\"schema\": 1)\n"
        "  --btsnoop FILE             every HCI packet in a btsnoop capture (H4)\n"
        "  --verbose                  the transfer log on standard error\n"
        "  -h, --help                 this help\n"
        "  --version                  the version\n"
        "\n"
        "Exit codes: 0 all tests passed; 1 a test failed, PER above --max-per or stopped by Ctrl+C;\n"
        "2 usage, or several boards match a link; 3 a link could not be opened or was lost.\n");
}

} // namespace RfCli
