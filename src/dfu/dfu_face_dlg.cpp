/*
 * Runs the USB firmware update tab: it edits the DFU settings, lists matching HID devices, loads
 * and describes a .bin image, and starts, stops and reports work done by a DfuUpdateEngine. The
 * window is built in the constructor, but the HID control, program image and engine come into
 * being only in setReflashFaceView, and most handlers return early until face_init is set. Every
 * user edit is checked, kept in a member or in the engine, and written at once to the Dfu area of
 * the shared FaceConfig. The engine's signals reach the widget through queued connections, and the
 * engine calls back through std::function members set in connectEngine. A running operation blocks
 * image loads, drops and per-tab configuration loads.
 */
#include "dfu/dfu_face_dlg.h"

#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "dfu/dfu_log.h"
#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "fun/fun_ui.h"
#include "fun/safe_write.h"
#include "gol.h"
#include "language/languge.h"
#include "language/view_str.h"
#include "main_face/main_requests.h"
#include "res/font.h"
#include "serial_port/hid_device_control.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTextStream>
#include <QUrl>

namespace {

// Used whenever the stored or typed output title is empty after cleaning.
const QString kDefaultTitle = QStringLiteral("LMQ472xDfu");
// Eight buffer sizes, 128 to 1024 bytes in steps of 128; onBuffSizeChanged and resetFaceConfigView
// rely on that step to convert between index and size.
constexpr int kBuffItems = 8;

QString str(int id) {
    return DfuLog::str(id);
}

// Every setting goes to the one global store, which is saved to the settings file elsewhere.
FaceConfig& cfg() {
    return *gol.face_cfg;
}

// Always upper-case and padded to four digits, e.g. 255 becomes "00FF".
QString hex4(int v) {
    return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Only the designer widgets are built here; the HID control, image and engine stay null until
// setReflashFaceView, so handlers that use them check face_init first.
DfuFaceDlg::DfuFaceDlg(QWidget* parent, std::shared_ptr<HidBackend> backend_)
    : QWidget(parent), backend(std::move(backend_)), self_mode(Fun::checkSelfMode()) {
    ui.setupUi(this);
    setAcceptDrops(true);
}

DfuFaceDlg::~DfuFaceDlg() {
    // Closing the window ends a pending edit (editingFinished), which must
    // not reach the handlers once the engine is gone.
    for (QWidget* w : findChildren<QWidget*>())
        w->disconnect(this);
    // The engine joins its worker before the link and the image go.
    update_engine.reset();
}

// ---------------------------------------------------------------- checks of typed text

int DfuFaceDlg::parseHexId(const QString& text) {
    // Returns -1 for invalid text and 0 for an empty field. Formatting the value back to the
    // text's own length rejects anything toInt accepts but a user should not type: "1a" gives 26
    // and "1A" equals "1A", but "0x1" would give 1, formatted as "001", which differs, so -1.
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int v = text.size() <= 4 ? text.toInt(&ok, 16) : -1;
    if (!ok || v < 0 ||
        QStringLiteral("%1").arg(v, text.size(), 16, QLatin1Char('0')).toUpper() != text.toUpper())
        return -1;
    return v;
}

// Example: "250" gives 250, "1500" matches the pattern but exceeds 1000 and gives -1, and "-5"
// fails the pattern.
int DfuFaceDlg::parseInterval(const QString& text) {
    if (text.isEmpty())
        return 0;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!digits.match(text).hasMatch())
        return -1;
    const int v = text.toInt();
    return v <= 1000 ? v : -1;
}

// Drops every Other_Control character (line feed, carriage return, tab, ...) so the value fits on
// one settings line.
QString DfuFaceDlg::dropControls(const QString& text) {
    QString out;
    for (const QChar ch : text) {
        if (ch.category() != QChar::Other_Control)
            out.append(ch);
    }
    return out;
}

// Characters not allowed in Windows file names are dropped, then characters are added until the
// width limit OUT_EXE_TITLE_MAX_LEN would be passed. A single character in 0x4E00..0x9FA5 counts
// 2, a surrogate pair or any other character 1; the first character that does not fit ends the
// title, so later narrow ones are cut too.
QString DfuFaceDlg::cleanTitle(const QString& text) {
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    const QString clean = dropControls(text);
    QString out;
    int width = 0;
    // Whole code points: a surrogate pair is kept or cut as one; a lone
    // surrogate (half of a pair still being typed) stays as it is.
    for (int i = 0; i < clean.size(); ++i) {
        const bool pair = clean[i].isHighSurrogate() && i + 1 < clean.size() && clean[i + 1].isLowSurrogate();
        const QString piece = clean.mid(i, pair ? 2 : 1);
        if (pair)
            ++i;
        if (!pair && forbidden.contains(piece[0]))
            continue;
        const ushort u = piece[0].unicode();
        const int w = !pair && u >= 0x4E00 && u <= 0x9FA5 ? 2 : 1;
        if (width + w > OUT_EXE_TITLE_MAX_LEN)
            break;
        width += w;
        out += piece;
    }
    return out;
}

// Kilobytes with three decimals, trailing zeros and then a bare point removed, plus the byte count
// in hex: 1536 gives "1.5KB(0x600)", 2048 gives "2KB(0x800)", and 10240 stops at "10." before the
// point goes, giving "10KB(0x2800)".
QString DfuFaceDlg::fileSizeText(qint64 size) {
    QString kb = QString::number(size / 1024.0, 'f', 3);
    while (kb.endsWith(QLatin1Char('0')))
        kb.chop(1);
    if (kb.endsWith(QLatin1Char('.')))
        kb.chop(1);
    return kb + QStringLiteral("KB(0x") + QString::number(size, 16).toUpper() + QLatin1Char(')');
}

// ---------------------------------------------------------------- start-up

void DfuFaceDlg::setReflashFaceView() {
    // Runs once; later calls return, so the engine and its connections are never built twice.
    if (face_init)
        return;
    face_init = true;
    // The order matters: the boxes must exist before they are connected, the engine takes pointers
    // to the HID control and the image so these come first, initData needs the engine, and
    // resetFaceConfigView lists devices through hid_ctrl. The IDs given to HidDeviceControl here
    // are replaced by setHidDeviceId at each listing.
    replaceBoxes();
    hid_ctrl = std::make_unique<HidDeviceControl>(usb_vid, usb_pid, QStringLiteral("&MI_02"), backend);
    dfu_program = std::make_unique<DfuProgram>();
    update_engine = std::make_unique<DfuUpdateEngine>(hid_ctrl.get(), dfu_program.get());
    connectWidgets();
    connectEngine();
    initData();
    reflashFaceView();
    resetFaceConfigView();
}

// The new boxes take the designer boxes' places in their layouts, and the ui pointers are
// redirected so later code reaching ui.usbDeviceCBox or ui.devBuffSizeCBox uses them.
void DfuFaceDlg::replaceBoxes() {
    device_box = new MyQComboBox(ui.usbSettingBox, ui.usbDeviceCBox, ui.usbDeviceLayout);
    buff_box = new MyQComboBox(ui.usbSettingBox, ui.devBuffSizeCBox, ui.usbGridLayout);
    ui.usbDeviceCBox = device_box;
    ui.devBuffSizeCBox = buff_box;
    for (int i = 0; i < kBuffItems; ++i)
        buff_box->addItem(QString::number(128 * (i + 1)));
    buff_box->setStyleSheet(Font::scroll_bar_content);
    ui.plainTextEdit->setStyleSheet(Font::scroll_bar_content);
    ui.programInfoListWidget->setStyleSheet(Font::scroll_bar_content);
}

// textEdited fires only for typing, not for setText, so the view refresh in resetFaceConfigView
// writes nothing back to the settings; editingFinished puts back valid text the user left invalid.
void DfuFaceDlg::connectWidgets() {
    connect(ui.usbVidLineEdit, &QLineEdit::textEdited, this,
            [this](const QString& t) { onIdEdited(ui.usbVidLineEdit, &usb_vid, "DFU_USB_VID", t); });
    connect(ui.usbPidLineEdit, &QLineEdit::textEdited, this,
            [this](const QString& t) { onIdEdited(ui.usbPidLineEdit, &usb_pid, "DFU_USB_PID", t); });
    connect(ui.usbVidLineEdit, &QLineEdit::editingFinished, this,
            [this] { onIdFinished(ui.usbVidLineEdit, usb_vid); });
    connect(ui.usbPidLineEdit, &QLineEdit::editingFinished, this,
            [this] { onIdFinished(ui.usbPidLineEdit, usb_pid); });
    connect(ui.usbFilterLineEdit, &QLineEdit::textEdited, this, &DfuFaceDlg::onFilterEdited);
    connect(ui.transWaitLineEdit, &QLineEdit::textEdited, this, &DfuFaceDlg::onWaitEdited);
    connect(ui.transWaitLineEdit, &QLineEdit::editingFinished, this, &DfuFaceDlg::onWaitFinished);
    connect(buff_box, QOverload<int>::of(&QComboBox::activated), this, &DfuFaceDlg::onBuffSizeChanged);
    connect(device_box, QOverload<int>::of(&QComboBox::activated), this, &DfuFaceDlg::onDeviceChosen);
    connect(device_box, &MyQComboBox::clicked, this, &DfuFaceDlg::findUsbDeviceView);
    connect(ui.outExeTitleLineEdit, &QLineEdit::textEdited, this, &DfuFaceDlg::onTitleEdited);
    connect(ui.outExeTitleLineEdit, &QLineEdit::editingFinished, this, &DfuFaceDlg::onTitleFinished);
    // The finishing mode is kept in two places, the engine for this run and the settings for the
    // next start.
    connect(ui.restartRadioButton, &QRadioButton::clicked, this, [this] {
        update_engine->dld_completed_mode = 0;
        cfg().setToDfuIntCfgValue(QStringLiteral("DFU_COMPLETES_MODE"), 0);
    });
    connect(ui.exitDldRadioButton, &QRadioButton::clicked, this, [this] {
        update_engine->dld_completed_mode = 1;
        cfg().setToDfuIntCfgValue(QStringLiteral("DFU_COMPLETES_MODE"), 1);
    });
    connect(ui.selOutCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        out_exe_mode = on ? 1 : 0;
        cfg().setToDfuIntCfgValue(QStringLiteral("DFU_EXE_OUT_MODE"), out_exe_mode);
    });
    connect(ui.loadProgramBt, &QPushButton::clicked, this, &DfuFaceDlg::loadProgramClicked);
    connect(ui.getVersionBt, &QPushButton::clicked, this, &DfuFaceDlg::startGetVersionClicked);
    connect(ui.restartDeviceBt, &QPushButton::clicked, this, &DfuFaceDlg::restartDeviceClicked);
    connect(ui.outputDfuExeBt, &QPushButton::clicked, this, &DfuFaceDlg::outputDfuExeClicked);
    connect(ui.startUpdateBt, &QPushButton::clicked, this, &DfuFaceDlg::startOrStopClicked);
}

