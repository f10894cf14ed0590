#pragma once
#include "rf_cli/rf_cli_options.h"
#include "rf_test/hci_capture.h"
#include "rf_test/rf_test_host.h"

#include <QString>
#include <atomic>
#include <memory>

class HidDeviceControl;
class HidBackend;
class SerialPortCtrl;

// The runners' host for the command-line program: one board on one link
// (serial H4 or the USB HID tunnel), no widgets. Log entries go to standard
// error in verbose mode; every HCI packet goes into a shared capture when one
// is given. A lost link (a serial device gone, a failed send) is remembered.
class RfCliHost : public RfTestHost {
public:
    // backend: nullptr = the system's hidapi.
    explicit RfCliHost(std::shared_ptr<HidBackend> backend = nullptr);
    ~RfCliHost() override;

    // Opens the link; false with *error set when it cannot be opened, and
    // *ambiguous set when several USB HID devices match it.
    bool open(const RfLinkSpec& endpoint, QString* error, bool* ambiguous = nullptr);
    void close();
    bool isLost() const { return lost.load(); }
    QString name() const { return endpoint.describe(); }

    void setCapture(HciCapture* c) { capture = c; }
    void setVerbose(bool on) { verbose = on; }

    void clearRxBuffer() override;
    bool sendData(const QByteArray& datas) override;
    RfReadResult readData(int dlen, double timeout_s = 1.0) override;
    void setToLogView(const QString& text, int mode = 0) override;
    void setToTranLogView(const QString& text, int mode = 0) override;
    void setStopTxTest(bool) override {}
    void setStopCarrierTest(bool) override {}
    void setRxStopTest(bool) override {}
    void captureHci(const QByteArray& packet, bool received, int first) override;

    // The log entry as plain text (tags dropped, entities resolved).
    static QString plainText(const QString& html);

private:
    std::shared_ptr<HidBackend> backend;
    RfLinkSpec endpoint;
    std::unique_ptr<SerialPortCtrl> serial;
    std::unique_ptr<HidDeviceControl> usb;
    std::atomic<bool> lost{false};
    HciCapture* capture = nullptr;
    bool verbose = false;
};
