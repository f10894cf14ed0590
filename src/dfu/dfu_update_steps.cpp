// The worker steps of the firmware download: each logs its heading, does one
// exchange with the device and logs its result.
#include "dfu/dfu_log.h"
#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "dfu/dfu_usb_com.h"
#include "fun/fun.h"
#include "language/view_str.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/hid_open_fail.h"

#include <QThread>

using namespace DfuLog;

namespace {

// Heading colours for the steps, as red, green and blue values.
const Rgb kOpenColor{0, 0, 255};
const Rgb kCloseColor{100, 100, 100};
const Rgb kCheckDeviceColor{200, 0, 200};
const Rgb kVersionColor{0, 0, 0};
const Rgb kInDfuColor{0, 160, 200};
const Rgb kOutDfuColor{250, 100, 0};
const Rgb kCheckInfoColor{178, 34, 34};
const Rgb kStartColor{0, 100, 255};
const Rgb kTransColor{138, 43, 226};
const Rgb kFinishColor{238, 154, 0};
const Rgb kEndColor{150, 205, 205};
const Rgb kWaitColor{255, 100, 0};

QString areaName(int area) {
    // Any area other than the controller area is named App.
    return area == DfuUsbCom::CONTROLLER_AREA ? QStringLiteral("Controller") : QStringLiteral("App");
}

// The reply's bytes, or none when no reply came: every DfuUsbCom check
// refuses an empty report.
QByteArray replyData(const HidReadResult& r) {
    return r.status == HidDeviceControl::kReplyOk ? r.data : QByteArray();
}

QString hex8(qint64 v) {
    // Shows the low 32 bits as eight upper-case hex digits; 4096 becomes 0x00001000.
    return QString::asprintf("0x%.8X", static_cast<unsigned>(v));
}

} // namespace

HidReadResult DfuUpdateEngine::sendAndRead(const QByteArray& cmd, int timeout_ms) {
    // A late answer to an earlier command must not pass for this one.
    hid->dev_ctrl.clear_input(0);
    return hid->send_and_read(cmd, timeout_ms);
}

void DfuUpdateEngine::refindDevice() {
    // find_dev is cleared before the signal, so an answer from the tab cannot be lost before the
    // wait begins.
    find_dev = false;
    emit device_find();
    QElapsedTimer waited;
    waited.start();
    // Bounded: a tab that never answers must not hold the worker for ever.
    while (!find_dev && !closing && waited.elapsed() < REFIND_WAIT_MS)
        QThread::msleep(30);
}

bool DfuUpdateEngine::openDeviceAndCheck(bool view) {
    // At most two attempts. closing cuts the retry short, and each attempt restarts the log, so
    // only the last one is shown.
    for (int attempt = 0; attempt < 2 && !closing; ++attempt) {
        setStartTime(view);
        {
            // Only the last attempt's failure counts.
            std::lock_guard<std::mutex> lock(report_mutex);
            report.reason.clear();
        }
        // A device left open by the first attempt is closed before it is opened again.
        if (usb_device_open) {
            hid->close_device();
            usb_device_open = false;
        }
        if (openOrCloseUsbDevice(true) && checkDeviceCom())
            return true;
    }
    return false;
}

bool DfuUpdateEngine::openOrCloseUsbDevice(bool open) {
    if (!open) {
        logHead(USB_CLOSE_STR, kCloseColor);
        hid->close_device();
        usb_device_open = false;
        return true;
    }
    logHead(USB_OPEN_STR, kOpenColor);
    bool ok = hid->open_select_device();
    if (!ok) {
        // A failed open gets one retry after the tab has listed the devices again, for a selection
        // whose device path has gone stale.
        refindDevice();
        ok = hid->open_select_device();
    }
    usb_device_open = ok;
    if (ok) {
        logOk(ok, SUCCESS_STR, USB_OPEN_FAIL_STR);
    } else {
        noteFailure(QStringLiteral("cannot open the device (gone or busy)"));
        // The log line adds the open-failure detail for the selected device's name; the report
        // gets a short reason.
        logResult(str(USB_OPEN_FAIL_STR) + QLatin1Char(' ') +
                      hidOpenFailDetail(hid->list_ctrl, hid->selectedDeviceName()),
                  RED);
    }
    return ok;
}

