#pragma once
#include "dfu/dfu_face_form.h"
#include "dfu/dfu_package.h"
#include "dfu/dfu_program.h"
#include "serial_port/hid_backend.h"

#include <QString>
#include <QWidget>
#include <memory>

class DfuProgram;
class DfuUpdateEngine;
class HidDeviceControl;
class MyQComboBox;

// The firmware download tab: USB settings, image, device functions, the
// download and the export of a standalone download package. The device work
// is DfuUpdateEngine's; this panel only wires the widgets to it, keeps the
// settings and checks what the user types.
class DfuFaceDlg : public QWidget {
    Q_OBJECT
public:
    static constexpr int OUT_EXE_TITLE_MAX_LEN = 128;
    enum FaceMode : int { MODE_DOWNLOAD = 0, MODE_VERSION = 1, MODE_OUTPUT = 2, MODE_RESTART = 3 };

    // backend: nullptr = the system's HID devices (hidapi, then the virtual
    // device folder).
    explicit DfuFaceDlg(QWidget* parent = nullptr, std::shared_ptr<HidBackend> backend = nullptr);
    ~DfuFaceDlg() override;

    // Duties towards the main window and the menus.
    void setReflashFaceView();
    // The form the tool runs in (Fun::checkSelfMode, taken at start): the
    // installed form (2) writes packages made under their title into the
    // documents folder and offers to show them.
    void setSelfMode(int mode) { self_mode = mode; }
    void reflashFaceView();
    bool checkAllowOpen() const;
    bool saveToConfigFile(const QString& path) const;
    int openFromConfigFile(const QString& path);

    // The user's actions, public for the menus and tests.
    void findUsbDeviceView();
    void loadProgramClicked();
    bool loadProgramFileView(const QString& path, bool message);
    void startOrStopClicked();
    void startGetVersionClicked();
    void restartDeviceClicked();
    void outputDfuExeClicked();
    void setFaceEnable(int mode, bool en);
    void resetFaceConfigView();

    // Pure checks of typed text, shared with the tests.
    // Empty (0) or 1..4 hex digits that print back the same: the value, else -1.
    static int parseHexId(const QString& text);
    // Empty (0) or 1..4 decimal digits of at most 1000: the value, else -1.
    static int parseInterval(const QString& text);
    // Title rules: forbidden file-name characters and control characters
    // dropped, then cut to width 128 (U+4E00..U+9FA5 count 2).
    static QString cleanTitle(const QString& text);
    static QString dropControls(const QString& text);
    // "1.5KB(0x600)".
    static QString fileSizeText(qint64 size);
    // Which image check failed and what to do, in the tool's language.
    static QString imageCheckText(const DfuProgram::CheckResult& r);
    // The seven image lines (empty without an image).
    QStringList programInfoLines() const;

    // State for tests.
    const Ui_dfuFace& form() const { return ui; }
    DfuUpdateEngine* engine() const { return update_engine.get(); }
    DfuProgram* program() const { return dfu_program.get(); }
    HidDeviceControl* hid() const { return hid_ctrl.get(); }
    quint16 usbVid() const { return usb_vid; }
    quint16 usbPid() const { return usb_pid; }
    QString usbDevice() const { return usb_device; }
    QString outExeTitle() const { return out_exe_title; }
    QString outputExePath() const { return output_exe_path; }
    bool isDownloadRunning() const { return dfu_update_run; }
    // Inputs of the next export, copied on the GUI thread.
    DfuPackageInputs packageInputs() const;
    // The downloader program the export copies.
    static QString downloaderPath();
    // Where a package named `path` is written: as given (absolute), except
    // that the installed form (self mode 2) puts a package made under its
    // title (output mode 0) into the user's documents folder.
    static QString exportTarget(const QString& path, int out_mode, int self_mode);

signals:
    void window_title_progress(int percent); // -1: no download running

protected:
    void dragEnterEvent(class QDragEnterEvent* event) override;
    void dropEvent(class QDropEvent* event) override;

private:
    void replaceBoxes();
    void connectWidgets();
    void connectEngine();
    void initData();
    void reflashTexts();
    void setStartButtonView();
    void setUpdateResultView();
    void setDfuProgramImageView();

    void onIdEdited(QLineEdit* edit, quint16* value, const char* key, const QString& text);
    void onIdFinished(QLineEdit* edit, quint16 value);
    void onFilterEdited(const QString& text);
    void onWaitEdited(const QString& text);
    void onWaitFinished();
    void onBuffSizeChanged(int index);
    void onDeviceChosen(int index);
    void onTitleEdited(const QString& text);
    void onTitleFinished();
    void rememberChoice(int index);
    int matchStoredChoice() const;
    bool chooseRestartTrack();

    void printLogView(const QString& html, bool clear);
    void setProgressView(int value);
    void updateOvered(bool result);
    void funRunOvered();
    void dealOutputDfu(DfuUpdateEngine* e);
    bool askUseProgramInMemory();
    bool operationRunning() const;

    Ui_dfuFace ui;
    MyQComboBox* device_box = nullptr;
    MyQComboBox* buff_box = nullptr;
    std::shared_ptr<HidBackend> backend;
    std::unique_ptr<HidDeviceControl> hid_ctrl;
    std::unique_ptr<DfuProgram> dfu_program;
    std::unique_ptr<DfuUpdateEngine> update_engine;

    quint16 usb_vid = 0x046D;
    quint16 usb_pid = 0xC077;
    QString usb_filter;
    QString usb_device;
    HidDeviceInfo usb_choice; // identity of the chosen board (VID, PID, interface, serial)
    QString program_path;
    QString out_exe_title;
    int out_exe_mode = 0;
    QString output_exe_path;
    QString last_export_dir;
    QString last_program_dir;
    DfuPackageInputs export_inputs; // copied at the click, read by the worker
    QStringList export_protect;     // files the package never replaces, copied at the click
    QString open_ini_path;          // the configuration file last opened in this tab
    int self_mode = 0;

    bool dfu_update_run = false;
    bool face_init = false;
    int applied_language = -1;
};
