/*
 * Writes the header fields little-endian at fixed offsets, fills the body with a pattern of offset
 * and body_seed, then appends the trailer bytes and the SHA-256 of header and body.
 */
#include "dfu_image_builder.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace {

void putLe(QByteArray& d, int at, quint32 v, int n) {
    for (int i = 0; i < n; ++i)
        d[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray buildDfuImage(const DfuImageLayout& s) {
    const int signed_size = int(s.hdr_size) + int(s.img_size);
    // At least 32 bytes so the header writes fit even when hdr_size plus img_size is smaller;
    // resize then cuts the buffer to that size.
    QByteArray d(qMax(signed_size, 32), '\0');
    putLe(d, 0, s.magic, 4);
    putLe(d, 4, s.load_addr, 4);
    putLe(d, 8, s.hdr_size, 2);
    putLe(d, 10, s.protect_tlv_size, 2);
    putLe(d, 12, s.img_size, 4);
    putLe(d, 16, s.flags, 4);
    putLe(d, 20, s.major, 1);
    putLe(d, 21, s.minor, 1);
    putLe(d, 22, s.revision, 2);
    putLe(d, 24, s.build_num, 4);
    putLe(d, 28, s.pad1, 4);
    for (int i = s.hdr_size; i < signed_size; ++i)
        d[i] = static_cast<char>((i * 7 + s.body_seed) & 0xFF);
    d.resize(signed_size);
    QByteArray digest = QCryptographicHash::hash(d, QCryptographicHash::Sha256);
    if (s.bad_digest)
        digest[5] = static_cast<char>(digest[5] ^ 0x01);
    // Trailer info and SHA-256 entry header, as an MCUboot image has them.
    d.append(QByteArray::fromHex("0769280010002000"));
    d.append(digest);
    for (int i = 0; i < s.extra_bytes; ++i)
        d.append(static_cast<char>(0xE0 + (i & 0x0F)));
    return d;
}

QByteArray buildDfuImageOfSize(int total_size, const DfuImageLayout& base) {
    DfuImageLayout s = base;
    s.hdr_size = 32;
    // The 40 is the 8 trailer bytes plus the 32-byte digest: total_size 100 gives img_size 28, 60
    // signed bytes and 100 in all.
    s.img_size = quint32(qMax(1, total_size - 32 - 40));
    s.extra_bytes = 0;
    return buildDfuImage(s);
}