bool DfuUpdateEngine::checkDeviceCom() {
    logHead(CHECK_DEVICE_STR, kCheckDeviceColor);
    const HidReadResult r = sendAndRead(DfuUsbCom::getConnectCmd());
    // fail_id 0 means success. A reply with the wrong content maps to unknown device, no reply
    // maps to no report, and any other status keeps the communication failure.
    int fail_id = DEVICE_COM_FAIL_STR;
    if (r.status == HidDeviceControl::kReplyOk)
        fail_id = DfuUsbCom::checkConnectReport(r.data) ? 0 : DEVICE_UNKNOWN_STR;
    else if (r.status == HidDeviceControl::kNoReply)
        fail_id = DEVICE_NO_REPORT_STR;
    if (fail_id == DEVICE_UNKNOWN_STR)
        noteFailure(QStringLiteral("not a DFU device (unknown answer to the connection check)"));
    else if (fail_id == DEVICE_NO_REPORT_STR)
        noteFailure(QStringLiteral("no DFU answer (no reply to the connection check)"));
    else if (fail_id != 0)
        noteFailure(QStringLiteral("communication failed during the connection check"));
    logOk(fail_id == 0, SUCCESS_STR, fail_id);
    return fail_id == 0;
}

bool DfuUpdateEngine::getDeviceVersionInfo() {
    logHead(DFU_GET_VERSION_STR, kVersionColor);
    // The app version is read only when the controller read succeeded, because && stops at the
    // first failure.
    return readAreaVersion(DfuUsbCom::CONTROLLER_AREA) && readAreaVersion(DfuUsbCom::APP_AREA);
}

bool DfuUpdateEngine::readAreaVersion(int area) {
    // The read line has no elapsed tail; the success or failure line that follows carries it.
    logResult(str(READ_STR) + QLatin1Char(' ') + areaName(area), BLUE, false);
    const HidReadResult r = sendAndRead(DfuUsbCom::getGetVersionCmd(area));
    const auto [ok, version] = DfuUsbCom::checkGetVersionReport(replyData(r), area);
    if (!ok) {
        logResult(str(FAIL_STR), RED, true, 3);
        return false;
    }
    setVersionView(area, version);
    return true;
}

void DfuUpdateEngine::setVersionView(int area, const QByteArray& version) {
    DfuProgramHeadVersion v;
    // A version shorter than eight bytes leaves every field 0.
    v.setVersionDatas(version);
    const QString name = areaName(area) + QLatin1Char(' ');
    // Major, minor, revision and build are joined into one hex number: major 1, minor 2, revision
    // 3 and build 4 show as 0x0102000300000004.
    const QString all = QString::asprintf("0x%02X%02X%04X%08X", v.iv_major, v.iv_minor, v.iv_revision,
                                          static_cast<unsigned>(v.iv_build_num));
    QStringList lines;
    lines << result(str(SUCCESS_STR), GREEN, 3) + elapsedTail();
    lines << result(Font::formatColor(name + str(DFU_PROGRAM_VERSION_STR), BLUE) +
                        Font::formatColor(all, Rgb{0, 100, 200}),
                    BLACK, 3);
    lines << resultPrefix(3) + QStringLiteral("Version Major: ") +
                 Font::formatColor(QString::asprintf("0x%.2X", v.iv_major), Rgb{255, 0, 100});
    lines << resultPrefix(3) + QStringLiteral("Version Minor: ") +
                 Font::formatColor(QString::asprintf("0x%.2X", v.iv_minor), Rgb{255, 100, 0});
    lines << resultPrefix(3) + QStringLiteral("Version Revision: ") +
                 Font::formatColor(QString::asprintf("0x%.4X", v.iv_revision), Rgb{0, 0, 200});
    lines << resultPrefix(3) + QStringLiteral("Version Build Num: ") +
                 Font::formatColor(hex8(v.iv_build_num), Rgb{0, 0, 200});
    logMessage(lines.join(BR));
}

