// The firmware download tab's operations: buttons to the engine, the
// engine's signals to the widgets, and the package export on the worker.
#include "config/config.h"
#include "dfu/dfu_face_dlg.h"
#include "dfu/dfu_log.h"
#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "language/view_str.h"
#include "main_face/main_requests.h"
#include "platform/platform.h"
#include "serial_port/hid_device_control.h"
#include "version/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// Shorthand for DfuLog::str, which yields an empty string while gol.language is still null.
QString str(int id) {
    return DfuLog::str(id);
}

// "[42%] " while a download runs; the title without it otherwise.
void setTitleProgress(QWidget* window, int percent) {
    // The pattern is compiled once and anchored at the start, so a percentage elsewhere in the
    // title is never stripped.
    static const QRegularExpression prefix(QStringLiteral("^\\[\\d+%\\] "));
    // The old prefix is dropped before a new one is added. For example, "[40%] Tool" at 42 becomes
    // "[42%] Tool", not "[42%] [40%] Tool".
    QString title = window->windowTitle().remove(prefix);
    // Any negative value, such as the -1 passed when a download stops or ends, leaves the bare
    // title.
    if (percent >= 0)
        title.prepend(QStringLiteral("[%1%] ").arg(percent));
    window->setWindowTitle(title);
}

} // namespace

// One button toggles: while dfu_update_run is set it stops the download, otherwise it tries to
// start one. Nothing happens until face_init is set.
void DfuFaceDlg::startOrStopClicked() {
    if (!face_init)
        return;
    if (dfu_update_run) {
        // Stopping restores the idle form at once. If updateOvered still arrives afterwards, it
        // finds dfu_update_run false and skips re-enabling.
        update_engine->stopUpdate();
        dfu_update_run = false;
        setStartButtonView();
        setFaceEnable(MODE_DOWNLOAD, true);
        setTitleProgress(window(), -1);
        return;
    }
    ui.plainTextEdit->clear();
    // chooseRestartTrack comes last, so update_engine->track is set only when the worker is idle
    // and the start checks have passed.
    if (update_engine->isWorkerRunning() || !update_engine->checkStartAllow() || !chooseRestartTrack())
        return;
    // The flag is raised before startUpdate, so progress signals from the new run update the
    // title. A refused start rolls each of these steps back.
    dfu_update_run = true;
    ui.updateRetLabel->clear();
    setStartButtonView();
    setFaceEnable(MODE_DOWNLOAD, false);
    if (!update_engine->startUpdate()) {
        dfu_update_run = false;
        setStartButtonView();
        setFaceEnable(MODE_DOWNLOAD, true);
    }
}

// The board written must be the one confirmed after its restart: it is
// followed by serial number or USB location; when neither tells it from
// another listed board, the download is refused before anything is opened.
bool DfuFaceDlg::chooseRestartTrack() {
    const QList<HidDeviceInfo>& listed = hid_ctrl->list_ctrl.deviceInfos();
    const int index = hid_ctrl->list_ctrl.getNameDeviceIndex(hid_ctrl->selectedDeviceName());
    update_engine->track = hidTrackOf(listed, index);
    // There is nothing to refuse with fewer than two boards or no selection. A track other than
    // None means hidTrackOf found a distinguishing key.
    if (listed.size() < 2 || index < 0 || update_engine->track.by != HidTrack::None)
        return true;
    QStringList twins;
    // Collects every listed board whose serial number and location both equal the selected one's,
    // the selected board included. The text is HTML-escaped for the log view.
    for (const HidDeviceInfo& d : listed) {
        if (d.serial_number == listed[index].serial_number && d.location == listed[index].location)
            twins << hidDeviceListText(d).toHtmlEscaped();
    }
    printLogView(Font::formatColor(str(DFU_BOARD_AMBIGUOUS_STR), DfuLog::RED) + DfuLog::BR +
                     twins.join(DfuLog::BR),
                 true);
    return false;
}

