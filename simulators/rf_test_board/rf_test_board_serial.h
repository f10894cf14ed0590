#pragma once
#include "rf_test_board/rf_test_board.h"
#include "serial_common/pty_device.h"

// The RF test board on a serial line: H4 packets over a pseudo-terminal that
// the tool opens as its serial port.
class RfTestBoardSerial {
public:
    // A pause after which an incomplete packet is dropped.
    static constexpr int kResyncGapMs = 100;

    RfTestBoardSerial();
    ~RfTestBoardSerial();

    // Opens the line; with a name, publishes it as a virtual serial port.
    bool open(const QString& publish_name = QString());
    // The board disappears: the line closes as an unplugged adapter does.
    void close();
    bool isOpen() const { return pty.isOpen(); }
    QString portName() const { return pty.portName(); }
    QString slavePath() const { return pty.slavePath(); }
    QString publishedPath() const { return pty.publishedPath(); }

    RfTestBoard& board() { return core; }

private:
    void write(const RfBoardOutput& out);

    PtyDevice pty;
    RfTestBoard core; // after pty: its thread writes to pty until it is gone
};
