#pragma once
#include "rf_cli/rf_cli_options.h"
#include "rf_cli/rf_per_sweep.h"
#include "rf_test/hci_capture.h"
#include "rf_test/rf_test_host.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class HidBackend;

// A board of a sweep started from a window: a link the sweep opens itself,
// or a link another host holds open (the RF test tab's), borrowed for the
// sweep and left open afterwards.
struct RfSweepBoardChoice {
    RfLinkSpec link;
    RfTestHost* borrowed = nullptr;      // not owned; used instead of link
    std::function<bool()> borrowed_lost; // true when the lender's link went
};

// Runs an RfPerSweep on a worker thread, point after point, and reports
// through signals (queued to the receiver's thread). stop() ends the test
// on both boards as Ctrl+C does for lmq-rf; the point under way is dropped.
// The worker is joined before the object goes away.
class RfSweepRun : public QObject {
    Q_OBJECT
public:
    explicit RfSweepRun(std::shared_ptr<HidBackend> backend = nullptr, QObject* parent = nullptr);
    ~RfSweepRun() override;

    // False when a sweep is under way. options must hold checked values.
    bool start(const RfCliOptions& options, const RfSweepBoardChoice& tx, const RfSweepBoardChoice& rx);
    void stop() { stop_flag = true; }
    bool isRunning() const { return running.load(); }
    // Waits for the worker (after finished, or to end a stopped sweep).
    void join();

    // HCI packets of the latest sweep, one capture per board; read them
    // after finished.
    const HciCapture& txCapture() const { return tx_capture; }
    const HciCapture& rxCapture() const { return rx_capture; }

Q_SIGNALS:
    // The point index (0-based) of total is being measured.
    void pointStarted(int index, int total, int channel, int phy);
    void pointDone(int index, int total, const RfPerPoint& point);
    // end: RfPerSweep::End as int; message: the errors, empty after Done
    // and Stopped.
    void finished(int end, const QString& message);

private:
    void work(RfCliOptions options, RfSweepBoardChoice tx, RfSweepBoardChoice rx);

    std::shared_ptr<HidBackend> backend;
    std::thread worker;
    std::atomic<bool> running{false};
    std::atomic<bool> stop_flag{false};
    HciCapture tx_capture;
    HciCapture rx_capture;
};

Q_DECLARE_METATYPE(RfPerPoint)