// The form part is re-enabled here only when the engine refuses to start. Otherwise it is left to
// funRunOvered.
void DfuFaceDlg::startGetVersionClicked() {
    if (!face_init || operationRunning())
        return;
    ui.plainTextEdit->clear();
    setFaceEnable(MODE_VERSION, false);
    if (!update_engine->startFunction(DfuUpdateEngine::GET_DEV_VERSION_FUN))
        setFaceEnable(MODE_VERSION, true);
}

void DfuFaceDlg::restartDeviceClicked() {
    if (!face_init || operationRunning())
        return;
    ui.plainTextEdit->clear();
    // The device selection is checked before the form is disabled, so a refusal leaves the form
    // untouched.
    if (!update_engine->checkDeviceSelect())
        return;
    setFaceEnable(MODE_RESTART, false);
    if (!update_engine->startFunction(DfuUpdateEngine::RESTART_DEVICE_FUN))
        setFaceEnable(MODE_RESTART, true);
}

void DfuFaceDlg::outputDfuExeClicked() {
    if (!face_init || operationRunning() || !update_engine->checkProgramAllow())
        return;
    const QString suffix = platform::exeSuffix();
    QString path;
    // Mode 1 asks for a file through a save dialog. Any other mode uses the title itself as the
    // path.
    if (out_exe_mode == 1) {
        auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
        // Without a suffix the filter is "*". For a suffix such as ".exe" it becomes the pair
        // ("exe", ".exe").
        const FileFilters filters = suffix.isEmpty() ? FileFilters{{QStringLiteral("*"), QStringLiteral("*")}}
                                                     : FileFilters{{suffix.mid(1), suffix}};
        // A missing FunUi gives an empty path, which ends the export just as a cancelled dialog
        // does.
        path = fun ? fun->getSaveFile(filters, out_exe_title, str(DFU_OUTPUT_EXE_STR), last_export_dir)
                   : QString();
        if (!path.isEmpty())
            last_export_dir = QFileInfo(path).absolutePath();
    } else {
        path = out_exe_title;
    }
    if (path.isEmpty())
        return;
    // The comparison ignores case, so "Tool.EXE" is kept as it is and "Tool" gets the suffix.
    if (!suffix.isEmpty() && !path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    output_exe_path = path;
    // The worker writes from this copy only, never from the widgets or the
    // live image, which a reload may change meanwhile.
    export_inputs = packageInputs();
    // These are the running tool, the settings file and the open configuration file; outputDfuExe
    // adds the downloader to this list itself.
    export_protect = QStringList{QCoreApplication::applicationFilePath(),
                                 QFileInfo(gol.face_cfg->fileName()).absoluteFilePath(), open_ini_path};
    if (dfu_program && dfu_program->isExist())
        export_protect << dfu_program->file_path;
    setFaceEnable(MODE_OUTPUT, false);
    if (!update_engine->startFunction(DfuUpdateEngine::OUTPUT_DFU_FUN))
        setFaceEnable(MODE_OUTPUT, true);
}

// With no program loaded the image is empty, and buildPayload refuses an empty image.
DfuPackageInputs DfuFaceDlg::packageInputs() const {
    DfuPackageInputs in;
    in.title = out_exe_title;
    in.image = dfu_program ? dfu_program->file_datas : QByteArray();
    in.settings.usb_vid = usb_vid;
    in.settings.usb_pid = usb_pid;
    // The settings block stores 1 for English and 0 for Chinese, so any model other than LGM_EN
    // writes 0.
    in.settings.language = gol.language->getIntModel() == LGM_EN ? 1 : 0;
    // Without an engine the values fall back to 256 and 0, the same as DfuPackageSettings'
    // defaults.
    in.settings.device_buff_size = update_engine ? int(update_engine->device_buff_size) : 256;
    in.settings.trans_wait = update_engine ? int(update_engine->trans_wait) : 0;
    in.settings.usb_filter = usb_filter;
    return in;
}

QString DfuFaceDlg::downloaderPath() {
    // The resource path is tried as written, relative to the working folder. Only when no file is
    // there does Fun::getRealPath resolve it.
    const QString relative = gol.version->res_file_path + QLatin1Char('/') + gol.version->dfu_exe_file;
    if (QFileInfo(relative).isFile())
        return QFileInfo(relative).absoluteFilePath();
    return Fun::getRealPath(relative);
}

QString DfuFaceDlg::exportTarget(const QString& path, int out_mode, int self_mode) {
    // Installed, the working folder is the tool's hidden data folder: a
    // package made under its title goes where the user looks for files.
    if (self_mode == 2 && out_mode == 0 && QFileInfo(path).isRelative())
        return QDir(platform::documentsDir()).absoluteFilePath(path);
    return QFileInfo(path).absoluteFilePath();
}

// Worker thread: reads only export_inputs, export_protect and
// output_exe_path, all set before the worker started.
void DfuFaceDlg::dealOutputDfu(DfuUpdateEngine* e) {
    e->setStartTime(false);
    e->logHead(DFU_OUTPUT_EXE_STR, DfuLog::BLUE);
    // The resolved target is logged before writing, so the later lines refer to this exact file.
    const QString written = exportTarget(output_exe_path, out_exe_mode, self_mode);
    e->logResult(written.toHtmlEscaped(), DfuLog::BLACK, false);
    // Never over the downloader, the running tool, the settings file, the
    // loaded image or the open configuration file.
    QString why;
    // On refusal or failure why holds the reason. It goes to the log and to a critical message
    // request, followed by a final failure line.
    if (DfuPackage::outputDfuExe(downloaderPath(), written, export_inputs, export_protect, &why)) {
        e->logResult(str(SUCCESS_STR), DfuLog::GREEN);
        // With self_mode 2 the written file is reported through requestShowWritten; otherwise
        // Fun::explorerViewFile is called on it.
        if (self_mode == 2)
            requestShowWritten(str(DFU_OUTPUT_EXE_STR), written);
        else
            Fun::explorerViewFile(written);
    } else {
        e->logResult(why.toHtmlEscaped(), DfuLog::RED, false);
        requestMessageView(str(DFU_OUTPUT_EXE_STR), 0, int(QMessageBox::Critical),
                           str(DFU_OUTPUT_EXE_FAIL_STR), why);
        e->logResult(str(DFU_OUTPUT_EXE_FAIL_STR), DfuLog::RED);
    }
}

bool DfuFaceDlg::askUseProgramInMemory() {
    // A modal Yes/No question: every outcome other than Yes counts as keeping the program on disk.
    QMessageBox box(QMessageBox::Question, str(DFU_PROGRAM_CHANGE_STR), str(DUF_PROGRAM_LOSE_STR),
                    QMessageBox::Yes | QMessageBox::No, this);
    translateMessageBoxButtons(&box);
    return box.exec() == QMessageBox::Yes;
}

// Each call appends one HTML block; clear wipes the earlier output first.
void DfuFaceDlg::printLogView(const QString& html, bool clear) {
    if (clear)
        ui.plainTextEdit->clear();
    ui.plainTextEdit->appendHtml(html);
}

void DfuFaceDlg::setProgressView(int value) {
    ui.progressBar->setValue(value);
    // The window title follows progress only while a download is flagged. Function runs that move
    // the bar leave the title alone.
    if (dfu_update_run)
        setTitleProgress(window(), value);
}

// Logs and shows the result every time. The idle form is restored only if a download is still
// flagged, and the title prefix is always removed.
void DfuFaceDlg::updateOvered(bool result) {
    update_engine->logUpdateResult(result);
    setUpdateResultView();
    if (dfu_update_run) {
        dfu_update_run = false;
        setStartButtonView();
        setFaceEnable(MODE_DOWNLOAD, true);
    }
    setTitleProgress(window(), -1);
}

void DfuFaceDlg::funRunOvered() {
    // The engine's function_cmd is used directly as the face mode to re-enable.
    setFaceEnable(update_engine->function_cmd, true);
}
