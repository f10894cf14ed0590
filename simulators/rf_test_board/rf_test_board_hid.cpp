/*
 * Connects the RF test firmware core to a simulated HID device. Output reports with command 0x30
 * hand their HCI packet to the core, and the core's replies come back through write() as input
 * reports with the same report ID and command. Version, MAC and pair MAC queries are answered here
 * from fields guarded by identity_mutex, because setters and incoming reports can run on different
 * threads. A separate streamer thread can add unasked reports on a period. The destructor stops
 * that thread and detaches the core's sink and vanish handler.
 */
#include "rf_test_board/rf_test_board_hid.h"

RfTestBoardHid::RfTestBoardHid(quint16 vid, quint16 pid, int interface_number)
    : SimHidDevice(vid, pid, interface_number) {
    setProduct(QStringLiteral("LMQ"), QStringLiteral("LMQ472x RF test board"), QStringLiteral("RF0001"));
    // The sink is called from the core's output thread, so write() and queueInputReport run there
    // and not on the caller of handlePacket.
    core.setSink([this](const RfBoardOutput& out) { write(out); });
    // A vanish fault from the core resets the HID device through simulateReset(-1) instead of
    // closing a line.
    core.setVanishHandler([this] { simulateReset(-1); });
}

RfTestBoardHid::~RfTestBoardHid() {
    // Joins the streamer first, since its thread captures this and keeps queueing reports until it
    // is stopped.
    setUnrequestedEvery(0);
    core.setSink(nullptr);
    core.setVanishHandler(nullptr);
}

// Packs eight bytes: major, minor, patch as 16 bits low byte first, then the application version
// as 32 bits low byte first; setVersion(1, 2, 3, 4) gives 01 02 03 00 04 00 00 00.
void RfTestBoardHid::setVersion(int major, int minor, int patch, quint32 app_version) {
    QByteArray v;
    v.append(static_cast<char>(major));
    v.append(static_cast<char>(minor));
    v.append(static_cast<char>(patch & 0xFF));
    v.append(static_cast<char>((patch >> 8) & 0xFF));
    for (int i = 0; i < 4; ++i)
        v.append(static_cast<char>((app_version >> (8 * i)) & 0xFF));
    std::lock_guard<std::mutex> lock(identity_mutex);
    version = v;
}

void RfTestBoardHid::setMac(const QByteArray& mac6, const QByteArray& pair_mac6) {
    std::lock_guard<std::mutex> lock(identity_mutex);
    // left(6) keeps at most six bytes; a shorter argument stays short, and so does the reply built
    // from it.
    mac = mac6.left(6);
    pair_mac = pair_mac6.left(6);
}

void RfTestBoardHid::setIdentityNoReply(int command) {
    std::lock_guard<std::mutex> lock(identity_mutex);
    identity_no_reply = command;
}

void RfTestBoardHid::onOutputReport(const QByteArray& report) {
    if (report.size() < 2 || static_cast<quint8>(report[0]) != REPORT_ID)
        return;
    const quint8 command = static_cast<quint8>(report[1]);
    if (command == CMD_HCI) {
        const QByteArray hci = report.mid(2);
        // Needs the 0x01 indicator and a full four-byte header; bytes past the declared parameter
        // length are cut off, and if the report holds fewer, left() returns what is there.
        if (hci.size() >= 4 && static_cast<quint8>(hci[0]) == 0x01)
            core.handlePacket(hci.left(4 + static_cast<quint8>(hci[3])));
        return;
    }
    QByteArray answer;
    {
        std::lock_guard<std::mutex> lock(identity_mutex);
        // The default of -1 never equals a byte value, so by default every identity query is
        // answered.
        if (identity_no_reply == command)
            return;
        // The version reply echoes the three request bytes and then appends the eight version
        // bytes.
        if (command == 0x00 && report.size() >= 3 && report[2] == '\x01')
            answer = report.left(3) + version;
        else if (command == CMD_MAC)
            answer = report.left(2) + mac;
        else if (command == CMD_PAIR_MAC)
            answer = report.left(2) + pair_mac;
    }
    // Any other command byte leaves answer empty and gets no reply.
    if (!answer.isEmpty())
        queueInputReport(answer);
}

// pieces and piece_delay_ms are not used here; stray bytes go out as an input report of their own,
// without the report ID prefix.
void RfTestBoardHid::write(const RfBoardOutput& out) {
    if (!out.garbage.isEmpty())
        queueInputReport(out.garbage);
    QByteArray report;
    report.append(static_cast<char>(REPORT_ID));
    report.append(static_cast<char>(CMD_HCI));
    report.append(out.reply);
    queueInputReport(report);
}

// Each call joins any running streamer before deciding anything, so a period of zero or less only
// stops it.
void RfTestBoardHid::setUnrequestedEvery(int period_ms) {
    stream_stop = true;
    if (streamer.joinable())
        streamer.join();
    if (period_ms <= 0)
        return;
    stream_stop = false;
    streamer = std::thread([this, period_ms] {
        while (!stream_stop) {
            QByteArray report;
            report.append(static_cast<char>(REPORT_ID));
            report.append('\x40');
            // Post-increment, so the first report carries 0; the low 16 bits go out low byte
            // first, so 300 becomes 2C 01.
            const int n = unrequested_sent++;
            report.append(static_cast<char>(n & 0xFF));
            report.append(static_cast<char>((n >> 8) & 0xFF));
            queueInputReport(report);
            // The stop flag is checked only after the sleep, so joining can wait up to one period.
            std::this_thread::sleep_for(std::chrono::milliseconds(period_ms));
        }
    });
}
