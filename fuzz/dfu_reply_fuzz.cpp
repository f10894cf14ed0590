// Fuzz target for the DFU device's replies: arbitrary bytes as the reply to
// every command of the download protocol.
#include "dfu/dfu_usb_com.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray rpt(reinterpret_cast<const char*>(data), int(size));
    const int n = size > 0 ? data[0] : 0;
    DfuUsbCom::checkConnectReport(rpt);
    DfuUsbCom::checkGetVersionReport(rpt, DfuUsbCom::CONTROLLER_AREA);
    DfuUsbCom::checkGetVersionReport(rpt, DfuUsbCom::APP_AREA);
    DfuUsbCom::checkCheckVersionReport(rpt);
    DfuUsbCom::checkDFUStartReport(rpt);
    DfuUsbCom::checkDFUStartResult(rpt);
    DfuUsbCom::checkDFUTransferReport(rpt, n);
    DfuUsbCom::checkDFUFinishReport(rpt);
    DfuUsbCom::checkDFUFinishResult(rpt);
    DfuUsbCom::checkDFUEndReport(rpt);
    DfuUsbCom::checkSetMouseEnable(rpt, n & 1);
    DfuUsbCom::checkReportDatas(DfuUsbCom::DFU_TRAN_CMD, rpt, rpt.left(n % 8));
    return 0;
}
