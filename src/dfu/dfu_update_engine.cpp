/*
 * Runs the firmware download and the device functions on a single worker QThread, and holds the
 * state that the GUI thread and the worker share. startUpdate and startFunction first check
 * through readyForWorker that no worker is running, then startWorker runs runUpdate or runFunction
 * on a new thread; an exception thrown there ends in endAfterFault. update_thread_run carries the
 * state of the download: a start sets RUN_ACTIVE, stopUpdate or the destructor turns it into
 * RUN_STOP_REQUEST, and the worker's end leaves RUN_IDLE, or RUN_STOPPED after a stop request. The
 * log and the progress reach the tab only as signals, and the run report is guarded by
 * report_mutex.
 */
#include "dfu/dfu_update_engine.h"

#include "config/config.h"
#include "dfu/dfu_log.h"
#include "dfu/dfu_program.h"
#include "dfu/dfu_usb_com.h"
#include "fun/fun.h"
#include "language/view_str.h"
#include "serial_port/hid_device_control.h"

#include <QThread>

using namespace DfuLog;

DfuUpdateEngine::DfuUpdateEngine(HidDeviceControl* hid, DfuProgram* program, QObject* parent)
    : QObject(parent), hid(hid), program(program) {
    // The clock runs from construction, so elapsedTail has a valid time even before the first
    // setStartTime.
    start_time.start();
}

DfuUpdateEngine::~DfuUpdateEngine() {
    // Every wait of the worker watches `closing`, so the join is short even
    // in the middle of a ten-second wait for a restarted device.
    closing = true;
    int active = RUN_ACTIVE;
    // Only an active download becomes a stop request. An idle state, or one already stopping, is
    // left as it is.
    update_thread_run.compare_exchange_strong(active, RUN_STOP_REQUEST);
    waitWorker();
}

bool DfuUpdateEngine::isWorkerRunning() const {
    // A thread that has finished but has not been joined yet counts as not running.
    return worker && worker->isRunning();
}

void DfuUpdateEngine::waitWorker() {
    if (worker) {
        // The join comes before reset, so the QThread object is never destroyed while its thread
        // still runs.
        worker->wait();
        worker.reset();
    }
}

bool DfuUpdateEngine::readyForWorker() {
    // The tab learns of the end before the worker has closed the device; a
    // new start at that moment waits for those last few milliseconds.
    if (isWorkerRunning() && worker_ending)
        worker->wait(ENDING_WAIT_MS);
    // If the worker is still running after the bounded wait, nothing new is started and the caller
    // gets false.
    if (isWorkerRunning())
        return false;
    waitWorker();
    // The join and reset of the finished worker come first, so worker_ending only describes the
    // next worker.
    worker_ending = false;
    return true;
}

void DfuUpdateEngine::startWorker(const char* name, void (DfuUpdateEngine::*body)()) {
    // The previous QThread object is destroyed here by reset; readyForWorker has already joined
    // it.
    worker.reset(QThread::create([this, body] {
        // An exception must not leave the thread: it would end the tool.
        try {
            (this->*body)();
        } catch (...) {
            // The body pointer tells the fault handler which end signal the tab is waiting for.
            endAfterFault(body);
        }
    }));
    worker->setObjectName(QString::fromLatin1(name));
    worker->start();
}

void DfuUpdateEngine::endAfterFault(void (DfuUpdateEngine::*body)()) {
    // The device is closed with its own exceptions swallowed, so a second fault cannot escape the
    // worker either.
    try {
        hid->close_device();
    } catch (...) {
    }
    usb_device_open = false;
    worker_ending = true;
    // A function worker always reports its end through fun_run_overed, whatever caused the fault.
    if (body == &DfuUpdateEngine::runFunction) {
        emit fun_run_overed();
        return;
    }
    int active = RUN_ACTIVE;
    // A still-active download reports failure and goes idle. Otherwise a stop is pending, and
    // RUN_STOPPED ends stopUpdate's wait loop.
    if (update_thread_run.compare_exchange_strong(active, RUN_IDLE))
        emit update_overed(false);
    else
        update_thread_run = RUN_STOPPED;
}

