#pragma once
#include <QByteArray>

#include <mutex>

// Packet type indicator, the first byte of every packet on the H4 link.
enum HciPackType : int {
    HCI_Command_packet = 0x01,
    HCI_ACL_Data_packet = 0x02,
    HCI_Event_packet = 0x04,
    HCI_ISO_Data_Packet = 0x05,
};

// Opcode group field.
enum HciOpCodeOgf : int {
    BT_OGF_LINK_CTRL = 0x01,
    BT_OGF_BASEBAND = 0x03,
    BT_OGF_INFO = 0x04,
    BT_OGF_STATUS = 0x05,
    BT_OGF_LE = 0x08,
    BT_OGF_VS = 0x3F,
};

// Opcode command field of the standard commands this tool knows.
enum HciOpCodeOcf : int {
    HCI_Reset = 0x003,
    HCI_LE_RX_V1 = 0x01D,
    HCI_LE_TX_V1 = 0x01E,
    HCI_LE_END = 0x01F,
    HCI_LE_RX_V2 = 0x033,
    HCI_LE_TX_V2 = 0x034,
    HCI_LE_RX_V3 = 0x04F,
    HCI_LE_TX_V3 = 0x050,
};

// The two halves of an HCI opcode: OCF (10 bits) and OGF (6 bits).
class HciCommandPacketOpCode {
public:
    HciCommandPacketOpCode() = default;
    HciCommandPacketOpCode(int ogf, int ocf);

    // Out-of-range halves are ignored (false, nothing changes).
    bool setOcf(int value);
    bool setOgf(int value);
    int getOcf() const { return ocf; }
    int getOgf() const { return ogf; }

    // OGF * 1024 + OCF.
    int getValue() const { return ogf * 1024 + ocf; }
    // OCF from the low 10 bits, OGF from the high 6 bits.
    bool setValue(int value);
    // Two bytes, low byte first (wire order).
    QByteArray getBytes() const;
    bool setBytes(const QByteArray& bytes);

private:
    int ocf = HCI_Reset;
    int ogf = BT_OGF_BASEBAND;
};

// An HCI command packet: type, opcode, parameter length, parameters. The
// parameters are guarded because the panel sets them on the GUI thread while
// a runner may be building a packet on its worker thread.
class HciCommandPacket {
public:
    HciCommandPacket() = default;
    HciCommandPacket(int ogf, int ocf, const QByteArray& params = QByteArray());
    virtual ~HciCommandPacket() = default;
    HciCommandPacket(const HciCommandPacket&) = delete;
    HciCommandPacket& operator=(const HciCommandPacket&) = delete;

    int getPackType() const { return pack_type; }
    const HciCommandPacketOpCode& getOpCode() const { return op_code; }
    // 0 to 255 bytes; longer lists are refused.
    bool setParams(const QByteArray& params);
    QByteArray getParams() const;
    int getParamLen() const;

    // type, opcode low, opcode high, parameter length, parameters.
    QByteArray getCommandData() const;
    int getCommandDataLen() const;

protected:
    quint8 paramAt(int idx) const;
    void setParamAt(int idx, quint8 value);

    int pack_type = HCI_Command_packet;
    HciCommandPacketOpCode op_code;

private:
    mutable std::mutex param_mutex;
    QByteArray param_data;
};

// An HCI event packet: 0x04, event code, parameter length, parameters.
class HciEventPacket {
public:
    HciEventPacket() = default;
    HciEventPacket(int event_code, const QByteArray& params);

    int getPackType() const { return HCI_Event_packet; }
    int getEventCode() const { return event_code; }
    bool setEventCode(int code);
    bool setParams(const QByteArray& params);
    const QByteArray& getParams() const { return param_data; }

    QByteArray getCommandData() const;
    // Number of bytes of the whole packet, i.e. of a reply to read.
    int getCommandDataLen() const { return 3 + param_data.size(); }

    // Takes the parameters of a received event: 3 to 258 bytes (up to 255
    // parameters), first 0x04, third byte = length - 3. The event code byte
    // is not taken.
    bool setFromBytes(const QByteArray& bytes);

private:
    int event_code = 0;
    QByteArray param_data;
};