// Queued connections make the slots run in the widget's thread whatever thread the engine emits
// from.
void DfuFaceDlg::connectEngine() {
    DfuUpdateEngine* e = update_engine.get();
    connect(e, &DfuUpdateEngine::log_view_updated, this, &DfuFaceDlg::printLogView, Qt::QueuedConnection);
    connect(e, &DfuUpdateEngine::progress_updated, this, &DfuFaceDlg::setProgressView, Qt::QueuedConnection);
    connect(e, &DfuUpdateEngine::update_overed, this, &DfuFaceDlg::updateOvered, Qt::QueuedConnection);
    connect(e, &DfuUpdateEngine::fun_run_overed, this, &DfuFaceDlg::funRunOvered, Qt::QueuedConnection);
    connect(
        e, &DfuUpdateEngine::device_find, this,
        [this] {
            findUsbDeviceView();
            // The engine is told the list is rebuilt only after findUsbDeviceView has finished.
            update_engine->deviceFindDone();
        },
        Qt::QueuedConnection);
    // These callbacks are called by the engine itself; they reach the widget's members directly,
    // not through signals.
    e->ask_use_program_in_memory = [this] { return askUseProgramInMemory(); };
    e->program_reloaded = [this] {
        ui.programPathLineEdit->setText(QFileInfo(dfu_program->file_path).absoluteFilePath());
        setDfuProgramImageView();
    };
    e->relist_devices = [this] { findUsbDeviceView(); };
    // The engine pointer is taken now: the worker must not read the owner's
    // unique_ptr, which is cleared while the engine joins it.
    e->run_export = [this, e] { dealOutputDfu(e); };
}

