#pragma once
#include "res/font.h"

#include "serial_port/hid_device_control.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class DfuProgram;
class FaceConfig;
class QThread;

// What one download did, in plain English for result lines and records.
struct DfuRunReport {
    QByteArray version_before[2]; // controller, app: 8 bytes each, empty when not read
    QByteArray version_after;     // the version the board came back with
    qint64 bytes_sent = 0;
    QString reason; // why it failed; empty on success
};

// The device operations of the firmware download tab, without widgets: the
// download ("runUpdate") and the device functions ("runFunction"), each on
// its own worker thread, at most one at a time. Everything the tab shows
// arrives through the signals below (queued to the GUI thread); the checks
// that need the user's answer ask through callbacks.
//
// The engine borrows the tab's HidDeviceControl and DfuProgram; both must
// outlive it. While a worker runs, the tab must not touch either of them
// (its controls are disabled), except in answer to device_find.
class DfuUpdateEngine : public QObject {
    Q_OBJECT
public:
    enum FunctionCmd : int {
        NOP_FUN = 0,
        GET_DEV_VERSION_FUN = 1,
        OUTPUT_DFU_FUN = 2,
        RESTART_DEVICE_FUN = 3
    };
    enum RunState : int { RUN_IDLE = 0, RUN_ACTIVE = 1, RUN_STOP_REQUEST = 2, RUN_STOPPED = 3 };

    // Time limits of the exchanges, in milliseconds.
    static constexpr int CMD_REPLY_MS = 200;
    static constexpr int START_RESULT_MS = 3000;
    static constexpr int SECTOR_REPORT_MS = 1000;
    static constexpr int FINISH_RESULT_MS = 1000;
    static constexpr int RESTART_WAIT_MS = 10000;
    static constexpr int STOP_WAIT_MS = 10000;
    // A start waits this long for a worker that has already reported its end.
    static constexpr int ENDING_WAIT_MS = 2000;
    // A worker waits this long for the GUI thread to list the devices.
    static constexpr int REFIND_WAIT_MS = 3000;

    DfuUpdateEngine(HidDeviceControl* hid, DfuProgram* program, QObject* parent = nullptr);
    // Asks a running worker to stop and joins it.
    ~DfuUpdateEngine() override;

    // Settings of the tab (any thread; read by the worker at each use).
    std::atomic<int> device_buff_size{256};
    std::atomic<int> trans_wait{0};
    std::atomic<int> dld_completed_mode{0};
    // How the wait for the restarted device knows the board it wrote among
    // others of the same kind (HidTrack::None: any board that runs the new
    // version). Set before a start only.
    HidTrack track;
    // Read both versions quietly after the connection check (for records).
    std::atomic<bool> read_versions_first{false};
    // Image bytes sent so far in the running download.
    std::atomic<qint64> bytes_sent{0};
    // The last download's report; complete once update_overed was emitted.
    DfuRunReport lastReport() const;

    // Takes DFU_BUUF_SIZE, DFU_TRANS_WAIT and DFU_COMPLETES_MODE from the
    // settings store, brought into range as the tab's controls show them.
    void loadSettings(const FaceConfig& cfg);
    static int buffSizeItem(int stored);

    // Shared state.
    std::atomic<int> update_thread_run{RUN_IDLE};
    std::atomic<int> function_cmd{NOP_FUN};
    std::atomic<bool> usb_device_open{false};
    std::atomic<bool> find_dev{true};

    // Callbacks, called on the GUI thread, set by the tab.
    // checkProgramAllow: the image file is gone or unreadable; true goes on
    // with the image held in memory.
    std::function<bool()> ask_use_program_in_memory;
    // The image was loaded again from disk; the tab refreshes its path and
    // image view.
    std::function<void()> program_reloaded;
    // checkDeviceSelect: list the devices again and re-select the chosen one.
    std::function<void()> relist_devices;
    // OUTPUT_DFU_FUN, run on the worker thread.
    std::function<void()> run_export;