bool DfuUpdateEngine::setDeviceDfuMode(bool enter) {
    // Entering DFU mode sends 0 to the mouse-enable command, turning the mouse function off, and
    // leaving it sends 1.
    logHead(enter ? IN_DFU_MODE_STR : OUT_DFU_MODE_STR, enter ? kInDfuColor : kOutDfuColor);
    // Devices differ in whether they answer this command; the reply is only
    // taken off the link so that it cannot pass for the next command's.
    sendAndRead(DfuUsbCom::getSetMouseEnableCmd(enter ? 0 : 1));
    // Success is logged and true returned whatever the device answered.
    logResult(str(SUCCESS_STR), GREEN);
    return true;
}

bool DfuUpdateEngine::checkDeviceInfo() {
    logHead(CHECK_VERSION_STR, kCheckInfoColor);
    const DfuProgramHead& head = program->dfu_head;
    // Announces the image's load address, version bytes, size and CRC, so the board can decide
    // whether it accepts the image.
    const QByteArray cmd = DfuUsbCom::getCheckVersionCmd(head.ih_load_addr, head.ih_ver.toBytes(),
                                                         program->file_datas_size, program->file_datas_crc32);
    // An empty command is not sent; a default result is judged in its place, so the check fails.
    const HidReadResult r = cmd.isEmpty() ? HidReadResult{} : sendAndRead(cmd);
    const auto [ok, area] = DfuUsbCom::checkCheckVersionReport(replyData(r));
    if (!ok) {
        noteFailure(r.status == HidDeviceControl::kReplyOk
                        ? QStringLiteral("the board refused the image")
                        : QStringLiteral("no answer to the image announcement"));
        logResult(str(FAIL_STR), RED);
        return false;
    }
    // The reply names the area the image will be written to, and it is logged with the success.
    logMessage(result(str(SUCCESS_STR), GREEN) + elapsedTail() + BR +
               result(str(CHECK_DFU_AREA_STR) + QStringLiteral(": ") + areaName(area), ORANGE));
    return true;
}

bool DfuUpdateEngine::startDfu() {
    logHead(START_DFU_STR, kStartColor);
    // The start is answered twice: first an acknowledgement of the command, then a separate result
    // report.
    const HidReadResult r = sendAndRead(DfuUsbCom::getDFUStartCmd());
    const bool sent = DfuUsbCom::checkDFUStartReport(replyData(r));
    logOk(sent, CMD_SEND_SUCCESS_STR, CMD_SEND_FAIL_STR);
    if (!sent) {
        noteFailure(QStringLiteral("no answer to the DFU start"));
        return false;
    }
    // The result is only read, not requested again, and the board has up to 3 s to finish its
    // start.
    const HidReadResult done = hid->dev_ctrl.read_once_package(START_RESULT_MS);
    const bool ok = DfuUsbCom::checkDFUStartResult(replyData(done));
    if (!ok)
        noteFailure(QStringLiteral("the DFU start failed on the board"));
    logOk(ok, CMD_EXECUTED_SUCCESS_STR, CMD_EXECUTED_FAIL_STR);
    return ok;
}

bool DfuUpdateEngine::awaitSector(int sector) {
    // Waits up to 1 s for the report that names the sector just filled; a report for any other
    // sector fails the transfer.
    const HidReadResult r = hid->dev_ctrl.read_once_package(SECTOR_REPORT_MS);
    return DfuUsbCom::checkDFUTransferReport(replyData(r), sector);
}