int DfuUpdateEngine::buffSizeItem(int stored) {
    // Rounds up to a multiple of 128, with 128 as the least and as the value for anything above
    // 1024: 200 gives 256, 1024 gives 1024, 0 gives 128, 3000 gives 128.
    if (stored > 1024)
        return 128;
    return qMax(1, (stored + 127) / 128) * 128;
}

void DfuUpdateEngine::loadSettings(const FaceConfig& cfg) {
    // A stored size within the box's range is used as stored (the box shows
    // the next item up); one outside it is used as the box shows it (128).
    const int size = cfg.intCfg(QStringLiteral("DFU_BUUF_SIZE"));
    // For example, a stored 200 is used as 200, while 0, a negative value or 3000 becomes 128.
    device_buff_size = size > 0 && size <= 1024 ? size : buffSizeItem(size);
    // The pause between data packets is kept within 0..1000 ms.
    trans_wait = qBound(0, cfg.intCfg(QStringLiteral("DFU_TRANS_WAIT")), 1000);
    // Any stored value other than 1 selects mode 0, the restart and wait for the device.
    dld_completed_mode = cfg.intCfg(QStringLiteral("DFU_COMPLETES_MODE")) == 1 ? 1 : 0;
}

bool DfuUpdateEngine::startUpdate() {
    if (!readyForWorker())
        return false;
    // Set before the thread starts, so that a stop pressed at once is seen.
    update_thread_run = RUN_ACTIVE;
    startWorker("runUpdate", &DfuUpdateEngine::runUpdate);
    return true;
}

bool DfuUpdateEngine::startFunction(int cmd) {
    if (!readyForWorker())
        return false;
    // Stored before the thread starts, so runFunction reads the command that was asked for.
    function_cmd = cmd;
    startWorker("runFunction", &DfuUpdateEngine::runFunction);
    return true;
}

void DfuUpdateEngine::stopUpdate() {
    {
        // The stop request and its heading happen under the heading lock, so no worker heading can
        // be numbered between them.
        std::lock_guard<std::mutex> lock(heading_mutex);
        int active = RUN_ACTIVE;
        if (update_thread_run.compare_exchange_strong(active, RUN_STOP_REQUEST))
            emit log_view_updated(heading(log_number++, str(DFU_STOP_STR), RED), false);
    }
    QElapsedTimer waited;
    waited.start();
    // Polls every 100 ms until the worker leaves RUN_STOP_REQUEST, which happens when runUpdate or
    // endAfterFault sets RUN_STOPPED, or until 10 s have passed.
    while (update_thread_run == RUN_STOP_REQUEST && waited.elapsed() < STOP_WAIT_MS)
        QThread::msleep(100);
    // The state goes to idle whether the worker answered or the wait ran out.
    update_thread_run = RUN_IDLE;
}

void DfuUpdateEngine::logUpdateResult(bool result) {
    dfu_update_status = result ? 1 : -1;
    emitHeading(result ? DFU_UPDATE_SUCCESS_STR : DFU_UPDATE_FAIL_STR, result ? GREEN : RED);
}

bool DfuUpdateEngine::checkStartAllow() {
    return checkProgramAllow() && checkDeviceSelect();
}

bool DfuUpdateEngine::checkProgramAllow() {
    if (!program->isExist()) {
        logMessage(Font::formatColor(str(NO_LOAD_UDF_PROGRAM_STR), RED), true);
        return false;
    }
    // 1 means the file changed on disk, 0 means it is unchanged, and -1 or -2 mean the file is
    // gone or its time cannot be read.
    const int changed = program->checkFileChanged();
    if (changed == 1) {
        logMessage(Font::formatColor(str(DFU_PROGRAM_CHANGE_STR), RED) + BR +
                   Font::formatHtml(str(DFU_RELOAD_PROGRAM_STR), 4, BLACK));
        const bool ok = program->reloadProgramFile();
        // The tab is told of the reload even when it failed, so its view matches what the program
        // now holds.
        if (program_reloaded)
            program_reloaded();
        if (!ok)
            logMessage(Font::formatColor(str(LOAD_FAIL_STR), RED));
        return ok;
    }
    if (changed < 0)
        return ask_use_program_in_memory && ask_use_program_in_memory();
    return true;
}

