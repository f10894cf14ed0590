/*
 * Builds the byte frames sent to the device and checks its replies, all as static functions over
 * QByteArray with no shared state. Every command starts with the two-byte head from getCmdHead,
 * and getCmdDatas appends the parameters; the builders that take sizes return an empty array when
 * their arguments do not fit. Every check function goes through checkReportDatas, which accepts a
 * reply whose start equals that head plus any expected bytes, then reads fixed offsets from it.
 * Multi-byte values are little-endian in both directions.
 */
#include "dfu/dfu_usb_com.h"

#include <QtEndian>

namespace {

// Writes v least significant byte first: 0x12345678 appends 78 56 34 12.
void appendLe32(QByteArray& out, quint32 v) {
    uchar b[4];
    qToLittleEndian<quint32>(v, b);
    out.append(reinterpret_cast<const char*>(b), 4);
}

// Keeps only the low 8 bits, so 0x1FF gives a single 0xFF byte and an int argument never widens
// the frame.
QByteArray oneByte(int v) {
    return QByteArray(1, static_cast<char>(v & 0xFF));
}

quint8 at(const QByteArray& d, int i) {
    return static_cast<quint8>(d[i]);
}

} // namespace

QByteArray DfuUsbCom::getCmdHead(quint8 cmd) {
    QByteArray head;
    head.append(static_cast<char>(REPORT_ID));
    head.append(static_cast<char>(cmd));
    return head;
}

QByteArray DfuUsbCom::getCmdDatas(quint8 cmd, const QByteArray& datas) {
    return getCmdHead(cmd) + datas;
}

bool DfuUsbCom::checkCmd(quint8 cmd, const QByteArray& head) {
    return head.size() >= CMD_HEAD_LEN && head.startsWith(getCmdHead(cmd));
}

// Prefix match only: bytes after the head and ck_datas are allowed, and an empty ck_datas checks
// the two head bytes alone.
bool DfuUsbCom::checkReportDatas(quint8 cmd, const QByteArray& rpt_datas, const QByteArray& ck_datas) {
    return rpt_datas.size() >= CMD_HEAD_LEN + ck_datas.size() &&
           rpt_datas.startsWith(getCmdDatas(cmd, ck_datas));
}

QByteArray DfuUsbCom::getConnectCmd() {
    return getCmdHead(CONNECT_CMD);
}

QByteArray DfuUsbCom::getGetVersionCmd(int area) {
    return getCmdDatas(GET_VERSION_CMD, oneByte(area));
}

// Parameters are 4 address bytes, 8 version bytes, 4 size bytes and 4 CRC bytes, 20 in all, so the
// frame is 22 bytes; the range checks keep both casts to quint32 exact.
QByteArray DfuUsbCom::getCheckVersionCmd(qint64 addr, const QByteArray& version, qint64 size, quint32 crc32) {
    if (version.size() < 8 || addr < 0 || addr > 0xFFFFFFFFLL || size <= 0 || size > 0xFFFFFFFFLL)
        return {};
    QByteArray params;
    appendLe32(params, static_cast<quint32>(addr));
    params.append(version.left(8));
    appendLe32(params, static_cast<quint32>(size));
    appendLe32(params, crc32);
    return getCmdDatas(CHECK_VERSION_CMD, params);
}

QByteArray DfuUsbCom::getDFUStartCmd() {
    return getCmdHead(DFU_START_CMD);
}

// 62 data bytes plus the 2-byte head make at most 64 bytes per frame.
QByteArray DfuUsbCom::getDFUTransferCmd(const QByteArray& datas) {
    if (datas.size() > DATAS_MAX_LEN)
        return {};
    return getCmdDatas(DFU_TRAN_CMD, datas);
}

QByteArray DfuUsbCom::getDFUFinishCmd() {
    return getCmdHead(DFU_FINISH_CMD);
}

QByteArray DfuUsbCom::getDFUEndCmd(int rebooot) {
    return getCmdDatas(DFU_END_CMD, oneByte(rebooot));
}

QByteArray DfuUsbCom::getSetMouseEnableCmd(int enable) {
    return getCmdDatas(MOUSE_ENABLE_CMD, oneByte(enable));
}

bool DfuUsbCom::checkConnectReport(const QByteArray& rpt) {
    return checkReportDatas(CONNECT_CMD, rpt);
}

std::pair<bool, QByteArray> DfuUsbCom::checkGetVersionReport(const QByteArray& rpt, int area) {
    // Bytes 0 to 2 are the head and the echoed area, and the version follows at 3 to 10, hence at
    // least 11 bytes.
    if (!checkReportDatas(GET_VERSION_CMD, rpt, oneByte(area)) || rpt.size() < 11)
        return {false, QByteArray()};
    return {true, rpt.mid(3, 8)};
}

std::pair<bool, int> DfuUsbCom::checkCheckVersionReport(const QByteArray& rpt) {
    // Byte 2 must be RET_SUCCESS; the byte after it is what is returned.
    if (!checkReportDatas(CHECK_VERSION_CMD, rpt, oneByte(RET_SUCCESS)) || rpt.size() < 4)
        return {false, 0};
    return {true, at(rpt, 3)};
}

bool DfuUsbCom::checkDFUStartReport(const QByteArray& rpt) {
    return checkReportDatas(DFU_START_CMD, rpt);
}

// Unlike checkDFUStartReport, this also requires the success byte right after the head.
bool DfuUsbCom::checkDFUStartResult(const QByteArray& rpt) {
    return checkReportDatas(DFU_START_CMD, rpt, oneByte(RET_SUCCESS));
}

bool DfuUsbCom::checkDFUTransferReport(const QByteArray& rpt, int num) {
    if (!checkReportDatas(DFU_TRAN_CMD, rpt))
        return false;
    // A reply holding only the head and at most one more byte is accepted without comparing a
    // number.
    if (rpt.size() < 4)
        return true;
    // The echoed number is little-endian in bytes 2 and 3: num 258 matches bytes 02 01.
    return (at(rpt, 2) | (at(rpt, 3) << 8)) == num;
}

bool DfuUsbCom::checkDFUFinishReport(const QByteArray& rpt) {
    return checkReportDatas(DFU_FINISH_CMD, rpt);
}

std::pair<bool, quint32> DfuUsbCom::checkDFUFinishResult(const QByteArray& rpt) {
    // No expected bytes are passed, so a reply with a failure code at byte 2 still yields its CRC,
    // read little-endian from bytes 3 to 6; only the first element tells success.
    if (!checkReportDatas(DFU_FINISH_CMD, rpt) || rpt.size() < 7)
        return {false, 0};
    const quint32 crc = qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(rpt.constData()) + 3);
    return {at(rpt, 2) == RET_SUCCESS, crc};
}

bool DfuUsbCom::checkDFUEndReport(const QByteArray& rpt) {
    return checkReportDatas(DFU_END_CMD, rpt);
}

bool DfuUsbCom::checkSetMouseEnable(const QByteArray& rpt, int enable) {
    return checkReportDatas(MOUSE_ENABLE_CMD, rpt, oneByte(enable));
}
