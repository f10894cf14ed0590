#pragma once
// Serial byte link between the tool and a chip behind a UART.
//
// SerialPortFind lists the ports; SerialPortCtrl opens one, gathers every
// received byte in a receive buffer and serves reads from that buffer with a
// time-out. The link knows no protocol: framing, checks and retries belong to
// its callers.
//
// Virtual serial ports. The serial port library only lists hardware ports,
// so pseudo-terminals are published by convention as symlinks in one folder,
// by default "/tmp/lmq472x-serial-<uid>/" (see SerialPortFind::virtualPortDir).
// Every symlink there whose target is an existing character device is listed
// after the hardware ports, sorted by name, as a port whose device name is
// the symlink's full path, whose short name is the symlink's name and whose
// description is "Virtual serial port". A board simulator publishes itself
// there (see simulators/serial_common/pty_device.h); by hand:
//   mkdir -m 700 -p /tmp/lmq472x-serial-$(id -u)
//   socat pty,raw,echo=0,link=/tmp/lmq472x-serial-$(id -u)/myboard -
// so a simulated board appears in the port box like a real adapter. Tests
// point the listing at a private folder with setVirtualPortDir.
//
// Pseudo-terminals carry no modem lines and the kernel forces 8 data bits
// without parity on them; the link opens them all the same. On Linux a
// choice of 1.5 stop bits goes out as 1 (termios has no 1.5).
//
// Threading. The port belongs to one thread, "port_rx_thread", started at
// the first open and joined by the destructor. open and close called from
// any other thread are carried out on that thread and return its real
// result. send writes from the calling thread straight to the open port
// (one sender at a time; a close waits for a send in progress), so a
// command costs no thread hand-over. The receive lock guards the receive
// buffer and the reading of the port's descriptor.
//
// Reception. On Unix the descriptor is read by whichever thread waits for
// bytes: a read that the buffer cannot serve yet makes its caller the
// direct reader, which polls the descriptor itself until the deadline and
// moves every byte it reads into the buffer (bytes beyond the reply stay
// there for the next read), so a reply costs no thread wake-up. Meanwhile
// the port thread leaves the descriptor alone; while nobody waits it takes
// received bytes into the buffer within RX_THREAD_CK_WAIT, so streams,
// unsolicited bytes and a lost device are seen without a reader. One
// direct reader at a time; further readers sleep on a condition variable
// and take over when it leaves. A close wakes the direct reader and waits
// until it has let go of the descriptor. Without direct reception (another
// platform, or a serial library that does not let its own reader be
// paused) the port thread takes every byte and readers sleep on the
// condition variable.
//
// Device loss. A read or resource error while the port is open (an unplugged
// adapter, a pseudo-terminal whose peer closed) is a loss: the disconnect
// callback runs once, on the port thread; if the link is still open after the
// callback, the link closes itself, since the device is gone.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class SerialPortWorker;

// Result of the reads: a success flag and the bytes (empty on failure).
struct SerialReadResult {
    bool ok = false;
    QByteArray data;
};

// Result of findPortList: count, device names and display names, in the
// order in which the system lists them (virtual ports last).
struct SerialPortList {
    int count = 0;
    QStringList devices;
    QStringList names; // short name + " #" + description
};

class SerialPortFind {
public:
    // Stem of the per-user folder: the folder itself is
    // "/tmp/lmq472x-serial-<uid>", so users of one machine never share it.
    static constexpr const char* defaultVirtualPortDir = "/tmp/lmq472x-serial";

    static SerialPortList findPortList();
    static bool checkPortExist(const QString& device);

    // Folder of virtual port symlinks. The setter exists for tests; an empty
    // text restores the default.
    static void setVirtualPortDir(const QString& dir);
    static QString virtualPortDir();
    // True when `dir` is a real folder (no symlink) owned by this user and
    // writable by nobody else; with `create`, a missing folder is made 0700.
    // Ports in any other folder could be planted by another user.
    static bool usableVirtualPortDir(const QString& dir, bool create);
    // The lock file a publisher holds for as long as its port lives; a link
    // whose lock is free is left over from a killed publisher.
    static QString virtualPortOwnerFile(const QString& link);
};

