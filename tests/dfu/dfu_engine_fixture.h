#pragma once
#include "dfu/dfu_program.h"
#include "dfu/dfu_update_engine.h"
#include "dfu_device/sim_dfu_device.h"
#include "serial_port/hid_device_control.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>

// One simulated DFU board on a simulated HID bus, the tab's link and image
// holder, and an engine whose signals are collected as the tab would show
// them (log as plain text lines).
class DfuEngineFixture : public QObject {
    Q_OBJECT
public:
    explicit DfuEngineFixture(const QByteArray& image, int buff_size = 256);
    ~DfuEngineFixture() override;

    // Starts the download and processes events until the worker ends.
    bool runDownload(int timeout_ms = 20000);
    bool runFunction(int cmd, int timeout_ms = 5000);
    // Processes events until the worker ends (false on timeout).
    bool waitWorker(int timeout_ms);
    void processFor(int ms);

    QString logText() const { return log.join(QLatin1Char('\n')); }
    // Headings in order, without their numbers.
    QStringList headings() const;
    bool logHas(const QString& text) const { return logText().contains(text); }

    std::shared_ptr<SimHidBackend> backend;
    std::shared_ptr<SimDfuDevice> device;
    std::unique_ptr<HidDeviceControl> hid;
    DfuProgram program;
    std::unique_ptr<DfuUpdateEngine> engine;

    QStringList log;
    QList<int> progress;
    QList<bool> overed;
    int fun_overed = 0;
    int device_finds = 0;

    static QString plainText(const QString& html);
};
