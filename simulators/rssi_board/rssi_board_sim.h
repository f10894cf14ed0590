#pragma once
// A simulated RSSI viewer board on a pseudo-terminal.
//
// It answers the start and stop commands with command reports and, while
// collecting, streams collection reports for the requested channel range:
// one scan every n x dwell time (default dwell 1.25 ms per channel, so the
// full range gives about 20 scans per second; never faster than one scan per
// 10 ms). The spectrum is a noise floor, three strong advertising channels
// and a wide interferer that wanders across the band. With faults on, some
// frames are corrupt, some are built for another range, some carry a value
// no RSSI can have (0, positive, -128), and garbage appears between frames. Like a real board it keeps
// streaming when the host closes the port; stop() unplugs it.
#include "serial_common/pty_device.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <atomic>
#include <mutex>
#include <random>
#include <thread>

class RssiBoardSim {
public:
    // How the board answers a command.
    enum class Answer { Accept, Refuse, Silent };

    struct Faults {
        int corrupt_per_mille = 0;   // frame with a wrong checksum
        int foreign_per_mille = 0;   // frame for another channel range
        int garbage_per_mille = 0;   // random bytes before the frame
        int odd_value_per_mille = 0; // a frame with one value of 0, above 0 or -128
    };
    static Faults typicalFaults() { return {20, 20, 30, 30}; }

    explicit RssiBoardSim(quint32 seed = 1);
    ~RssiBoardSim();
    RssiBoardSim(const RssiBoardSim&) = delete;
    RssiBoardSim& operator=(const RssiBoardSim&) = delete;

    // Opens the pty (published under publish_name when given) and starts the
    // board. False when the pty cannot be made.
    bool start(const QString& publish_name = QString());
    // Unplugs: stops the board thread and closes the pty.
    void stop();
    bool isRunning() const { return running; }
    QString portName() const { return pty.portName(); }

    void setStartAnswer(Answer a) { start_answer = a; }
    void setStopAnswer(Answer a) { stop_answer = a; }
    void setFaults(const Faults& f);
    // Starts streaming without a command, as a board left collecting by an
    // earlier session. Ignored for an invalid range.
    void startStreaming(int start_ch, int end_ch, int dwell_ms = 0);

    bool isCollecting() const { return collecting; }
    int startCommands() const { return start_cmds; }
    int stopCommands() const { return stop_cmds; }
    int reportsSent() const { return reports_sent; }
    // The range of the last accepted start: first, last channel and dwell.
    QVector<int> lastStartParams() const;

    // One scan of the simulated spectrum for the channels first..last at
    // time t_ms (public for the benchmark and demos).
    QVector<int> scanValues(int first, int last, double t_ms);
    static QByteArray buildReport(const QVector<int>& values);
    static QByteArray buildCmdReport(int code, bool ok);
    // Scan period in ms for n channels and a dwell time (0 = default).
    static double scanPeriodMs(int n, int dwell_ms);

private:
    void run();
    void handleInput();
    void handleStart(const QByteArray& cmd);
    void handleStop();
    void sendScan(double t_ms);
    bool roll(int per_mille);

    PtyDevice pty;
    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<bool> quit{false};
    std::atomic<Answer> start_answer{Answer::Accept};
    std::atomic<Answer> stop_answer{Answer::Accept};
    std::atomic<bool> collecting{false};
    std::atomic<int> start_cmds{0};
    std::atomic<int> stop_cmds{0};
    std::atomic<int> reports_sent{0};

    mutable std::mutex state_mutex; // range, faults and the random source
    int first_ch = 0;
    int last_ch = 39;
    int dwell = 0;
    Faults faults;
    std::mt19937 rng;
    QByteArray pending; // board thread only
};