class SerialPortCtrl {
public:
    enum Parity { ParityNone = 0, ParityOdd = 1, ParityEven = 2, ParityMark = 3, ParitySpace = 4 };

    // The four choice lists that the panels put into their combo boxes. The
    // last baud entry is not a rate: it marks a rate typed by the user.
    static inline const QStringList port_baud_items{
        "110",   "300",    "600",    "1200",   "2400",   "4800",   "9600",   "14400",   "19200",    "38400",
        "56000", "115200", "128000", "230400", "256000", "460800", "921600", "1000000", "Customize"};
    static inline const QStringList parity_items{"NONE", "ODD", "EVEN", "MARK", "SPACE"};
    static inline const QStringList data_bits_items{"5", "6", "7", "8"};
    static inline const QStringList stop_bits_items{"1", "1.5", "2"};

    // Pause of the original polling receiver; kept as the bound within which
    // received bytes reach the buffer.
    static constexpr double RX_THREAD_CK_WAIT = 0.005;

    SerialPortCtrl();
    ~SerialPortCtrl();
    SerialPortCtrl(const SerialPortCtrl&) = delete;
    SerialPortCtrl& operator=(const SerialPortCtrl&) = delete;

    // Parameters: none touches an open port; they apply at the next open.
    void setPortNum(const QString& dev);
    bool setPortRate(int rate);            // false for rate <= 0
    bool setPortRate(const QString& rate); // false unless a whole positive number
    bool setParity(int idx);               // 0..4
    bool setDataBits(int idx);             // 0..3, data bits = 5 + idx
    bool setStopBits(int idx);             // 0..2: 1, 1.5, 2
    void calcTime();

    QString getPortNum() const;
    int getPortRate() const;
    int getParityIndex() const;
    int getDataBitsIndex() const;
    int getDataBits() const; // 5..8
    int getStopBitsIndex() const;
    double getBitTime() const;  // seconds
    double getCharTime() const; // seconds

    // Choice list helpers.
    int getPortRateNum() const;                          // 19
    QString getIndexRateStr(int idx) const;              // "" outside 0..18
    int getIndxRateValue(int idx) const;                 // 0 for "Customize" and out of range
    int findRateStrIndex(const QString& rate_str) const; // 19 when not listed

    // Connection and data.
    bool open();  // on an open link: closes and reopens with the stored parameters
    bool close(); // false when not open
    bool isOpen() const;
    bool send(const QByteArray& data); // false when closed, empty or the write fails
    // The callback runs on the port thread; it must not touch widgets. An
    // empty function removes it.
    void setSerialDisconnectCallBack(std::function<void()> call_back);
    // The receive buffer keeps at most kRxBufferLimit bytes; beyond that the
    // oldest bytes are dropped. The callback (port thread or the thread of a
    // read, no widgets) gets the number of bytes dropped by the append that
    // started an overflow: once per overflow, until the buffer is emptied
    // again.
    static constexpr int kRxBufferLimit = 4 << 20;
    void setRxOverflowCallBack(std::function<void(qint64 dropped)> call_back);

    // Reads take what they return from the buffer. A time-out of 0 (or less)
    // makes exactly one look. These calls all see every byte received up to
    // the call, also bytes the port thread has not yet moved to the buffer.
    SerialReadResult read(int size, double timeout_s = 0.1);
    SerialReadResult readAt(const QByteArray& head, int size, double timeout_s = 0.1);
    SerialReadResult readAll();
    void clearRxBuffer();
    int rxBufferSize(); // bytes received and not yet consumed
    void clearRxBufferTo(const QByteArray& val_list);
    void clearRxTailTo(const QByteArray& val_list);

private:
    friend class SerialPortWorker;

