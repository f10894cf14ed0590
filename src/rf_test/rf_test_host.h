#pragma once
#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>

// Outcome of a host read: ok with exactly the requested reply bytes, or
// failure with no bytes.
struct RfReadResult {
    bool ok = false;
    QByteArray data;
};

// What the RF test runners need of the panel that owns the device link. The
// panel routes the bytes to whichever link is open (serial H4 or the USB HID
// tunnel) and carries the log entries to its widgets through queued signals.
// Every operation may be called from a runner's worker thread or from the GUI
// thread (stops), so implementations must not touch widgets directly.
class RfTestHost {
public:
    virtual ~RfTestHost() = default;

    // Discards everything received so far.
    virtual void clearRxBuffer() = 0;
    // Sends one HCI command packet; true when it went out.
    virtual bool sendData(const QByteArray& datas) = 0;
    // Exactly dlen reply bytes within timeout_s seconds, or failure.
    virtual RfReadResult readData(int dlen, double timeout_s = 1.0) = 0;
    // Appends one HTML entry to the message log; mode 1 empties it first.
    virtual void setToLogView(const QString& text, int mode = 0) = 0;
    // The same for the transfer log (raw bytes in both directions).
    virtual void setToTranLogView(const QString& text, int mode = 0) = 0;
    // A test ended by itself or failed; the panel shows it as stopped.
    virtual void setStopTxTest(bool result = false) = 0;
    virtual void setStopCarrierTest(bool result = false) = 0;
    virtual void setRxStopTest(bool result = false) = 0;
    // Every HCI packet the transfer log shows, as it is written there: sent
    // (host to board) or received, with the log's first flag (1 starts the
    // log afresh). Hosts that keep a packet capture beside the log take it
    // here; the default keeps nothing.
    virtual void captureHci(const QByteArray& packet, bool received, int first) {
        (void)packet;
        (void)received;
        (void)first;
    }

    // Repetitions of a counted transmitter test (1 to 65535), set by the panel.
    std::atomic<int> rf_tx_t_cont{1};

    // Held around every command step of every runner of this host, so that
    // a command and its reply never interleave with another runner's bytes
    // on the one link.
    std::timed_mutex& commandStepLock() { return command_step_lock; }

private:
    std::timed_mutex command_step_lock;
};