// Reads the Dfu settings into members, repairing what a hand-edited file could break: IDs clamped
// to 0..0xFFFF, any export mode other than 1 taken as 0, control characters dropped from the
// filter, and the title cleaned, with the default title when nothing is left.
void DfuFaceDlg::initData() {
    usb_vid = quint16(qBound(0, cfg().intCfg(QStringLiteral("DFU_USB_VID")), 0xFFFF));
    usb_pid = quint16(qBound(0, cfg().intCfg(QStringLiteral("DFU_USB_PID")), 0xFFFF));
    out_exe_mode = cfg().intCfg(QStringLiteral("DFU_EXE_OUT_MODE")) == 1 ? 1 : 0;
    usb_filter = dropControls(cfg().strCfg(QStringLiteral("DFU_USB_FILTER")));
    usb_device = cfg().strCfg(QStringLiteral("DFU_USB_DEVICE"));
    program_path = cfg().strCfg(QStringLiteral("DFU_PG_FILE_PATH"));
    out_exe_title = cleanTitle(cfg().strCfg(QStringLiteral("DFU_OUT_EXE_TITLE")));
    if (out_exe_title.isEmpty())
        out_exe_title = kDefaultTitle;
    update_engine->loadSettings(cfg());
    // Until a board is chosen in this run, the stored name gives its IDs.
    usb_choice = HidDeviceInfo();
    // Example: a stored name starting "VID_1234&PID_ABCD&MI_02" gives vendor 0x1234, product
    // 0xABCD and interface 2; without the MI part the interface is -1. A name that does not match
    // leaves usb_choice as HidDeviceInfo() made it.
    static const QRegularExpression ids(
        QStringLiteral("^VID_([0-9A-F]{4})&PID_([0-9A-F]{4})(?:&MI_([0-9A-F]{2}))?"));
    const QRegularExpressionMatch m = ids.match(usb_device);
    if (m.hasMatch()) {
        usb_choice.vendor_id = quint16(m.captured(1).toUInt(nullptr, 16));
        usb_choice.product_id = quint16(m.captured(2).toUInt(nullptr, 16));
        usb_choice.interface_number = m.captured(3).isEmpty() ? -1 : m.captured(3).toInt(nullptr, 16);
    }
}