bool DfuUpdateEngine::checkDeviceSelect() {
    // The second attempt lists the devices again first. If relist_devices is not set, it is a
    // plain retry.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt > 0 && relist_devices)
            relist_devices();
        if (hid->check_select())
            return true;
    }
    logMessage(Font::formatColor(str(NO_SEL_USB_DEV_STR), RED), true);
    return false;
}

DfuRunReport DfuUpdateEngine::lastReport() const {
    std::lock_guard<std::mutex> lock(report_mutex);
    DfuRunReport r = report;
    // bytes_sent is atomic and lives outside the report, so it is added to the copy here.
    r.bytes_sent = bytes_sent;
    return r;
}

void DfuUpdateEngine::noteFailure(const QString& why) {
    std::lock_guard<std::mutex> lock(report_mutex);
    // Only the first cause is kept; openDeviceAndCheck clears it at each attempt, so the last
    // attempt's cause counts.
    if (report.reason.isEmpty())
        report.reason = why;
}

void DfuUpdateEngine::readVersionsQuietly() {
    for (int area : {int(DfuUsbCom::CONTROLLER_AREA), int(DfuUsbCom::APP_AREA)}) {
        // No log line is written. A failed read stores an empty version: slot 0 for the
        // controller, slot 1 for the app.
        const HidReadResult r = sendAndRead(DfuUsbCom::getGetVersionCmd(area));
        const auto [ok, version] = DfuUsbCom::checkGetVersionReport(
            r.status == HidDeviceControl::kReplyOk ? r.data : QByteArray(), area);
        std::lock_guard<std::mutex> lock(report_mutex);
        report.version_before[area == DfuUsbCom::CONTROLLER_AREA ? 0 : 1] = ok ? version : QByteArray();
    }
}

void DfuUpdateEngine::runUpdate() {
    {
        std::lock_guard<std::mutex> lock(report_mutex);
        // The report is emptied before anything else, so lastReport never mixes two runs.
        report = DfuRunReport();
    }
    bytes_sent = 0;
    bool result = false;
    const bool opened = openDeviceAndCheck(true);
    if (opened && read_versions_first)
        readVersionsQuietly();
    if (!opened) {
        if (usb_device_open)
            openOrCloseUsbDevice(false);
        worker_ending = true;
        // update_overed is emitted only while the download is still active; after a stop,
        // stopUpdate has already logged the stop.
        if (running())
            emit update_overed(false);
    } else {
        // Progress adds up to 100 in mode 1: 1 here, 1 for DFU mode, 1 for the info check, 5 for
        // the start, up to 90 for the transfer, 1 for the finish check and 1 in finishDownload.
        // Mode 0 resets it for the restart wait instead.
        addProgress(1);
        bool dfu_mode = false;
        // finishDownload runs only when every step succeeded and no stop came in between.
        if (downloadSteps(&dfu_mode) && running())
            result = finishDownload(&dfu_mode);
        // A device left in DFU mode keeps its mouse function off: give it back
        // after any failure or stop, a refused restart command included.
        if (dfu_mode)
            setDeviceDfuMode(false);
        // The reason is recorded only if no earlier failure was noted, so a stop after a real
        // fault keeps that fault's cause.
        if (!running())
            noteFailure(QStringLiteral("stopped"));
        if (running()) {
            worker_ending = true;
            emit update_overed(result);
            QThread::msleep(10);
        }
        if (usb_device_open)
            openOrCloseUsbDevice(false);
    }
    int active = RUN_ACTIVE;
    // Still active means a normal end, so the state goes to idle. Otherwise a stop was requested,
    // and RUN_STOPPED releases stopUpdate.
    if (!update_thread_run.compare_exchange_strong(active, RUN_IDLE))
        update_thread_run = RUN_STOPPED;
}

