#include "dfu/crc32.h"

#include <zlib.h>

quint32 Crc32::calcCrc32(const QByteArray& datas, int mode) {
    if (datas.isEmpty() || mode < ONCE_CALC_MODE || mode > SPLIT_MODE_TAIL)
        return 0;
    const bool fresh = mode == ONCE_CALC_MODE || mode == SPLIT_MODE_HEAD;
    const bool final_xor = mode == ONCE_CALC_MODE || mode == SPLIT_MODE_TAIL;
    // zlib's slice-by-n CRC gives the same values several times faster than
    // a byte table; it takes and returns the finished (inverted) value.
    const uLong before = fresh ? 0 : (crc32_value ^ 0xFFFFFFFFU);
    const uLong after =
        ::crc32(before, reinterpret_cast<const Bytef*>(datas.constData()), uInt(datas.size()));
    quint32 crc = quint32(after) ^ 0xFFFFFFFFU;
    if (final_xor)
        crc ^= 0xFFFFFFFFU;
    crc32_value = crc;
    return crc;
}