bool DfuUpdateEngine::downloadToDevice() {
    logHead(DFU_TRANS_STR, kTransColor);
    const QByteArray& datas = program->file_datas;
    const qint64 size = datas.size();
    // A buffer size below 1 is treated as 1, so the division by buff below never divides by zero.
    const int buff = qMax(1, int(device_buff_size));
    const int wait_ms = trans_wait;
    qint64 index = 0;
    qint64 last = 0;
    qint64 shown = 0;
    // An empty image fails at once without sending anything.
    bool ok = size > 0;
    QElapsedTimer transfer;
    transfer.start();
    while (ok && index < size && running()) {
        // Each packet carries at most DATAS_MAX_LEN bytes, and the last one carries what is left.
        const int n = int(qMin<qint64>(DfuUsbCom::DATAS_MAX_LEN, size - index));
        if (!hid->dev_ctrl.send_datas(DfuUsbCom::getDFUTransferCmd(datas.mid(int(index), n)))) {
            ok = false;
            break;
        }
        index += n;
        // Published as it goes, so lastReport can show how far a running or failed download got.
        bytes_sent = index;
        // count is the number of full buffers sent. For a 1000-byte image and a 256-byte buffer,
        // sectors 0, 1 and 2 are awaited at 256, 512 and 768 bytes, and the end at 1000 adds
        // sector 3.
        qint64 count = index / buff;
        if (count > last || index == size) {
            // The end of the image closes a partly filled buffer of its own.
            if (index == size && count == last)
                ++count;
            last = count;
            // The transfer fills the bar up to 90: half the image adds 45 percent, counted only
            // from what has not been shown yet.
            const qint64 percent = index * 90 / size;
            if (percent > shown) {
                addProgress(int(percent - shown));
                shown = percent;
            }
            ok = awaitSector(int(count - 1));
        } else if (wait_ms > 0) {
            // The pause applies only between packets that complete no buffer; after a full buffer,
            // the sector report is the wait.
            Fun::delayMsNoSleep(wait_ms);
        }
    }
    last_transfer_ns = transfer.nsecsElapsed();
    if (ok && index == size) {
        logResult(str(SUCCESS_STR), GREEN);
        return true;
    }
    // A stop no longer leaves the state active, so it ends the transfer without a failure line or
    // reason.
    if (update_thread_run == RUN_ACTIVE) {
        // For example, losing the link at byte 512 of 1024 records "lost at 50 % (byte 512 of
        // 1024)".
        noteFailure(QStringLiteral("lost at %1 % (byte %2 of %3)")
                        .arg(size > 0 ? index * 100 / size : 0)
                        .arg(index)
                        .arg(size));
        logMessage(result(str(FAIL_STR), RED) + elapsedTail() + BR + resultPrefix() +
                   Font::formatColor(str(DFU_FILE_SIZE_STR) + hex8(size), Rgb{250, 100, 0}) +
                   QLatin1Char(' ') +
                   Font::formatColor(str(DFU_FAIL_INDEX_STR) + QStringLiteral(": ") + hex8(index), RED));
    }
    return false;
}

bool DfuUpdateEngine::downloadFinishCheck() {
    logHead(DFU_FINISH_STR, kFinishColor);
    // As with the start, the finish is answered by an acknowledgement and then by a separate
    // result that carries the board's CRC.
    const HidReadResult r = sendAndRead(DfuUsbCom::getDFUFinishCmd());
    const bool sent = DfuUsbCom::checkDFUFinishReport(replyData(r));
    logOk(sent, CMD_SEND_SUCCESS_STR, CMD_SEND_FAIL_STR);
    if (!sent) {
        noteFailure(QStringLiteral("no answer to the verify command"));
        return false;
    }
    const HidReadResult done = hid->dev_ctrl.read_once_package(FINISH_RESULT_MS);
    const auto [ok, crc] = DfuUsbCom::checkDFUFinishResult(replyData(done));
    // The check passes only when the board's CRC of the written data equals the CRC of the loaded
    // image.
    const bool passed = ok && crc == program->file_datas_crc32;
    if (!ok)
        noteFailure(QStringLiteral("verify failed on the board"));
    else if (!passed)
        noteFailure(QString::asprintf("CRC mismatch (board 0x%.8X, image 0x%.8X)", unsigned(crc),
                                      unsigned(program->file_datas_crc32)));
    logOk(passed, CMD_EXECUTED_SUCCESS_STR, CMD_EXECUTED_FAIL_STR);
    return passed;
}