// ---------------------------------------------------------------- texts

void DfuFaceDlg::reflashFaceView() {
    // Texts are reapplied only when the language differs from the one last applied, and never
    // before the tab is built.
    if (!face_init || applied_language == gol.language->getIntModel())
        return;
    reflashTexts();
}

void DfuFaceDlg::reflashTexts() {
    // The language is recorded first so reflashFaceView skips the next call when nothing has
    // changed.
    applied_language = gol.language->getIntModel();
    ui.usbSettingBox->setTitle(str(USB_SETTING_STR));
    ui.usbFilterLabel->setText(str(USB_PATH_FILTER_STR));
    ui.devBuffSizeLabel->setText(str(DFU_DEV_BUFF_SIZE_STR));
    ui.usbDeviceLabel->setText(str(USB_DEVICE_NAME_STR));
    ui.transWaitLabel->setText(str(DFU_USB_MIN_MS_STR));
    ui.programGBox->setTitle(str(DFU_PROGRAM_SETTING_STR));
    ui.loadProgramBt->setText(str(DFU_LOAD_PROGRAM_STR));
    ui.funGroupBox->setTitle(str(DFU_FUNCTION_STR));
    ui.getVersionBt->setText(str(DFU_GET_VERSION_STR));
    ui.restartDeviceBt->setText(str(DFU_END_STR));
    ui.outputDfuExeBt->setText(str(DFU_OUTPUT_EXE_STR));
    ui.selOutCheckBox->setText(str(DFU_OUT_EXE_MODE_STR));
    ui.outExeTitleLabel->setText(str(DFU_OUT_EXE_TITLE_STR));
    ui.restartRadioButton->setText(str(DFU_OVER_RESTART_STR));
    ui.exitDldRadioButton->setText(str(DFU_OVER_OUT_DLD_STR));
    // Labels are at least 80 px and never shorter than their text.
    for (QLabel* label : {ui.usbVidlabel, ui.usbPidLabel, ui.usbFilterLabel, ui.devBuffSizeLabel,
                          ui.usbDeviceLabel, ui.transWaitLabel})
        label->setMinimumWidth(qMax(80, label->sizeHint().width()));
    ui.outExeTitleLabel->setMinimumWidth(qMax(120, ui.outExeTitleLabel->sizeHint().width()));
    setDfuProgramImageView();
    setUpdateResultView();
    setStartButtonView();
}

// Text, colour and icon all follow dfu_update_run, so this must be called whenever that flag
// changes.
void DfuFaceDlg::setStartButtonView() {
    const bool run = dfu_update_run;
    ui.startUpdateBt->setText(str(run ? DFU_STOP_STR : DFU_START_STR));
    ui.startUpdateBt->setStyleSheet(
        Font::getTxtColorStr(run ? QStringLiteral("rgb(200, 0, 0)") : QStringLiteral("rgb(0, 200, 0)")));
    ui.startUpdateBt->setIcon(FunUi::getQtStdIcon(run ? 62 : 61));
}

// A positive status shows success, a negative one failure, and 0 clears the label; before the
// engine exists the status counts as 0.
void DfuFaceDlg::setUpdateResultView() {
    const int status = update_engine ? int(update_engine->dfu_update_status) : 0;
    if (status == 0) {
        ui.updateRetLabel->clear();
        return;
    }
    ui.updateRetLabel->setText(str(status > 0 ? DFU_UPDATE_SUCCESS_STR : DFU_UPDATE_FAIL_STR));
    ui.updateRetLabel->setStyleSheet(
        Font::getTxtColorStr(status > 0 ? QStringLiteral("rgb(0,200,0)") : QStringLiteral("rgb(200,0,0)")));
}

// ---------------------------------------------------------------- settings view

