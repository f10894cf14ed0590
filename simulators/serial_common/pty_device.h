#pragma once
// The far end of a serial line for tests and board simulators: a
// pseudo-terminal pair whose slave side the tool opens as its serial port and
// whose master side this object reads and writes.
//
// open(name) can publish the slave under the virtual port folder of
// SerialPortFind ("/tmp/lmq472x-serial-<uid>/<name>" by default), so the port
// appears in the tool's port list like a real adapter; the symlink is
// removed by close() and by the destructor.
//
// The object keeps its own handle on the slave side, in raw mode, so the
// line never hangs up while the tool closes and reopens the port; close()
// drops both handles, which the tool sees as an unplugged device.
//
// Thread safety: writes, reads and close may come from different threads
// (a simulator thread and a test thread). A blocked read returns when close()
// is called.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class PtyDevice {
public:
    // Gets every received byte not yet consumed; removes what it consumes from
    // `pending` and returns the bytes to send back (may be empty).
    // The line settings the tool gave the port (baud 0 when not a standard
    // rate); ok is false when closed. A pseudo-terminal always carries 8 data
    // bits without parity (the kernel forces them), so those are not shown.
    struct LineSettings {
        bool ok = false;
        int baud = 0;
        int stop_bits = 0; // 1 or 2
    };

    using Responder = std::function<QByteArray(QByteArray& pending)>;

    PtyDevice();
    ~PtyDevice();
    PtyDevice(const PtyDevice&) = delete;
    PtyDevice& operator=(const PtyDevice&) = delete;

    // Opens a fresh pair; with a name, also publishes the slave as a virtual
    // port. False when the pair or the symlink cannot be made (nothing stays
    // open then).
    bool open(const QString& publish_name = QString());
    bool isOpen() const;
    // Simulates unplugging: closes both sides and removes the symlink. Stops
    // the responder first.
    void close();

    QString slavePath() const;     // "/dev/pts/N"
    QString publishedPath() const; // the symlink, or empty
    QString portName() const;      // the device name to give SerialPortCtrl
    LineSettings lineSettings();

    // Writes all bytes to the tool. False when closed or on a write error.
    bool write(const QByteArray& data);
    // Writes the bytes in `pieces` nearly equal parts with delay_ms between
    // them, as a slow or chunking adapter delivers them.
    bool writeSplit(const QByteArray& data, int pieces, int delay_ms);
    bool writeParts(const QList<QByteArray>& parts, int delay_ms);
    // Writes `count` pseudo-random bytes (reproducible by seed); returns them,
    // empty on failure.
    QByteArray injectGarbage(int count, quint32 seed = 1);

    // Bytes the tool sent: waits up to timeout_ms until `size` bytes are
    // there and returns them (fewer, possibly none, on time-out or close).
    QByteArray read(int size, int timeout_ms);
    // Waits up to timeout_ms for the first bytes, then returns all waiting.
    QByteArray readSome(int timeout_ms);
    // Everything waiting now, without blocking.
    QByteArray readAvailable();

    // Answers the tool from a background thread: every received chunk is
    // appended to the pending bytes and handed to the responder, whose reply
    // is written at once. Replaces a running responder. With idle_reset_ms,
    // pending bytes that wait that long without a further byte are dropped,
    // as a device's receiver resynchronises after a pause on the line.
    void startResponder(Responder responder, int idle_reset_ms = 0);
    void stopResponder();

private:
    bool waitReadable(int timeout_ms);
    QByteArray takeFromMaster(int max_bytes);
    bool writeRaw(const QByteArray& data);
    void closeHandles();

    // Handles change only in open/close, which hold both locks; writers hold
    // write_mutex, readers read_mutex.
    mutable std::mutex state_mutex; // the paths
    std::mutex write_mutex;
    std::mutex read_mutex;
    std::atomic<bool> open_flag{false};
    int master_fd = -1;
    int slave_fd = -1;
    int wake_fd = -1;  // eventfd that ends blocked reads at close
    int owner_fd = -1; // flock'd owner file of the published link
    QString owner_link;
    QString slave_path;
    QString link_path;
    QByteArray read_backlog; // read past `size`, served to the next read

    std::mutex responder_mutex;
    std::thread responder_thread;
    std::atomic<bool> responder_stop{false};
};