bool DfuUpdateEngine::rebootDevice() {
    logHead(DFU_END_STR, kEndColor);
    // An accepted reply only means the board took the command; waitDeviceRestart checks that it
    // really came back.
    const HidReadResult r = sendAndRead(DfuUsbCom::getDFUEndCmd(0));
    const bool ok = DfuUsbCom::checkDFUEndReport(replyData(r));
    if (!ok)
        noteFailure(QStringLiteral("no answer to the restart command"));
    logOk(ok, SUCCESS_STR, FAIL_STR);
    return ok;
}

bool DfuUpdateEngine::waitDeviceRestart(int timeout) {
    // The handle is closed first, because the restarting board leaves the bus and comes back as a
    // new device.
    hid->close_device();
    usb_device_open = false;
    logHead(WAIT_DEV_RESTART_STR, kWaitColor);
    // The bar now shows how much of the timeout has passed: 2500 ms of 10000 shows 25.
    setProgress(0);
    QElapsedTimer waited;
    waited.start();
    bool found = false;
    // The device list is read again on each pass, so a board that appears late is still found
    // before the timeout.
    while (!found && waited.elapsed() < timeout && running()) {
        const int n = hid->list_ctrl.findDevice();
        for (int i = 0; i < n && !found && running(); ++i) {
            // With tracking set, only the board that was written is opened; with HidTrack::None,
            // every listed board is tried.
            if (track.by != HidTrack::None && !track.matches(hid->list_ctrl.getIndexDeviceInfo(i)))
                continue; // another board of the same kind
            found = deviceRunsImage(hid->list_ctrl.getIndexDevicePath(i));
        }
        if (!found) {
            QThread::msleep(50); // a rebooting device needs a while to appear
            setProgress(int(qMin<qint64>(100, 100 * waited.elapsed() / timeout)));
        }
    }
    if (found) {
        setProgress(100);
        logResult(str(SUCCESS_STR), GREEN);
    } else if (running()) {
        // If a board answered with some version, the cause is a wrong version; if no board
        // answered, it is the timeout.
        const QByteArray seen = lastReport().version_after;
        noteFailure(seen.isEmpty() ? QStringLiteral("did not come back within %1 s").arg(timeout / 1000)
                                   : QStringLiteral("wrong version after restart (app %1)")
                                         .arg(QString::fromLatin1(seen.toHex())));
        setProgress(int(qMin<qint64>(100, 100 * waited.elapsed() / timeout)));
        logResult(str(TIMEOUT_FAIL_STR), RED);
    }
    return found;
}

bool DfuUpdateEngine::deviceRunsImage(const QString& path) {
    // The candidate is opened by path on dev_ctrl, separate from the selected device, and closed
    // again before returning.
    if (path.isEmpty() || !hid->dev_ctrl.open(path))
        return false;
    bool match = false;
    for (int area : {int(DfuUsbCom::CONTROLLER_AREA), int(DfuUsbCom::APP_AREA)}) {
        // The controller is asked first, then the app; the first area that reports the image's
        // version ends the search.
        const HidReadResult r = sendAndRead(DfuUsbCom::getGetVersionCmd(area));
        if (r.status != HidDeviceControl::kReplyOk)
            continue;
        const auto [ok, version] = DfuUsbCom::checkGetVersionReport(r.data, area);
        if (ok) {
            // The version it came back with, right or wrong, for the record.
            std::lock_guard<std::mutex> lock(report_mutex);
            // The app's version is always recorded, and the controller's only when it matches, so
            // a wrong app version stays visible in the report.
            if (area == DfuUsbCom::APP_AREA || program->checkVersion(version))
                report.version_after = version;
        }
        if (ok && program->checkVersion(version)) {
            match = true;
            break;
        }
    }
    hid->dev_ctrl.close();
    return match;
}