void DfuFaceDlg::resetFaceConfigView() {
    if (!face_init)
        return;
    ui.usbVidLineEdit->setText(hex4(usb_vid));
    ui.usbPidLineEdit->setText(hex4(usb_pid));
    ui.usbFilterLineEdit->setText(usb_filter);
    {
        // The blocker keeps this programmatic selection from emitting any of the box's signals
        // while the stored size is shown.
        const QSignalBlocker block(buff_box);
        const int stored = cfg().intCfg(QStringLiteral("DFU_BUUF_SIZE"));
        // buffSizeItem turns the stored size into a list entry; a result of 256 gives index 256 /
        // 128 - 1 = 1, the "256" entry.
        buff_box->setCurrentIndex(DfuUpdateEngine::buffSizeItem(stored) / 128 - 1);
    }
    ui.transWaitLineEdit->setText(QString::number(update_engine->trans_wait));
    // Listing the devices also selects and remembers the stored board, or a replacement for it.
    findUsbDeviceView();
    loadProgramFileView(program_path, false);
    ui.restartRadioButton->setChecked(update_engine->dld_completed_mode == 0);
    ui.exitDldRadioButton->setChecked(update_engine->dld_completed_mode == 1);
    ui.selOutCheckBox->setChecked(out_exe_mode == 1);
    ui.outExeTitleLineEdit->setText(out_exe_title);
}

// Only widgets switched for the given mode are enabled or disabled; the rest keep their state. The
// ID and filter fields are switched in every mode; for example MODE_VERSION switches the device
// box, the function buttons, the export check box and the start button, but not the buffer size,
// wait time, load button or finishing-mode buttons.
void DfuFaceDlg::setFaceEnable(int mode, bool en) {
    const bool m0 = mode == MODE_DOWNLOAD, m2 = mode == MODE_OUTPUT, m3 = mode == MODE_RESTART;
    const bool m1 = mode == MODE_VERSION;
    const auto set = [en](QWidget* w, bool switched) {
        if (switched)
            w->setEnabled(en);
    };
    for (QWidget* w : {static_cast<QWidget*>(ui.usbVidLineEdit), static_cast<QWidget*>(ui.usbPidLineEdit),
                       static_cast<QWidget*>(ui.usbFilterLineEdit)})
        set(w, true);
    set(ui.usbDeviceCBox, m0 || m1 || m3);
    for (QWidget* w : {static_cast<QWidget*>(ui.devBuffSizeCBox), static_cast<QWidget*>(ui.transWaitLineEdit),
                       static_cast<QWidget*>(ui.loadProgramBt), static_cast<QWidget*>(ui.restartRadioButton),
                       static_cast<QWidget*>(ui.exitDldRadioButton)})
        set(w, m0 || m2);
    set(ui.getVersionBt, m0 || m1 || m2 || m3);
    set(ui.restartDeviceBt, m0 || m1 || m2 || m3);
    set(ui.outputDfuExeBt, m0 || m1 || m2 || m3);
    set(ui.selOutCheckBox, m0 || m1 || m3);
    set(ui.startUpdateBt, m1 || m2 || m3);
}

// ---------------------------------------------------------------- edits

void DfuFaceDlg::onIdEdited(QLineEdit* edit, quint16* value, const char* key, const QString& text) {
    // Invalid text loses its last character, e.g. "12G" becomes "12"; setText does not fire
    // textEdited again. An unchanged value skips the settings write and the relisting.
    const int v = parseHexId(text);
    if (v < 0) {
        edit->setText(text.left(text.size() - 1));
        return;
    }
    if (v == *value)
        return;
    *value = quint16(v);
    cfg().setToDfuIntCfgValue(QLatin1String(key), v);
    findUsbDeviceView();
}

// An empty field parses as 0 and is left empty, matching the 0 already stored by onIdEdited.
void DfuFaceDlg::onIdFinished(QLineEdit* edit, quint16 value) {
    if (parseHexId(edit->text()) < 0)
        edit->setText(hex4(value));
}

// The cleaned text is stored even when unchanged, and the device list is rebuilt with the new
// filter on every keystroke.
void DfuFaceDlg::onFilterEdited(const QString& text) {
    const QString clean = dropControls(text);
    if (clean != text)
        ui.usbFilterLineEdit->setText(clean);
    usb_filter = clean;
    cfg().setToDfuStrCfgStrValue(QStringLiteral("DFU_USB_FILTER"), clean);
    findUsbDeviceView();
}

// Example: typing "1001" gives -1, so the field is cut to "100" while trans_wait keeps its earlier
// value until onWaitFinished parses "100" and stores it.
void DfuFaceDlg::onWaitEdited(const QString& text) {
    const int v = parseInterval(text);
    if (v < 0) {
        ui.transWaitLineEdit->setText(text.left(text.size() - 1));
        return;
    }
    update_engine->trans_wait = v;
    cfg().setToDfuIntCfgValue(QStringLiteral("DFU_TRANS_WAIT"), v);
}

void DfuFaceDlg::onWaitFinished() {
    const int v = parseInterval(ui.transWaitLineEdit->text());
    if (v < 0) {
        ui.transWaitLineEdit->setText(QString::number(update_engine->trans_wait));
        return;
    }
    update_engine->trans_wait = v;
    cfg().setToDfuIntCfgValue(QStringLiteral("DFU_TRANS_WAIT"), v);
}