bool DfuUpdateEngine::downloadSteps(bool* dfu_mode) {
    if (!running())
        return false;
    *dfu_mode = setDeviceDfuMode(true);
    addProgress(1);
    // A step that ran moves the bar whatever its result; only the steps
    // that never ran leave it where it is. The transfer moves it itself.
    using Step = bool (DfuUpdateEngine::*)();
    // Each pair is a step and how far it moves the bar; 0 marks the transfer, which moves the bar
    // itself up to 90.
    const std::pair<Step, int> steps[] = {{&DfuUpdateEngine::checkDeviceInfo, 1},
                                          {&DfuUpdateEngine::startDfu, 5},
                                          {&DfuUpdateEngine::downloadToDevice, 0},
                                          {&DfuUpdateEngine::downloadFinishCheck, 1}};
    for (const auto& [step, progress] : steps) {
        if (!running())
            return false;
        // The step is called through its member pointer; the first one that fails stops the
        // sequence.
        const bool ok = (this->*step)();
        if (progress > 0)
            addProgress(progress);
        if (!ok)
            return false;
    }
    return true;
}

bool DfuUpdateEngine::finishDownload(bool* dfu_mode) {
    // Mode 1 leaves the device running in DFU-written state without a restart: it only leaves DFU
    // mode and adds the last percent.
    if (dld_completed_mode == 1) {
        setDeviceDfuMode(false);
        *dfu_mode = false;
        addProgress(1);
        return true;
    }
    // When the restart command is refused, dfu_mode stays true, so runUpdate still sends the
    // command that leaves DFU mode.
    if (!rebootDevice())
        return false;
    *dfu_mode = false; // the device restarts out of DFU mode
    return waitDeviceRestart();
}

void DfuUpdateEngine::runFunction() {
    const int cmd = function_cmd;
    if (cmd == OUTPUT_DFU_FUN) {
        // The export does not open the device here; run_export does its own work on this worker.
        if (run_export)
            run_export();
    } else if (cmd == GET_DEV_VERSION_FUN || cmd == RESTART_DEVICE_FUN) {
        // view false skips the timestamp line that setStartTime writes at the top of a download
        // log.
        if (openDeviceAndCheck(false)) {
            if (cmd == GET_DEV_VERSION_FUN)
                getDeviceVersionInfo();
            else
                rebootDevice();
        }
        // The device is closed even when the check after a successful open failed.
        if (usb_device_open)
            openOrCloseUsbDevice(false);
    }
    worker_ending = true;
    emit fun_run_overed();
}

// ----------------------------------------------------------------- log, progress

void DfuUpdateEngine::setStartTime(bool view) {
    // A new run restarts the clock and the heading numbers at 1, resets the bar and clears the
    // log, since clear is true. The local time is written only when view is set.
    start_time.restart();
    log_number = 1;
    setProgress(0);
    logMessage(view ? Font::formatColor(Fun::getLocalTime(), BLACK) : QString(), true);
}

void DfuUpdateEngine::logMessage(const QString& html, bool clear) {
    emit log_view_updated(html, clear);
    // Paces the worker so that the GUI thread keeps up with the log.
    if (QThread::currentThread() != thread())
        QThread::msleep(10);
}

void DfuUpdateEngine::logHead(int text_id, Rgb color) {
    emitHeading(text_id, color);
    // Paces the worker as logMessage does, outside the lock.
    if (QThread::currentThread() != thread())
        QThread::msleep(10);
}

void DfuUpdateEngine::emitHeading(int text_id, Rgb color) {
    std::lock_guard<std::mutex> lock(heading_mutex);
    // The number is taken and the heading emitted under one lock, so numbers appear in the log in
    // order.
    emit log_view_updated(heading(log_number++, str(text_id), color), false);
}

QString DfuUpdateEngine::elapsedTail() const {
    // nsecsElapsed is turned into seconds with a fractional part for the elapsed tail.
    return elapsed(start_time.nsecsElapsed() / 1e9);
}

void DfuUpdateEngine::logResult(const QString& text, Rgb color, bool tail, int level) {
    logMessage(result(text, color, level) + (tail ? elapsedTail() : QString()));
}

void DfuUpdateEngine::logOk(bool ok, int ok_id, int fail_id) {
    logResult(str(ok ? ok_id : fail_id), ok ? GREEN : RED);
}

void DfuUpdateEngine::addProgress(int value) {
    // Increments add up but never pass 100.
    setProgress(qMin(100, progress_value + value));
}

void DfuUpdateEngine::setProgress(int value) {
    // Every value is clamped to 0..100 before it is stored and emitted.
    progress_value = qBound(0, value, 100);
    emit progress_updated(progress_value);
}
