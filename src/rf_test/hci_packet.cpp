/*
 * Encodes HCI opcodes and command and event packets in H4 byte layout. The opcode is kept as a
 * 10-bit OCF and a 6-bit OGF and is serialized low byte first. A command packet combines its fixed
 * type, the opcode and a mutex-guarded parameter array, whose single bytes subclasses edit through
 * paramAt and setParamAt. An event packet holds an event code and parameters, and it can be
 * refilled from received bytes once their type and length check out.
 */
#include "rf_test/hci_packet.h"

HciCommandPacketOpCode::HciCommandPacketOpCode(int ogf_value, int ocf_value) {
    // The setter results are ignored, so an out-of-range half keeps its default value.
    setOgf(ogf_value);
    setOcf(ocf_value);
}

bool HciCommandPacketOpCode::setOcf(int value) {
    if (value < 0 || value > 1023)
        return false;
    ocf = value;
    return true;
}

bool HciCommandPacketOpCode::setOgf(int value) {
    if (value < 0 || value > 63)
        return false;
    ogf = value;
    return true;
}

bool HciCommandPacketOpCode::setValue(int value) {
    if (value < 0 || value > 0xFFFF)
        return false;
    // Example: 0x2034 gives OCF 0x034 and OGF 0x08.
    ocf = value & 0x3FF;
    ogf = (value >> 10) & 0x3F;
    return true;
}

QByteArray HciCommandPacketOpCode::getBytes() const {
    const int value = getValue();
    QByteArray out;
    out.append(static_cast<char>(value & 0xFF));
    // Opcode 0x2034 goes out as 34 20.
    out.append(static_cast<char>((value >> 8) & 0xFF));
    return out;
}

bool HciCommandPacketOpCode::setBytes(const QByteArray& bytes) {
    if (bytes.size() != 2)
        return false;
    return setValue(static_cast<quint8>(bytes[0]) | (static_cast<quint8>(bytes[1]) << 8));
}

HciCommandPacket::HciCommandPacket(int ogf, int ocf, const QByteArray& params) : op_code(ogf, ocf) {
    setParams(params);
}

bool HciCommandPacket::setParams(const QByteArray& params) {
    // A refused list leaves the previous parameters unchanged, which after construction means an
    // empty list.
    if (params.size() > 255)
        return false;
    std::lock_guard<std::mutex> lock(param_mutex);
    param_data = params;
    return true;
}

QByteArray HciCommandPacket::getParams() const {
    std::lock_guard<std::mutex> lock(param_mutex);
    return param_data;
}

int HciCommandPacket::getParamLen() const {
    std::lock_guard<std::mutex> lock(param_mutex);
    return param_data.size();
}

QByteArray HciCommandPacket::getCommandData() const {
    QByteArray out;
    out.append(static_cast<char>(pack_type));
    out.append(op_code.getBytes());
    // The parameters are copied once under the lock, so the length byte and the bytes that follow
    // always agree even while another thread edits them.
    const QByteArray params = getParams();
    out.append(static_cast<char>(params.size()));
    out.append(params);
    return out;
}

int HciCommandPacket::getCommandDataLen() const {
    // The four header bytes are the type, two opcode bytes and the parameter length.
    return 4 + getParamLen();
}

quint8 HciCommandPacket::paramAt(int idx) const {
    std::lock_guard<std::mutex> lock(param_mutex);
    // Out-of-range reads return 0 instead of failing, so getters on a short list report zeros.
    return idx >= 0 && idx < param_data.size() ? static_cast<quint8>(param_data[idx]) : 0;
}

void HciCommandPacket::setParamAt(int idx, quint8 value) {
    std::lock_guard<std::mutex> lock(param_mutex);
    // Out-of-range writes are dropped silently, so this can never grow the list, and its size
    // stays what the constructor or setParams gave it.
    if (idx >= 0 && idx < param_data.size())
        param_data[idx] = static_cast<char>(value);
}

HciEventPacket::HciEventPacket(int code, const QByteArray& params) {
    setEventCode(code);
    setParams(params);
}

bool HciEventPacket::setEventCode(int code) {
    if (code < 0 || code > 255)
        return false;
    event_code = code;
    return true;
}

bool HciEventPacket::setParams(const QByteArray& params) {
    if (params.size() > 255)
        return false;
    param_data = params;
    return true;
}

QByteArray HciEventPacket::getCommandData() const {
    QByteArray out;
    out.append(static_cast<char>(HCI_Event_packet));
    out.append(static_cast<char>(event_code));
    out.append(static_cast<char>(param_data.size()));
    out.append(param_data);
    return out;
}

bool HciEventPacket::setFromBytes(const QByteArray& bytes) {
    // A full event is 3 + 255 bytes long.
    if (bytes.size() < 3 || bytes.size() > 3 + 255)
        return false;
    if (static_cast<quint8>(bytes[0]) != HCI_Event_packet ||
        static_cast<quint8>(bytes[2]) != bytes.size() - 3)
        return false;
    param_data = bytes.mid(3);
    return true;
}
