/*
 * Hosts one-board-at-a-time flashing in a window. The constructor builds the HID control from the
 * package's VID, PID and filter, and loads the image into a DfuProgram only when the package
 * loaded. It hands both to a DfuUpdateEngine, whose signals then drive the log, progress bar,
 * title and result label. findDevices fills the board list and keeps the HID selection in step
 * with it, and startOrStop begins or stops an update. setRunning is the one place that enables or
 * disables the controls.
 */
#include "dfu_downloader/dfu_downloader_window.h"

#include "dfu/dfu_log.h"
#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "language/view_str.h"
#include "serial_port/hid_device_control.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Short name for the localized text looked up by id through DfuLog.
QString str(int id) {
    return DfuLog::str(id);
}

} // namespace

DfuDownloaderWindow::DfuDownloaderWindow(const DfuDownloaderPackage& package_, QWidget* parent)
    : QWidget(parent), package(package_) {
    const DfuPackageSettings& s = package.contents.settings;
    // VID and PID are cut to 16 bits, the width of a USB id.
    hid = std::make_unique<HidDeviceControl>(quint16(s.usb_vid), quint16(s.usb_pid), s.usb_filter);
    program = std::make_unique<DfuProgram>();
    // Without a package the program stays empty, and setRunning keeps start disabled.
    if (package.ok)
        program->setAndCheckProgramDatas(package.contents.image);
    // The engine keeps raw pointers to hid and program, which this window owns and which outlive
    // the engine.
    engine = std::make_unique<DfuUpdateEngine>(hid.get(), program.get());
    // Buffer sizes from 1 to 1024 are kept, and anything else becomes 128; e.g. 0 or 4096 both
    // give 128.
    engine->device_buff_size =
        s.device_buff_size > 0 && s.device_buff_size <= 1024 ? s.device_buff_size : 128;
    // Clamped to 0..1000; e.g. -5 becomes 0 and 5000 becomes 1000.
    engine->trans_wait = qBound(0, s.trans_wait, 1000);
    engine->ask_use_program_in_memory = [] { return true; }; // the image lives in this file
    buildUi();
    // When clear is true, the log is emptied before the new HTML is appended.
    connect(engine.get(), &DfuUpdateEngine::log_view_updated, this, [this](const QString& html, bool clear) {
        if (clear)
            log_view->clear();
        log_view->appendHtml(html);
    });
    connect(engine.get(), &DfuUpdateEngine::progress_updated, this, [this](int v) {
        progress->setValue(v);
        // While running, the title shows the percent, e.g. [42%] followed by the title; otherwise
        // it is reset to the base title.
        setWindowTitle(running ? QStringLiteral("[%1%] %2").arg(v).arg(base_title) : base_title);
    });
    // End of an update: logs the outcome, shows it in green or red and unlocks the controls.
    connect(engine.get(), &DfuUpdateEngine::update_overed, this, [this](bool ok) {
        engine->logUpdateResult(ok);
        result_label->setText(str(ok ? DFU_UPDATE_SUCCESS_STR : DFU_UPDATE_FAIL_STR));
        result_label->setStyleSheet(ok ? QStringLiteral("color: rgb(0,200,0)")
                                       : QStringLiteral("color: rgb(200,0,0)"));
        setRunning(false);
    });
    // The engine asks for a fresh board list and is told through deviceFindDone once the list is
    // rebuilt.
    connect(engine.get(), &DfuUpdateEngine::device_find, this, [this] {
        findDevices();
        engine->deviceFindDone();
    });
    // Fills the board list once at start.
    findDevices();
}

// The engine is dropped first, while hid, program and the widgets its signals update still exist.
DfuDownloaderWindow::~DfuDownloaderWindow() {
    engine.reset();
}

// Runs once from the constructor before findDevices, which needs device_box to exist.
void DfuDownloaderWindow::buildUi() {
    // base_title is kept so the progress handler can prefix it and setRunning can restore it.
    const QString title = package.ok ? package.contents.title : QStringLiteral("LMQ472xDfu");
    base_title = title;
    setWindowTitle(title);
    setFont(QFont(QStringLiteral("Times New Roman"), 10));
    resize(900, 560);
    auto* column = new QVBoxLayout(this);
    title_label = new QLabel(this);
    title_label->setFont(QFont(QStringLiteral("Times New Roman"), 14, QFont::Bold));
    column->addWidget(title_label);
    image_list = new QListWidget(this);
    image_list->setFixedHeight(60);
    column->addWidget(image_list);
    auto* row = new QHBoxLayout();
    device_box = new QComboBox(this);
    device_box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    find_button = new QPushButton(this);
    result_label = new QLabel(this);
    result_label->setMinimumWidth(120);
    result_label->setAlignment(Qt::AlignCenter);
    start_button = new QPushButton(this);
    start_button->setMinimumWidth(160);
    start_button->setFont(QFont(QStringLiteral("Times New Roman"), 14));
    row->addWidget(new QLabel(str(USB_DEVICE_NAME_STR), this));
    row->addWidget(device_box, 1);
    row->addWidget(find_button);
    row->addWidget(result_label);
    row->addWidget(start_button);
    column->addLayout(row);
    log_view = new QPlainTextEdit(this);
    log_view->setReadOnly(true);
    column->addWidget(log_view, 1);
    progress = new QProgressBar(this);
    progress->setMaximumHeight(15);
    progress->setTextVisible(false);
    progress->setValue(0);
    column->addWidget(progress);
    find_button->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    find_button->setToolTip(str(USB_DEVICE_NAME_STR));
    connect(find_button, &QPushButton::clicked, this, &DfuDownloaderWindow::findDevices);
    connect(start_button, &QPushButton::clicked, this, &DfuDownloaderWindow::startOrStop);
    // activated fires only on a user's choice, so findDevices' own setCurrentIndex does not come
    // through here; it sets the HID selection itself.
    connect(device_box, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        hid->setSelectIndexDevice(i);
        device_box->setToolTip(device_box->itemText(i));
    });
    // setRunning(false) sets the start button's text and colour and whether it is enabled.
    showLines();
    setRunning(false);
}

