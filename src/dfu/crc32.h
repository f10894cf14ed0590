#pragma once
#include <QByteArray>
#include <QtGlobal>

// CRC-32 with the reflected polynomial 0xEDB88320 (the checksum of zlib and
// IEEE 802.3). The split modes let a caller feed consecutive pieces: a head
// call, any number of middle calls and a tail call give the same value as one
// call over the whole.
class Crc32 {
public:
    enum Mode : int {
        ONCE_CALC_MODE = 0,
        SPLIT_MODE_HEAD = 1,
        SPLIT_MODE_MID = 2,
        SPLIT_MODE_TAIL = 3,
    };

    // The result is also kept in crc32_value. Empty input or an unknown mode
    // returns 0 and leaves crc32_value untouched.
    quint32 calcCrc32(const QByteArray& datas, int mode = ONCE_CALC_MODE);

    quint32 crc32_value = 0;
};
