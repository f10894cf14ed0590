#pragma once
#include "rf_test/hci_command.h"

// HCI Reset.
class HciResetCommand : public HciCommand {
public:
    HciResetCommand();
};

// LE Transmitter Test v2: channel, data length, payload pattern, PHY.
class HciLeTxV2 : public HciCommand {
public:
    HciLeTxV2();

    bool setChannelValue(int channel);
    bool setChannelFreq(int freq_mhz);
    bool setDataLen(int len);
    bool setPacketPaload(int idx);
    bool setPhyIdx(int idx);
    bool setPhyVal(int phy);

    int getChannelValue() const { return paramAt(0); }
    int getDataLen() const { return paramAt(1); }
    int getPacketPaload() const { return paramAt(2); }
    int getPhyVal() const { return paramAt(3); }

    QString getChannelFreqStr() const;
    QString getDataLenStr() const;
    QString getPacketPaloadStr() const;
    QString getPhyStr() const;

    // Air time of one test packet in seconds.
    double getSendUsedTimes() const;
    // Time from one test packet to the next on a chip in test mode, in
    // seconds: the air time plus at least 249 us, rounded up to 625 us steps.
    double getPacketInterval() const;
    // What the host allows per packet while it waits for a counted test to
    // end: five air times, but never less than two packet intervals (short
    // packets are paced by the interval, not by their air time).
    double getPacketWait() const;

    static const QStringList& channel_items;
    static const QStringList data_len_items;
    static const QStringList payload_items;
    static const QStringList phy_items;
};

// LE Receiver Test v2: channel, PHY, modulation index.
class HciLeRxV2 : public HciCommand {
public:
    HciLeRxV2();

    bool setChannelValue(int channel);
    bool setChannelFreq(int freq_mhz);
    bool setPhyIdx(int idx);
    bool setPhyVal(int phy);
    bool setModulationIndex(int idx);

    int getChannelValue() const { return paramAt(0); }
    int getPhyVal() const { return paramAt(1); }
    int getModulationIndex() const { return paramAt(2); }

    QString getChannelFreqStr() const;
    QString getPhyStr() const;
    QString getModulationIndexStr() const;

    static const QStringList& channel_items;
    static const QStringList phy_items;
    static const QStringList modu_items;
};

// Result of the LE Test End reply check: accepted flag and received packets.
struct HciLeEndResult {
    bool ok = false;
    int count = 0;
};

// LE Test End; its reply carries the number of received packets.
class HciLeEnd : public HciCommand {
public:
    HciLeEnd();
    HciLeEndResult checkCmdReport(const QByteArray& rx_data) const;
};

// Vendor: unmodulated carrier (constant tone) on one channel.
class HciDebugConstantToneV1 : public HciCommand {
public:
    HciDebugConstantToneV1();

    bool setChannelValue(int channel);
    bool setChannelFreq(int freq_mhz);
    int getChannelValue() const { return paramAt(0); }
    QString getChannelFreqStr() const;

    static const QStringList& channel_items;
};

// The 7-byte report of the vendor Read RSSI command.
struct HciRssiReport {
    int rssi_out = 0;
    int rssi_raw = 0;
    int rssi_seg = 0;
    int gain = 0;
};

// Vendor: read RSSI. Keeps the report of its last accepted reply.
class HciDebugReadRssi : public HciCommand {
public:
    // The chip's RSSI out value before it has measured anything.
    static constexpr int RSSI_DEFAULT_VALUE = 0x0248;

    HciDebugReadRssi();
    // On success the 7 report bytes replace the kept report.
    bool checkCmdReport(const QByteArray& rx_data);

    HciRssiReport getReport() const;
    QString getRssiOutStr() const;
    QString getRssiRawStr() const;
    QString getRssiSegStr() const;

private:
    mutable std::mutex report_mutex;
    QByteArray report_bytes = QByteArray(7, '\0');
};

// Vendor: transmit power, one signed byte in dBm (-45 to +7).
class HciTxPower : public HciCommand {
public:
    HciTxPower();

    bool setPower(int dbm);
    bool setPowerIdx(int idx);
    int getPower() const { return static_cast<qint8>(paramAt(0)); }
    int getPowerByte() const { return paramAt(0); }
    QString getPowerStr() const;

    static const QStringList power_items;
};

// Vendor: number of packets to transmit; 0 transmits until stopped.
class HciTxPacketCount : public HciCommand {
public:
    HciTxPacketCount();

    bool setPacketCount(int count);
    int getPacketCount() const;
    QString getPacketCountStr() const;
};
