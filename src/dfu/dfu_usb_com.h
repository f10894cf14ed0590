#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <utility>

// Commands and reply checks of the firmware-download protocol over USB HID
// reports. Frame: report ID 0x0A, command code, up to 62 parameter bytes; no
// length and no checksum. Replies repeat the report ID and command code. No
// state and no I/O: the download flow sends what is built here and hands the
// replies back.
class DfuUsbCom {
public:
    static constexpr quint8 REPORT_ID = 0x0A;
    static constexpr int CMD_INDEX = 1;
    static constexpr int CMD_HEAD_LEN = 2;
    static constexpr int DATAS_INDEX = 2;
    static constexpr int DATAS_MAX_LEN = 62;

    static constexpr quint8 CONNECT_CMD = 0x55;
    static constexpr quint8 GET_VERSION_CMD = 0x00;
    static constexpr quint8 CHECK_VERSION_CMD = 0x01;
    static constexpr quint8 DFU_START_CMD = 0x02;
    static constexpr quint8 DFU_FINISH_CMD = 0x03;
    static constexpr quint8 DFU_END_CMD = 0x04;
    static constexpr quint8 DFU_TRAN_CMD = 0x10;
    static constexpr quint8 MOUSE_ENABLE_CMD = 0x20;

    static constexpr quint8 RET_SUCCESS = 0;
    static constexpr quint8 CONTROLLER_AREA = 0;
    static constexpr quint8 APP_AREA = 1;

    static QByteArray getCmdHead(quint8 cmd);
    static QByteArray getCmdDatas(quint8 cmd, const QByteArray& datas);
    static bool checkCmd(quint8 cmd, const QByteArray& head);
    static bool checkReportDatas(quint8 cmd, const QByteArray& rpt_datas, const QByteArray& ck_datas = {});

    static QByteArray getConnectCmd();
    static QByteArray getGetVersionCmd(int area);
    // Empty unless version holds at least 8 bytes (only the first 8 are used),
    // addr is not negative and size is positive.
    static QByteArray getCheckVersionCmd(qint64 addr, const QByteArray& version, qint64 size, quint32 crc32);
    static QByteArray getDFUStartCmd();
    // Empty for more than 62 data bytes.
    static QByteArray getDFUTransferCmd(const QByteArray& datas);
    static QByteArray getDFUFinishCmd();
    static QByteArray getDFUEndCmd(int rebooot = 0);
    static QByteArray getSetMouseEnableCmd(int enable);

    static bool checkConnectReport(const QByteArray& rpt);
    // (ok, the 8 version bytes); (false, empty) otherwise.
    static std::pair<bool, QByteArray> checkGetVersionReport(const QByteArray& rpt, int area);
    // (ok, area byte); (false, 0) otherwise.
    static std::pair<bool, int> checkCheckVersionReport(const QByteArray& rpt);
    static bool checkDFUStartReport(const QByteArray& rpt);
    static bool checkDFUStartResult(const QByteArray& rpt);
    static bool checkDFUTransferReport(const QByteArray& rpt, int num);
    static bool checkDFUFinishReport(const QByteArray& rpt);
    // (result byte is 0, device CRC-32); (false, 0) for a wrong prefix or fewer
    // than 7 bytes.
    static std::pair<bool, quint32> checkDFUFinishResult(const QByteArray& rpt);
    static bool checkDFUEndReport(const QByteArray& rpt);
    static bool checkSetMouseEnable(const QByteArray& rpt, int enable);
};
