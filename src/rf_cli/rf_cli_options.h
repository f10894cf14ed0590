#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// Where a board is: a serial port (device name and baud rate) or a USB HID
// device (VID, PID and path filter, as the RF test tab lists them).
struct RfLinkSpec {
    enum Kind { None, Serial, Hid };
    Kind kind = None;
    QString port;
    int baud = 115200;
    quint16 vid = 0;
    quint16 pid = 0;
    QString filter = QStringLiteral("&MI_02");
    // Narrow a USB HID link to the board with this serial number and/or USB
    // location; empty: any. Several boards left over are refused, not chosen.
    QString serial;
    QString location;
    // HID: one listed device by name (a window's choice); empty takes the
    // first device that matches.
    QString device;

    QString describe() const;
};

// Everything one run of lmq-rf asks for. Values are checked while parsing,
// so a run never sends a byte with an impossible setting.
struct RfCliOptions {
    enum Command { None, Tx, Rx, Carrier, Per, List };
    Command command = None;
    RfLinkSpec link;    // tx, rx, carrier
    RfLinkSpec tx_link; // per
    RfLinkSpec rx_link; // per

    QList<int> channels{0}; // tx/rx/carrier use the first
    int length = 37;
    int payload = 0;     // pattern index 0..7
    QList<int> phys{1};  // LE Transmitter Test PHY bytes 1..4; tx/rx use the first
    int power = -45;     // dBm
    int packets = 1000;  // 0 = continuous (tx only)
    int repeat = 1;      // runs of a counted transmitter test
    int modulation = 0;  // receiver modulation index
    double time_s = 1.0; // continuous tx, rx and carrier run this long
    bool no_reply = false;
    bool read_rssi = true;
    double max_per = -1.0; // < 0: not checked
    bool json = false;
    bool verbose = false;
    QString csv_path;
    QString btsnoop_path;
};

struct RfCliParse {
    bool ok = false;
    bool help = false;
    bool version = false;
    QString error; // for standard error, without the program name
    RfCliOptions options;
};

namespace RfCli {

RfCliParse parseArguments(const QStringList& args); // without the program name
QString usageText();

// Parsers of single values; false for anything outside the allowed range.
bool parseInt(const QString& text, int min, int max, int* out);
bool parseChannels(const QString& text, QList<int>* out); // "0-39", "0,12,39", "3-5,7"
bool parsePhy(const QString& text, int* out);             // 1M, 2M, S8, S2 (or 1..4)
bool parsePhys(const QString& text, QList<int>* out);
bool parsePayload(const QString& text, int* out); // 0..7 or the pattern name
// VID:PID[:FILTER][,serial=SN][,location=LOC], hex IDs.
bool parseHidSpec(const QString& text, RfLinkSpec* out);
// A per link: "hid:VID:PID[:FILTER][,serial=SN][,location=LOC]" or "PORT[@BAUD]".
bool parseLink(const QString& text, RfLinkSpec* out);

QString phyName(int phy); // 1M, 2M, S8, S2
// The receiver PHY that hears a transmitter PHY (coded S=8 and S=2 alike).
int rxPhyFor(int tx_phy);
// 1 - received / sent, within 0..1; 1 when nothing was sent.
double packetErrorRate(int sent, int received);
// A measured value as records carry it: 6 significant digits, so that
// 0.025 is written as 0.025 and not as the sum's binary neighbour.
double roundSignificant(double value, int digits = 6);
// The version of the layout of the JSON records; raised when a field
// changes its meaning or goes away (new fields do not raise it).
constexpr int JSON_SCHEMA = 1;

} // namespace RfCli