// The inverse of the list built in replaceBoxes: index 3 gives 512.
void DfuFaceDlg::onBuffSizeChanged(int index) {
    const int size = (index + 1) * 128;
    update_engine->device_buff_size = size;
    cfg().setToDfuIntCfgValue(QStringLiteral("DFU_BUUF_SIZE"), size);
}

// An empty cleaned title is not stored, so the previous title remains in force until
// onTitleFinished puts the default in; the cursor is clamped because the cleaned text can be
// shorter.
void DfuFaceDlg::onTitleEdited(const QString& text) {
    const QString clean = cleanTitle(text);
    if (!clean.isEmpty() && clean != out_exe_title) {
        out_exe_title = clean;
        cfg().setToDfuStrCfgStrValue(QStringLiteral("DFU_OUT_EXE_TITLE"), clean);
    }
    if (clean != text) {
        const int cursor = ui.outExeTitleLineEdit->cursorPosition();
        ui.outExeTitleLineEdit->setText(clean);
        ui.outExeTitleLineEdit->setCursorPosition(qMin(cursor, clean.size()));
    }
}

// Only an empty field needs work here; any other text was already cleaned and stored while typing.
void DfuFaceDlg::onTitleFinished() {
    if (!ui.outExeTitleLineEdit->text().isEmpty())
        return;
    out_exe_title = kDefaultTitle;
    cfg().setToDfuStrCfgStrValue(QStringLiteral("DFU_OUT_EXE_TITLE"), out_exe_title);
    ui.outExeTitleLineEdit->setText(out_exe_title);
}

// ---------------------------------------------------------------- device list

void DfuFaceDlg::findUsbDeviceView() {
    if (!face_init)
        return;
    // find_dev is cleared while the list is rebuilt and set again at the end.
    update_engine->find_dev = false;
    hid_ctrl->list_ctrl.setHidDeviceId(usb_vid, usb_pid, usb_filter);
    const QStringList names = hid_ctrl->findUsbDevice();
    // The blocker keeps clear and setCurrentIndex from emitting activated-style signals, so
    // rebuilding does not look like a user choice.
    const QSignalBlocker block(device_box);
    device_box->clear();
    for (const HidDeviceInfo& info : hid_ctrl->list_ctrl.deviceInfos()) {
        const QString text = hidDeviceListText(info);
        device_box->addItem(text, hidDeviceName(info));
        device_box->setItemData(device_box->count() - 1, text, Qt::ToolTipRole);
    }
    device_box->setToolTip(names.isEmpty() ? QString() : device_box->itemText(0));
    // The stored name is tried first; if it is not listed, matchStoredChoice looks for the same
    // board under a new name and the change is logged, else the first board is taken. With no
    // boards listed the index stays -1 and the stored name is kept for later.
    int index = names.indexOf(usb_device);
    if (index < 0 && !names.isEmpty()) {
        index = matchStoredChoice();
        if (index >= 0)
            printLogView(Font::formatColor(QStringLiteral("USB device changed: %1 -> %2")
                                               .arg(usb_device.toHtmlEscaped(), names[index].toHtmlEscaped()),
                                           DfuLog::ORANGE),
                         false);
        else
            index = 0;
    }
    if (index >= 0) {
        device_box->setCurrentIndex(index);
        rememberChoice(index);
    }
    update_engine->find_dev = true;
}

// The board chosen before, now under another path (restarted or replugged):
// same VID, PID and interface, and the same serial number when no other
// board has it, else the same USB location when no other board has that.
int DfuFaceDlg::matchStoredChoice() const {
    // Without vendor and product IDs there is nothing to match, e.g. when the stored name did not
    // parse.
    if (usb_choice.vendor_id == 0 && usb_choice.product_id == 0)
        return -1;
    QList<int> same_kind;
    for (int i = 0; i < hid_ctrl->list_ctrl.count(); ++i) {
        const HidDeviceInfo d = hid_ctrl->list_ctrl.getIndexDeviceInfo(i);
        if (d.vendor_id == usb_choice.vendor_id && d.product_id == usb_choice.product_id &&
            d.interface_number == usb_choice.interface_number)
            same_kind << i;
    }
    // Serial number is tried before location. Example: two boards of the same kind with serials
    // "A" and "B" and a stored serial "B" give one hit, the index of "B"; if both had "B",
    // location decides.
    for (QString HidDeviceInfo::*field : {&HidDeviceInfo::serial_number, &HidDeviceInfo::location}) {
        if ((usb_choice.*field).isEmpty())
            continue;
        QList<int> hits;
        for (int i : same_kind) {
            if (hid_ctrl->list_ctrl.getIndexDeviceInfo(i).*field == usb_choice.*field)
                hits << i;
        }
        if (hits.size() == 1)
            return hits.first();
    }
    // Nothing that identifies it: only a board of the same kind without a
    // serial number stands in for one chosen without a serial number.
    if (usb_choice.serial_number.isEmpty() && !same_kind.isEmpty())
        return same_kind.first();
    return -1;
}