    // GUI-thread entry points. The start functions return false, starting
    // nothing, while a worker still runs.
    bool checkStartAllow();
    bool checkProgramAllow();
    bool checkDeviceSelect();
    bool startUpdate();
    bool startFunction(int cmd);
    // Requests a stop of the download and waits for it, at most 10 s.
    void stopUpdate();
    // For the tab's update_overed slot: keeps the result in dfu_update_status
    // (1 success, -1 failure) and logs the closing heading, "Upgrade Success"
    // or "Upgrade Fail".
    void logUpdateResult(bool result);
    std::atomic<int> dfu_update_status{0};
    // The tab finished the listing asked for by device_find.
    void deviceFindDone() { find_dev = true; }
    bool isWorkerRunning() const;
    // Joins a worker that is running or has finished (tests, shutdown).
    void waitWorker();

    // Nanoseconds spent sending the image in the last download.
    qint64 lastTransferNs() const { return last_transfer_ns; }
    int progressValue() const { return progress_value; }

    // The operation log, for the export that runs on the function worker:
    // restart the clock (clears the log), a numbered heading, a result line.
    void setStartTime(bool view);
    void logHead(int text_id, Rgb color);
    void logResult(const QString& text, Rgb color, bool tail = true, int level = 2);

signals:
    void log_view_updated(const QString& html, bool clear);
    void progress_updated(int value);
    void update_overed(bool result);
    void fun_run_overed();
    void device_find();

private:
    // Workers.
    void runUpdate();
    void runFunction();
    bool readyForWorker();
    void startWorker(const char* name, void (DfuUpdateEngine::*body)());
    void endAfterFault(void (DfuUpdateEngine::*body)());
    bool downloadSteps(bool* dfu_mode);
    bool finishDownload(bool* dfu_mode);

    // Steps (worker thread); each logs its heading first.
    bool openDeviceAndCheck(bool view);
    bool openOrCloseUsbDevice(bool open);
    bool checkDeviceCom();
    bool getDeviceVersionInfo();
    bool readAreaVersion(int area);
    bool setDeviceDfuMode(bool enter);
    bool checkDeviceInfo();
    bool startDfu();
    bool downloadToDevice();
    bool awaitSector(int sector);
    bool downloadFinishCheck();
    bool rebootDevice();
    bool waitDeviceRestart(int timeout = RESTART_WAIT_MS);
    bool deviceRunsImage(const QString& path);
    void refindDevice();

    // Exchanges: drop stale input, send, wait for the next report.
    HidReadResult sendAndRead(const QByteArray& cmd, int timeout_ms = CMD_REPLY_MS);

    // Log and progress.
    void logMessage(const QString& html, bool clear = false);
    void logOk(bool ok, int ok_id, int fail_id);
    void setVersionView(int area, const QByteArray& version);
    QString elapsedTail() const;
    void addProgress(int value);
    void setProgress(int value);

    bool running() const { return update_thread_run == RUN_ACTIVE && !closing; }
    // The first failure of a download names its cause.
    void noteFailure(const QString& why);
    void readVersionsQuietly();

    mutable std::mutex report_mutex;
    DfuRunReport report;

    HidDeviceControl* hid;
    DfuProgram* program;
    std::unique_ptr<QThread> worker;
    std::atomic<bool> closing{false};
    std::atomic<bool> worker_ending{false};
    std::atomic<int> log_number{1};
    // Numbered headings go out whole, one at a time, and the stop's heading
    // together with the stop request: no heading the worker writes after
    // it saw the stop can come before the stop's own.
    std::mutex heading_mutex;
    void emitHeading(int text_id, Rgb color);
    std::atomic<int> progress_value{0};
    std::atomic<qint64> last_transfer_ns{0};
    QElapsedTimer start_time;
    bool on_worker = false;
};
