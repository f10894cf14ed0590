#pragma once
#include "dfu/crc32.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Version record of an image: bytes 20..27 of the header, and the same eight
// bytes that the device reports for its running firmware.
struct DfuProgramHeadVersion {
    quint8 iv_major = 0;
    quint8 iv_minor = 0;
    quint16 iv_revision = 0;
    quint32 iv_build_num = 0;

    static constexpr int VERSION_SIZE = 8;

    // False (fields untouched) when fewer than 8 bytes are given.
    bool setVersionDatas(const QByteArray& datas);
    void clear();
    // The 8 bytes as they travel on the wire (little-endian fields).
    QByteArray toBytes() const;
};

// The 32-byte image header (MCUboot layout, little-endian).
struct DfuProgramHead {
    static constexpr quint32 IMAGE_MAGIC = 0x96F3B83DU;
    static constexpr int IMAGE_HEAD_SIZE = 32;

    quint32 ih_magic = 0;
    quint32 ih_load_addr = 0;
    quint16 ih_hdr_size = 0;
    quint16 ih_protect_tlv_size = 0;
    quint32 ih_img_size = 0;
    quint32 ih_flags = 0;
    DfuProgramHeadVersion ih_ver;
    quint32 _pad1 = 0;

    // Checks in order: length, magic, header size >= 32, image size != 0, and
    // stops at the first failure, so later fields keep their old values.
    bool setHeadDatas(const QByteArray& datas);
    void clear();
};

// One loaded firmware image, verified by its stored SHA-256 digest.
//
// Scrambling for the standalone download package: every byte is XOR-ed with
// ENCODE_BYTE_KEY and each size field with ENCODE_SIZE_KEY. These are not
// secrets; they only keep the package from looking like a plain image. The
// standalone downloader uses the same two values and must be changed together
// with them.
class DfuProgram {
public:
    static constexpr quint8 ENCODE_BYTE_KEY = 0xA5;
    static constexpr quint32 ENCODE_SIZE_KEY = 0x4C4D5134U; // "4QML" little-endian
    static constexpr int DIGEST_OFFSET = 8;                 // after the signed region
    static constexpr int DIGEST_SIZE = 32;

    QString file_path;
    QByteArray file_datas;
    qint64 file_datas_size = 0;
    quint32 file_datas_crc32 = 0;
    DfuProgramHead dfu_head;
    QString pg_hash_str;
    QDateTime file_mtime;
    Crc32 crc32;

    // Which check the last load refused, with the figures it judged.
    enum class CheckFail { None, Unreadable, TooShort, Magic, Sizes, Digest };
    struct CheckResult {
        CheckFail fail = CheckFail::None;
        quint32 magic = 0;
        qint64 header_size = 0;
        qint64 image_size = 0;
        qint64 file_size = 0;
        QString digest_hex; // of the signed region, when the checks passed
    };
    static CheckResult checkImage(const QByteArray& datas, DfuProgramHead* head = nullptr);
    const CheckResult& lastCheck() const { return last_check; }

    bool loadProgramFile(const QString& path);
    bool reloadProgramFile();
    bool checkProgramFile(const QByteArray& datas);
    bool setAndCheckProgramDatas(const QByteArray& datas);
    void clear();
    bool isExist() const { return file_datas_size > 0; }
    // 1 changed, 0 unchanged, -1 file gone, -2 time not readable.
    int checkFileChanged() const;
    bool checkVersion(const QByteArray& version) const;

    static QByteArray encodeDatas(const QByteArray& datas);
    QByteArray getEncodeDatas() const;
    bool setAndCheckEncodeDatas(const QByteArray& encode_datas);
    static QByteArray encodeSize(qint64 size);

private:
    void storeDatas(const QByteArray& datas);
    CheckResult last_check;
};
