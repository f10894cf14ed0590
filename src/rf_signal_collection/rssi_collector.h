#pragma once
#include <QList>
#include <QVector>

class RfSignalCollectionContrl;
class SerialPortCtrl;

// One collection session with the RSSI viewer board over a serial link, as
// the collection tab and the command-line program both run it: start (after
// silencing a board left streaming), stop, and taking the collection reports
// from the receive buffer. The packets and checks are the protocol object's.
class RssiCollector {
public:
    static constexpr int CMD_TRIES = 3;
    static constexpr double START_REPLY_WAIT = 1.0;
    static constexpr double STOP_REPLY_WAIT = 0.1;
    // A take never handles more reports than this, so that a board streaming
    // faster than the caller reads cannot hold it.
    static constexpr int MAX_REPORTS_PER_TAKE = 1000;

    RssiCollector(SerialPortCtrl& serial, const RfSignalCollectionContrl& protocol);

    // Stop command, up to three tries; true when the board confirmed it.
    bool sendStopCmd();
    // Start command for the protocol object's range, up to three tries.
    bool sendStartCmd();
    // A board may still stream from an earlier run: whatever waits in the
    // buffer is dropped and the board stopped first; then the start.
    bool begin();
    // Whether the last begin() got any RSSI frame back (a report of the
    // board, accepted or not). A port that never answers with one holds
    // some other device.
    bool heardFrames() const { return heard_frames; }

    // Reports waiting in the receive buffer, the first waited for up to
    // first_wait_s; each accepted report's values (dBm per channel of the
    // range). Bad, foreign and truncated reports are dropped.
    QList<QVector<int>> takeScans(double first_wait_s);

private:
    bool sendCmdForReport(const QByteArray& cmd, const QByteArray& head, int len,
                          bool (*check)(const QByteArray&), double wait_s);

    SerialPortCtrl& serial;
    const RfSignalCollectionContrl& protocol;
    bool heard_frames = false;
};
