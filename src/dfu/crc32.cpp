#include "dfu/crc32.h"

#include <array>

namespace {

std::array<quint32, 256> makeTable() {
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1U) ? (0xEDB88320U ^ (c >> 1)) : (c >> 1);
        table[i] = c;
    }
    return table;
}

} // namespace

const quint32* Crc32::table() {
    static const std::array<quint32, 256> t = makeTable();
    return t.data();
}

quint32 Crc32::calcCrc32(const QByteArray& datas, int mode) {
    if (datas.isEmpty() || mode < ONCE_CALC_MODE || mode > SPLIT_MODE_TAIL)
        return 0;
    const bool fresh = mode == ONCE_CALC_MODE || mode == SPLIT_MODE_HEAD;
    const bool final_xor = mode == ONCE_CALC_MODE || mode == SPLIT_MODE_TAIL;
    quint32 crc = fresh ? 0xFFFFFFFFU : crc32_value;
    const quint32* t = table();
    for (char ch : datas)
        crc = t[(crc ^ static_cast<quint8>(ch)) & 0xFFU] ^ (crc >> 8);
    if (final_xor)
        crc ^= 0xFFFFFFFFU;
    crc32_value = crc;
    return crc;
}