    struct Params {
        QString port;
        int baud = 115200;
        int parity = ParityNone;
        int data_bits = 8;
        int stop_bits_idx = 0;
    };
    Params params() const;
    // Applies a parameter change and recomputes the bit and character times.
    void changeParams(const std::function<void(Params&)>& change);
    // Called on the port thread.
    void appendRx(const QByteArray& bytes);
    void onDeviceLost();
    // Receive lock held: adds bytes to the buffer, keeping it within the
    // limit; an overflow to report is kept in overflow_pending.
    void appendLocked(const QByteArray& bytes);
    // Calls the overflow callback for a pending overflow; no lock held.
    void reportOverflow(qint64 dropped);
    // Runs fn on the port thread and returns its result.
    bool runOnPortThread(const std::function<bool()>& fn);
    void ensureThreadStarted();
    // Releases the port on its thread, then ends and joins the thread.
    void stopPortThread();
    // Waits until take (called with the receive lock held) hands out bytes,
    // or until the time-out.
    template <typename Take> SerialReadResult readWhen(double timeout_s, Take take);
    // The descriptor send writes to (-1: none); set on the port thread at
    // open and close.
    void setWriteHandle(qintptr handle);
    bool writeDirect(const QByteArray& data, double char_time);
    // One pass of readAt over the buffer; lock held by the caller.
    bool scanFrame(const QByteArray& head, int size, QByteArray& frame);

    // Direct reception (see Reception above).
    enum class PortRead { Free, Busy, Off, Lost };
    // Port thread, at open and close. A close wakes the direct reader and
    // waits until it has let go of the descriptor.
    void setReadHandle(int fd);
    // Port thread: whether it may read the descriptor now (Busy: a direct
    // reader has it; Off: none, or the device is lost).
    PortRead portThreadMayRead();
    // Port thread: takes what the OS holds into the buffer and wakes
    // waiting readers, unless it may not read (Busy, Off); Lost when the
    // device is gone.
    PortRead pullOnPortThread();
    // Lock held from here on: a read may take the descriptor.
    bool directReadPossible() const;
    // Moves what the OS holds for the port into the buffer. revents: what
    // a poll already told of the descriptor, 0 to ask. -1 when the device
    // is lost (the descriptor is then given up), else the bytes moved.
    int pullLocked(short revents);
    // Sleeps (lock released) until the descriptor can be read, the wake
    // pipe rings or the deadline passes: the descriptor's poll events, or
    // -1 when the descriptor was given up meanwhile.
    int waitDescriptor(std::unique_lock<std::mutex>& lock, std::chrono::steady_clock::time_point deadline);
    // No lock held: what the OS holds joins the buffer (when no direct
    // reader has the descriptor), as the port thread may be resting.
    void catchUp();
    void dropRxBuffer(); // the buffer only, not what the OS holds
    bool openWakePipe();
    void closeWakePipe();
    // A reader saw the device go: the port thread handles the loss.
    void reportLossFromReader();

    mutable std::mutex param_mutex;
    Params param;
    double bit_time = 1.0 / 115200;
    double char_time = 10.0 / 115200;

    std::mutex write_mutex; // guards write_handle and serialises senders
    qintptr write_handle = -1;
    std::atomic<bool> write_lost{false}; // the device was lost while open

    std::mutex rx_mutex; // the receive lock
    std::condition_variable rx_cond;
    QByteArray rx_buffer;
    quint64 rx_generation = 0;   // bumped on every append, wakes waiting readers
    bool rx_overflowing = false; // bytes were dropped since the buffer was last emptied
    qint64 overflow_pending = 0; // dropped bytes not yet reported to the callback
    int read_fd = -1;            // descriptor of direct reception; -1: none
    bool direct_reader = false;  // a waiting read polls read_fd itself
    int wake_pipe[2] = {-1, -1}; // a close rings it to end the direct reader's poll

    std::mutex callback_mutex;
    std::function<void()> disconnect_callback;
    std::function<void(qint64)> overflow_callback;

    std::mutex thread_mutex;
    std::unique_ptr<QThread> port_thread;
    std::unique_ptr<SerialPortWorker> worker;
    bool thread_started = false;
    std::atomic<bool> open_flag{false};
};
