/*
 * Declares the window that owns the HID control, the image and the update engine through unique
 * pointers, so they live as long as the widget. The plain widget pointers are set in buildUi and
 * are children of the window.
 */
#pragma once
#include "dfu_downloader/dfu_downloader.h"

#include <QWidget>
#include <memory>

class DfuProgram;
class DfuUpdateEngine;
class HidDeviceControl;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The downloader's window: the package's title and image, the boards that
// match its VID, PID and filter, start/stop, log and progress.
class DfuDownloaderWindow : public QWidget {
    Q_OBJECT
public:
    explicit DfuDownloaderWindow(const DfuDownloaderPackage& package, QWidget* parent = nullptr);
    ~DfuDownloaderWindow() override;

    void findDevices();
    void startOrStop();

private:
    void buildUi();
    void setRunning(bool run);
    void showLines();

    DfuDownloaderPackage package;
    std::unique_ptr<HidDeviceControl> hid;
    std::unique_ptr<DfuProgram> program;
    std::unique_ptr<DfuUpdateEngine> engine;
    QString base_title;
    // True from a successful start until the update ends or is stopped; the progress handler reads
    // it to decide the title.
    bool running = false;

    QLabel* title_label = nullptr;
    QListWidget* image_list = nullptr;
    QComboBox* device_box = nullptr;
    QPushButton* find_button = nullptr;
    QPushButton* start_button = nullptr;
    QLabel* result_label = nullptr;
    QPlainTextEdit* log_view = nullptr;
    QProgressBar* progress = nullptr;
};