// The settings are written only when the name actually changes; the device info is kept so a later
// relisting can find the board again under another name.
void DfuFaceDlg::rememberChoice(int index) {
    const QString name = hid_ctrl->list_ctrl.getIndexDeviceName(index);
    if (name != usb_device) {
        usb_device = name;
        cfg().setToDfuStrCfgStrValue(QStringLiteral("DFU_USB_DEVICE"), usb_device);
    }
    usb_choice = hid_ctrl->list_ctrl.getIndexDeviceInfo(index);
    hid_ctrl->setSelectIndexDevice(index);
    device_box->setToolTip(device_box->itemText(index));
}

void DfuFaceDlg::onDeviceChosen(int index) {
    // activated can report -1 when the box is empty; that choice is ignored.
    if (index >= 0)
        rememberChoice(index);
}

// ---------------------------------------------------------------- image

void DfuFaceDlg::loadProgramClicked() {
    // Nothing happens unless the global helper is a FunUi, or while an operation runs, since a new
    // image must not replace the one a worker is using.
    auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
    if (!fun || operationRunning())
        return;
    QString start = last_program_dir;
    // The folder of the loaded image is preferred over the last folder a file was picked from.
    if (dfu_program->isExist())
        start = QFileInfo(dfu_program->file_path).absolutePath();
    const QString path =
        fun->getOpenFile({{QStringLiteral("bin"), QStringLiteral(".bin")}}, str(DFU_LOAD_PG_STR), start);
    if (path.isEmpty())
        return;
    last_program_dir = QFileInfo(path).absolutePath();
    loadProgramFileView(path, true);
}

// Returns an empty text for a passing image, otherwise the cause followed by a line on what to do
// next. Example: a magic of 0x1234 is shown as "0x00001234".
QString DfuFaceDlg::imageCheckText(const DfuProgram::CheckResult& r) {
    QString cause;
    switch (r.fail) {
    case DfuProgram::CheckFail::None:
        return QString();
    case DfuProgram::CheckFail::Unreadable:
        cause = str(IMAGE_READ_FAIL_STR);
        break;
    case DfuProgram::CheckFail::TooShort:
        cause = str(IMAGE_SHORT_STR);
        break;
    case DfuProgram::CheckFail::Magic:
        cause = str(IMAGE_MAGIC_STR)
                    .arg(QStringLiteral("0x") +
                         QStringLiteral("%1").arg(r.magic, 8, 16, QLatin1Char('0')).toUpper());
        break;
    case DfuProgram::CheckFail::Sizes:
        cause = str(IMAGE_SIZES_STR).arg(r.header_size).arg(r.image_size).arg(r.file_size);
        break;
    case DfuProgram::CheckFail::Digest:
        cause = str(IMAGE_DIGEST_STR);
        break;
    }
    return cause + QLatin1Char('\n') + str(IMAGE_NEXT_STEP_STR);
}

