#pragma once
#include "hid_common/sim_hid_device.h"
#include "rf_test_board/rf_test_board.h"

#include <atomic>
#include <thread>

// The RF test board behind USB HID: output reports 0A 30 carry HCI command
// packets, and each reply comes back as one input report 0A 30 + HCI event.
// The same report ID answers the identity queries: 0A 00 01 (version),
// 0A 35 (MAC) and 0A 36 (pair MAC). A reply split over several writes has no
// meaning on this link and is not simulated here.
class RfTestBoardHid : public SimHidDevice {
public:
    static constexpr quint8 REPORT_ID = 0x0A;
    static constexpr quint8 CMD_HCI = 0x30;
    static constexpr quint8 CMD_MAC = 0x35;
    static constexpr quint8 CMD_PAIR_MAC = 0x36;

    explicit RfTestBoardHid(quint16 vid = 0x046D, quint16 pid = 0xC077, int interface_number = 2);
    ~RfTestBoardHid() override;

    // Version: major, minor, patch (16 bits), application version (32 bits).
    void setVersion(int major, int minor, int patch, quint32 app_version);
    void setMac(const QByteArray& mac6, const QByteArray& pair_mac6);
    // The identity query with this command byte (0x00, 0x35, 0x36) gets no
    // answer; -1 answers all.
    void setIdentityNoReply(int command);

    // Sends an input report of its own (0A 40 and a running number) every
    // period_ms, as a board that reports status unasked; 0 stops it.
    void setUnrequestedEvery(int period_ms);
    int unrequestedSent() const { return unrequested_sent; }

    RfTestBoard& board() { return core; }

protected:
    void onOutputReport(const QByteArray& report) override;

private:
    void write(const RfBoardOutput& out);

    std::mutex identity_mutex;
    QByteArray version = QByteArray::fromHex("0102030004000000");
    QByteArray mac = QByteArray::fromHex("112233445566");
    QByteArray pair_mac = QByteArray::fromHex("AABBCCDDEEFF");
    int identity_no_reply = -1;
    std::thread streamer;
    std::atomic<bool> stream_stop{false};
    std::atomic<int> unrequested_sent{0};
    RfTestBoard core;
};