void DfuDownloaderWindow::showLines() {
    // Returns early and leaves the image list empty.
    if (!package.ok) {
        // Said in both languages: without a package there is no language.
        title_label->setText(QString::fromUtf8(u8"没有下载包 / No download package: ") + package.error);
        title_label->setStyleSheet(QStringLiteral("color: rgb(200,0,0)"));
        return;
    }
    const DfuPackageSettings& s = package.contents.settings;
    title_label->setText(package.contents.title +
                         QStringLiteral("   (%1)").arg(s.language == 1 ? "English" : "中文"));
    // Version fields are shown in hex at fixed widths, e.g. major 1 as 0x01 and build 5 as
    // 0x00000005.
    const DfuProgramHead& h = program->dfu_head;
    image_list->addItem(
        str(DFU_PROGRAM_VERSION_STR) +
        QString::asprintf("0x%.2X (Major), 0x%.2X (Minor), 0x%.4X (Revision), 0x%.8X (Build num)",
                          h.ih_ver.iv_major, h.ih_ver.iv_minor, h.ih_ver.iv_revision,
                          unsigned(h.ih_ver.iv_build_num)));
    image_list->addItem(
        str(DFU_FILE_SIZE_STR) + QString::asprintf("0x%.8X   ", unsigned(program->file_datas_size)) +
        str(DFU_FILE_CRC_STR) + QString::asprintf("0x%.8X", unsigned(program->file_datas_crc32)) +
        QString::asprintf("   VID 0x%.4X PID 0x%.4X \"", unsigned(s.usb_vid), unsigned(s.usb_pid)) +
        s.usb_filter + QLatin1Char('"'));
    image_list->addItem(str(DFU_HASH_VALUE_STR) + program->pg_hash_str);
}

void DfuDownloaderWindow::findDevices() {
    // A board is remembered by its name, kept as the item's data, so the choice survives a rescan.
    const QString chosen = device_box->currentData().toString();
    device_box->clear();
    const QStringList names = hid->findUsbDevice();
    for (int i = 0; i < names.size(); ++i) {
        const QString text = hidDeviceListText(hid->list_ctrl.getIndexDeviceInfo(i));
        device_box->addItem(text, names[i]);
        device_box->setItemData(i, text, Qt::ToolTipRole);
    }
    // indexOf gives -1 when the chosen board is gone, which qMax turns into the first board; a
    // chosen board now at position 2 stays selected.
    const int index = qMax(0, names.indexOf(chosen));
    // With no board listed, the HID selection is left alone.
    if (device_box->count() > 0) {
        device_box->setCurrentIndex(index);
        hid->setSelectIndexDevice(index);
    }
    device_box->setToolTip(device_box->currentText());
}

void DfuDownloaderWindow::setRunning(bool run) {
    running = run;
    start_button->setText(str(run ? DFU_STOP_STR : DFU_START_STR));
    start_button->setStyleSheet(run ? QStringLiteral("color: rgb(200,0,0)")
                                    : QStringLiteral("color: rgb(0,200,0)"));
    // Start stays disabled for a whole session without a package, and stays enabled while running
    // so it can act as stop.
    start_button->setEnabled(package.ok);
    device_box->setEnabled(!run);
    find_button->setEnabled(!run);
    if (!run)
        setWindowTitle(base_title);
}

// A click while running stops the engine and unlocks the controls itself.
void DfuDownloaderWindow::startOrStop() {
    if (running) {
        engine->stopUpdate();
        setRunning(false);
        return;
    }
    log_view->clear();
    result_label->clear();
    // Nothing starts without a package or a selected board, and checkDeviceSelect decides the
    // latter.
    if (!package.ok || !engine->checkDeviceSelect())
        return;
    // Followed across its restart by serial number or location; refused
    // when neither tells it from another listed board.
    const QList<HidDeviceInfo>& listed = hid->list_ctrl.deviceInfos();
    // The selected board is found by name among the listed boards, and hidTrackOf picks how to
    // follow it.
    engine->track = hidTrackOf(listed, hid->list_ctrl.getNameDeviceIndex(hid->selectedDeviceName()));
    // A lone board needs nothing to tell it apart, so None is refused only when two or more boards
    // are listed.
    if (listed.size() > 1 && engine->track.by == HidTrack::None) {
        log_view->appendPlainText(str(DFU_BOARD_AMBIGUOUS_STR) + device_box->currentText());
        return;
    }
    // The controls lock before startUpdate, so progress during the start already shows in the
    // title; a failed start unlocks them again.
    setRunning(true);
    if (!engine->startUpdate())
        setRunning(false);
}
