#pragma once
// Test rig for the RF test runners: a recording host that carries the
// runners' bytes over a real link to the simulated RF test board, either a
// serial line on a pseudo-terminal or the USB HID tunnel (0A 30 framing).
#include "rf_test/rf_test_host.h"
#include "rf_test_board/rf_test_board_hid.h"
#include "rf_test_board/rf_test_board_serial.h"
#include "serial_port/hid_device_control.h"
#include "serial_port/serial_port_ctrl.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

// One log entry as the panel would receive it.
struct RigEntry {
    QString html;
    int mode = 0;
    QString thread; // name of the thread that wrote it
    qint64 at_ms = 0;
};

// Records everything the runners hand to their host, as the panel would
// show it, and pauses after each entry as the panel does.
class RecordingHost : public RfTestHost {
public:
    void setToLogView(const QString& text, int mode = 0) override;
    void setToTranLogView(const QString& text, int mode = 0) override;
    void setStopTxTest(bool result = false) override;
    void setStopCarrierTest(bool result = false) override;
    void setRxStopTest(bool result = false) override;

    QList<RigEntry> log() const;
    QList<RigEntry> tranLog() const;
    // The entries with the time stamps replaced by "[T]".
    QStringList logHtml() const;
    QStringList tranHtml() const;
    int txEnded() const;
    int carrierEnded() const;
    int rxEnded() const;
    QList<bool> endedResults() const;
    void clearLogs();

    // Waits (processing nothing) until pred holds or timeout_ms passes.
    static bool waitFor(const std::function<bool()>& pred, int timeout_ms = 5000);

protected:
    mutable std::mutex mutex;
    QList<RigEntry> log_entries;
    QList<RigEntry> tran_entries;
    int tx_ended = 0;
    int carrier_ended = 0;
    int rx_ended = 0;
    QList<bool> ended_results;
};

// Replaces every "[yyyy-MM-dd HH:mm:ss.ffffff]" time stamp by "[T]".
QString maskTimeStamps(const QString& html);

// A board and a host wired together over one transport.
class RfRig : public RecordingHost {
public:
    virtual ~RfRig() = default;
    virtual bool ok() const = 0;
    virtual RfTestBoard& board() = 0;
    // The board drops off the line.
    virtual void unplug() = 0;

    static std::unique_ptr<RfRig> make(const QString& transport);
};

class SerialRig : public RfRig {
public:
    SerialRig();
    ~SerialRig() override;
    bool ok() const override { return opened; }
    RfTestBoard& board() override { return sim.board(); }
    void unplug() override { sim.close(); }

    void clearRxBuffer() override { link.clearRxBuffer(); }
    bool sendData(const QByteArray& datas) override { return link.send(datas); }
    RfReadResult readData(int dlen, double timeout_s = 1.0) override;

    SerialPortCtrl link;

private:
    RfTestBoardSerial sim;
    bool opened = false;
};

class HidRig : public RfRig {
public:
    HidRig();
    ~HidRig() override;
    bool ok() const override { return opened; }
    RfTestBoard& board() override { return device->board(); }
    void unplug() override { backend->removeDevice(device); }

    // Reads and drops input reports, 10 ms each, until a wait brings none.
    void clearRxBuffer() override { usb->dev_ctrl.clear_input(10); }
    // One output report 0A 30 followed by the HCI bytes.
    bool sendData(const QByteArray& datas) override;
    // dlen + 2 bytes beginning 0A 30 within the time-out, else failure.
    RfReadResult readData(int dlen, double timeout_s = 1.0) override;

    std::shared_ptr<SimHidBackend> backend;
    std::shared_ptr<RfTestBoardHid> device;
    std::unique_ptr<HidDeviceControl> usb;

private:
    bool opened = false;
};
