#pragma once
#include <QByteArray>
#include <QtGlobal>

// Builds firmware images in the MCUboot layout for tests, benchmarks and the
// simulated device: 32-byte header (plus header padding), body, 8 trailer
// bytes, SHA-256 of header and body, then optional extra bytes.
struct DfuImageLayout {
    quint32 magic = 0x96F3B83DU;
    quint32 load_addr = 0x00010000U;
    quint16 hdr_size = 32;
    quint16 protect_tlv_size = 0;
    quint32 img_size = 1000;
    quint32 flags = 0;
    quint8 major = 1;
    quint8 minor = 2;
    quint16 revision = 0x0304;
    quint32 build_num = 0x05060708U;
    quint32 pad1 = 0;
    int extra_bytes = 0;     // appended after the digest
    bool bad_digest = false; // flip one digest byte
    quint8 body_seed = 0x11;
};

QByteArray buildDfuImage(const DfuImageLayout& layout);
// An image whose whole file is exactly total_size bytes long (header 32,
// trailer 40, the rest body). total_size must be at least 73.
QByteArray buildDfuImageOfSize(int total_size, const DfuImageLayout& base = {});
