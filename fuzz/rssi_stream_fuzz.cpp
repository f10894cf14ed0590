// Fuzz target for the RSSI viewer byte stream: arbitrary bytes cut into
// frames the way the collection tab reads them (head 5A 02, the range's
// length), checked, decoded and taken into the chart's bars.
#include "rf_signal_collection/rf_signal_collection_contrl.h"
#include "rf_signal_collection/rssi_bar_data.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 3), int(size - 3));
    RfSignalCollectionContrl proto;
    proto.setStartChannel(data[0] % 40);
    proto.setEndChannel(data[1] % 40);
    const int bottom = -110 + data[2] % 60;
    const int top = bottom + 10 + data[2] % 90;
    RfSignalCollectionContrl::checkStartReport(bytes.left(5));
    RfSignalCollectionContrl::checkStopReport(bytes.left(5));
    RfSignalCollectionContrl::decodePack(bytes);
    const QByteArray head = proto.getColloctionHeadVal();
    const int len = proto.getCollectionPackLen();
    RssiBarData bars;
    for (int at = bytes.indexOf(head); at >= 0; at = bytes.indexOf(head, at + 1)) {
        const RfCollectionValues vals = proto.checkAndGetCollectionVal(bytes.mid(at, len));
        if (vals.ok)
            bars.addScan(vals.values, proto.startChannel(), vals.values.size(), 30, bottom, top);
        for (int v : vals.values)
            RssiBarData::checkAndGetRssiData(v, bottom, top);
    }
    bars.snapshot();
    return 0;
}
