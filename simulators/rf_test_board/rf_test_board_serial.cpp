#include "rf_test_board/rf_test_board_serial.h"

RfTestBoardSerial::RfTestBoardSerial() {
    core.setSink([this](const RfBoardOutput& out) { write(out); });
    core.setVanishHandler([this] { pty.close(); });
}

RfTestBoardSerial::~RfTestBoardSerial() {
    pty.stopResponder();
    core.setSink(nullptr);
    core.setVanishHandler(nullptr);
}

bool RfTestBoardSerial::open(const QString& publish_name) {
    if (!pty.open(publish_name))
        return false;
    // A partial packet left by a pause on the line is dropped, so a stray
    // start byte (another board's command sent here) costs one command only.
    pty.startResponder(
        [this](QByteArray& pending) {
            for (const QByteArray& packet : RfTestBoard::takePackets(pending))
                core.handlePacket(packet);
            return QByteArray();
        },
        kResyncGapMs);
    return true;
}

void RfTestBoardSerial::close() {
    pty.close();
}

void RfTestBoardSerial::write(const RfBoardOutput& out) {
    if (!out.garbage.isEmpty())
        pty.write(out.garbage);
    if (out.pieces > 1)
        pty.writeSplit(out.reply, out.pieces, out.piece_delay_ms);
    else
        pty.write(out.reply);
}
