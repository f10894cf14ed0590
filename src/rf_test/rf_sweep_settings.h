#pragma once
#include <QByteArray>
#include <QString>

// The Sweep page's choices. They live in a file of their own beside the
// settings file ("RF_Test_Sweep.ini", lines KEY=value), so that the settings
// file and the tab's configuration file keep their fixed lines.
struct RfSweepSettings {
    QString tx_link; // link key of the transmitter: "serial:DEVICE" or "hid:NAME"
    int tx_baud = 115200;
    QString rx_link;
    int rx_baud = 115200;
    QString channels = QStringLiteral("0-39");
    int phys = 0x3; // bit 0 1M, bit 1 2M, bit 2 S8, bit 3 S2
    int packets = 100;
    int length = 37;
    int payload = 0;
    int power = 0;
    QString per_limit = QStringLiteral("0.1"); // empty: no limit
    int chart_phy = 0;                         // index into 1M, 2M, S8, S2

    static QString fileName();
    // Defaults overridden by the file's readable lines; a missing, oversized
    // or garbled file leaves the defaults.
    static RfSweepSettings load(const QString& path);
    static RfSweepSettings parse(const QByteArray& text);
    QByteArray toText() const;
    // Through a temporary file renamed over the old one.
    bool save(const QString& path) const;
};
