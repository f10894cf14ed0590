#pragma once
#include "rf_test/rf_test_host.h"

#include <QByteArray>

class HidDevice;
class SerialPortCtrl;

// The two ways HCI packets reach an RF test board, shared by the RF test tab
// and the command-line program: H4 bytes on a serial link as they are, or
// tunnelled through USB HID, where each command is one output report
// 0A 30 + HCI bytes and each reply one input report 0A 30 + HCI event.
namespace RfHciLink {

constexpr char TUNNEL_REPORT_ID = 0x0A;
constexpr char TUNNEL_HCI_CMD = 0x30;

// Serial: everything received so far is dropped.
void serialClear(SerialPortCtrl& serial);
bool serialSend(SerialPortCtrl& serial, const QByteArray& hci);
// Exactly dlen reply bytes within the time-out.
RfReadResult serialRead(SerialPortCtrl& serial, int dlen, double timeout_s);

// USB HID: waiting input reports are dropped, 10 ms per report.
void hidClear(HidDevice& hid);
bool hidSend(HidDevice& hid, const QByteArray& hci);
// One input report of dlen + 2 bytes beginning 0A 30 within the time-out
// (whole milliseconds); the HCI bytes after those two are returned.
// *link_failed, when given, tells a failed device (gone) from a time-out.
RfReadResult hidRead(HidDevice& hid, int dlen, double timeout_s, bool* link_failed = nullptr);

// A failed read returns only when its time-out is over, so that a gone link
// never turns a caller's reply wait into a busy loop. elapsed_ms is the time
// the read took.
void waitOutFailure(const RfReadResult& result, qint64 elapsed_ms, double timeout_s);

} // namespace RfHciLink