bool DfuFaceDlg::loadProgramFileView(const QString& path, bool message) {
    // An empty path clears the image, the field and the info list and counts as a failed load.
    if (path.isEmpty()) {
        dfu_program->clear();
        ui.programPathLineEdit->clear();
        setDfuProgramImageView();
        return false;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const bool ok = dfu_program->loadProgramFile(absolute);
    // The path is stored relative to the working directory when it can be written that way; when
    // relativeFilePath still returns an absolute path, the absolute one is stored.
    QString relative = QDir::current().relativeFilePath(absolute);
    if (QDir::isAbsolutePath(relative))
        relative = absolute;
    // A name with a line break would break the one-key-per-line files.
    program_path = ok && dropControls(relative) == relative ? relative : QString();
    cfg().setToDfuStrCfgStrValue(QStringLiteral("DFU_PG_FILE_PATH"), program_path);
    // The field shows the absolute path even after a failed load, so the user can see which file
    // was refused.
    ui.programPathLineEdit->setText(absolute);
    setDfuProgramImageView();
    if (message) {
        if (ok)
            requestMessageView(str(DFU_LOAD_PG_STR), 0, 0, str(LOAD_SUCCESS_STR));
        else
            requestMessageView(str(DFU_LOAD_PG_STR), 0, int(QMessageBox::Critical), str(LOAD_FAIL_STR),
                               str(DFU_PROGRAM_FILE_ERR_STR) + QLatin1Char('\n') +
                                   imageCheckText(dfu_program->lastCheck()));
    }
    return ok;
}

// Seven lines when an image is loaded, none otherwise; setDfuProgramImageView colours them by
// position.
QStringList DfuFaceDlg::programInfoLines() const {
    QStringList lines;
    if (!dfu_program || !dfu_program->isExist())
        return lines;
    const DfuProgramHead& h = dfu_program->dfu_head;
    const QString spaces = QStringLiteral("   ");
    lines << str(DFU_PROGRAM_VERSION_STR) +
                 QString::asprintf("0x%.2X (Major), 0x%.2X (Minor), 0x%.4X (Revision), 0x%.8X (Build num)",
                                   h.ih_ver.iv_major, h.ih_ver.iv_minor, h.ih_ver.iv_revision,
                                   unsigned(h.ih_ver.iv_build_num));
    lines << str(DFU_PROGRAM_ADDR_STR) + QString::asprintf("0x%.8X", unsigned(h.ih_load_addr)) + spaces +
                 str(DFU_PROGRAM_SIZE_STR) + QString::asprintf("0x%.8X", unsigned(h.ih_img_size)) + spaces +
                 str(DFU_FILE_SIZE_STR) + fileSizeText(dfu_program->file_datas_size) + spaces +
                 str(DFU_FILE_CRC_STR) + QString::asprintf("0x%.8X", unsigned(dfu_program->file_datas_crc32));
    lines << str(DFU_HASH_VALUE_STR) + dfu_program->pg_hash_str;
    lines << str(DFU_PROGRAM_HEAD_SIZE_STR) + QString::asprintf("0x%.4X", h.ih_hdr_size);
    lines << str(DFU_PG_PROTECT_TLV_SIZE_STR) + QString::asprintf("0x%.4X", h.ih_protect_tlv_size);
    lines << str(DFU_PG_FLAGS_STR) + QString::asprintf("0x%.8X", unsigned(h.ih_flags));
    lines << str(DFU_PG_PAD1_STR) + QString::asprintf("0x%.8X", unsigned(h._pad1));
    return lines;
}

void DfuFaceDlg::setDfuProgramImageView() {
    ui.programInfoListWidget->clear();
    const QStringList lines = programInfoLines();
    // One colour per line of programInfoLines, in the same order.
    const QColor colors[] = {
        QColor(200, 100, 0), QColor(0, 0, 255), QColor(0, 100, 255), Qt::black, Qt::black,
        Qt::black,           Qt::black};
    for (int i = 0; i < lines.size(); ++i) {
        auto* item = new QListWidgetItem(lines[i], ui.programInfoListWidget);
        item->setForeground(colors[i]);
        item->setFont(ui.programInfoListWidget->font());
    }
}

// ---------------------------------------------------------------- configuration files

bool DfuFaceDlg::checkAllowOpen() const {
    // A loaded file would change the image and the devices under a worker.
    return !operationRunning();
}

// Covers both the update run and any other job on the engine's worker, such as reading the version
// or exporting.
bool DfuFaceDlg::operationRunning() const {
    return dfu_update_run || (update_engine && update_engine->isWorkerRunning());
}

// Only the Dfu area is written, without check characters, which is the form loadTabConfigText
// reads back; a stream error stops the commit.
bool DfuFaceDlg::saveToConfigFile(const QString& path) const {
    SafeSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    cfg().saveDfuFaceIntConfigToFile(out, false);
    cfg().saveDfuFaceStrConfigToFile(out, false);
    out.flush();
    return out.status() == QTextStream::Ok && file.commit();
}

// Returns -1 while an operation runs, when the file cannot be read, or when it stores no value; 1
// otherwise. The members and the view are reloaded from the store only once the tab is built;
// before that, setReflashFaceView reads the new values itself.
int DfuFaceDlg::openFromConfigFile(const QString& path) {
    if (operationRunning() || cfg().loadTabConfigFile(path, CfgArea::Dfu) <= 0)
        return -1;
    open_ini_path = QFileInfo(path).absoluteFilePath();
    if (face_init) {
        initData();
        resetFaceConfigView();
    }
    return 1;
}

// ---------------------------------------------------------------- drops

void DfuFaceDlg::dragEnterEvent(QDragEnterEvent* event) {
    // Only a single local file ending in .bin, in any letter case, is accepted, and only while the
    // tab is built and idle.
    const QList<QUrl> urls = event->mimeData()->urls();
    if (face_init && !operationRunning() && urls.size() == 1 && urls[0].isLocalFile() &&
        urls[0].toLocalFile().endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive))
        event->acceptProposedAction();
}

void DfuFaceDlg::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    // The state is checked again because an operation may have started between entering and
    // dropping.
    if (!face_init || operationRunning() || urls.size() != 1 || !urls[0].isLocalFile())
        return;
    event->acceptProposedAction();
    loadProgramFileView(urls[0].toLocalFile(), true);
}
