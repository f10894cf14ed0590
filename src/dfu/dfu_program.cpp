/*
 * Parses and verifies firmware image files and keeps one loaded image with its header, SHA-256
 * digest, CRC-32, path and modification time. A load runs readRegularFile, then checkProgramFile
 * (through checkImage), then storeDatas. Every failure leaves the object cleared, while last_check
 * keeps the reason. checkVersion compares device version bytes with the loaded header. encodeDatas
 * and encodeSize apply the XOR scrambling that the package code also uses.
 */
#include "dfu/dfu_program.h"

#include "fun/fun.h"
#include "fun/sha256.h"

#include <QFileInfo>
#include <QtEndian>

namespace {

// These read at a byte offset without checking it; each caller checks the buffer length first.
quint16 le16(const QByteArray& d, int at) {
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(d.constData()) + at);
}
quint32 le32(const QByteArray& d, int at) {
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(d.constData()) + at);
}

} // namespace

// Major is byte 0, minor byte 1, revision 16 bits at 2 and build number 32 bits at 4. toBytes
// writes the same layout.
bool DfuProgramHeadVersion::setVersionDatas(const QByteArray& datas) {
    if (datas.size() < VERSION_SIZE)
        return false;
    iv_major = static_cast<quint8>(datas[0]);
    iv_minor = static_cast<quint8>(datas[1]);
    iv_revision = le16(datas, 2);
    iv_build_num = le32(datas, 4);
    return true;
}

// Assigning a default-constructed value returns every field to its in-class default.
void DfuProgramHeadVersion::clear() {
    *this = DfuProgramHeadVersion{};
}

QByteArray DfuProgramHeadVersion::toBytes() const {
    QByteArray out(VERSION_SIZE, '\0');
    auto* p = reinterpret_cast<uchar*>(out.data());
    p[0] = iv_major;
    p[1] = iv_minor;
    qToLittleEndian<quint16>(iv_revision, p + 2);
    qToLittleEndian<quint32>(iv_build_num, p + 4);
    return out;
}

// Rejects a short buffer, a wrong magic, a header size below IMAGE_HEAD_SIZE or a zero image size.
// Fields read before a rejection stay set, so checkImage parses into a local head and copies it
// out only on success.
bool DfuProgramHead::setHeadDatas(const QByteArray& datas) {
    if (datas.size() < IMAGE_HEAD_SIZE)
        return false;
    ih_magic = le32(datas, 0);
    if (ih_magic != IMAGE_MAGIC)
        return false;
    ih_load_addr = le32(datas, 4);
    ih_hdr_size = le16(datas, 8);
    if (ih_hdr_size < IMAGE_HEAD_SIZE)
        return false;
    ih_protect_tlv_size = le16(datas, 10);
    ih_img_size = le32(datas, 12);
    if (ih_img_size == 0)
        return false;
    ih_flags = le32(datas, 16);
    ih_ver.setVersionDatas(datas.mid(20, DfuProgramHeadVersion::VERSION_SIZE));
    _pad1 = le32(datas, 28);
    return true;
}

void DfuProgramHead::clear() {
    *this = DfuProgramHead{};
}

bool DfuProgram::loadProgramFile(const QString& path) {
    // Clearing first means a failed load never leaves the previous image in place.
    clear();
    // A named pipe or a device would block a plain open, a huge file would
    // be read whole: only a regular file up to the image limit is taken.
    const FileReadResult file = Fun::readRegularFile(path, kFirmwareImageFileLimit);
    if (!file.ok) {
        // last_check is reset by hand here because checkImage, which normally fills it, never runs
        // for an unreadable file.
        last_check = CheckResult{};
        last_check.fail = CheckFail::Unreadable;
        return false;
    }
    const QByteArray& datas = file.data;
    if (!checkProgramFile(datas)) {
        clear();
        return false;
    }
    storeDatas(datas);
    file_path = path;
    // checkFileChanged compares against the timestamp taken here.
    file_mtime = QFileInfo(path).lastModified();
    return true;
}

bool DfuProgram::reloadProgramFile() {
    const QString path = file_path;
    return loadProgramFile(path);
}

// Checks run in order: length, magic, header fields with room for the digest, then the SHA-256
// digest. The digest covers header_size + image_size bytes from the start. For example, with 0x20
// and 0x1000 it covers the first 0x1020 bytes and is compared with DIGEST_SIZE bytes stored at
// 0x1020 + DIGEST_OFFSET. The magic and size fields of the result are filled as far as the checks
// got. out is written only on success.
DfuProgram::CheckResult DfuProgram::checkImage(const QByteArray& datas, DfuProgramHead* out) {
    CheckResult r;
    r.file_size = datas.size();
    if (datas.size() < DfuProgramHead::IMAGE_HEAD_SIZE) {
        r.fail = CheckFail::TooShort;
        return r;
    }
    r.magic = le32(datas, 0);
    r.header_size = le16(datas, 8);
    r.image_size = le32(datas, 12);
    DfuProgramHead head;
    if (r.magic != DfuProgramHead::IMAGE_MAGIC) {
        r.fail = CheckFail::Magic;
        return r;
    }
    const qint64 signed_size = r.header_size + r.image_size;
    if (!head.setHeadDatas(datas) || r.file_size < signed_size + DIGEST_OFFSET + DIGEST_SIZE) {
        r.fail = CheckFail::Sizes;
        return r;
    }
    const QByteArray digest = Sha256::hash(datas.constData(), signed_size);
    if (digest != datas.mid(int(signed_size) + DIGEST_OFFSET, DIGEST_SIZE)) {
        r.fail = CheckFail::Digest;
        return r;
    }
    if (out)
        *out = head;
    r.digest_hex = QString::fromLatin1(digest.toHex());
    return r;
}

// last_check is replaced on every call; dfu_head and pg_hash_str change only on success.
bool DfuProgram::checkProgramFile(const QByteArray& datas) {
    DfuProgramHead head;
    last_check = checkImage(datas, &head);
    if (last_check.fail != CheckFail::None)
        return false;
    dfu_head = head;
    pg_hash_str = last_check.digest_hex;
    return true;
}

// Runs the same checks on a memory buffer. file_path stays empty, so checkFileChanged returns -1
// for such an image.
bool DfuProgram::setAndCheckProgramDatas(const QByteArray& datas) {
    clear();
    if (!checkProgramFile(datas)) {
        clear();
        return false;
    }
    storeDatas(datas);
    return true;
}

void DfuProgram::storeDatas(const QByteArray& datas) {
    file_datas = datas;
    file_datas_size = datas.size();
    // The CRC is taken once here, over the same bytes that are stored.
    file_datas_crc32 = crc32.calcCrc32(datas, Crc32::ONCE_CALC_MODE);
}

void DfuProgram::clear() {
    file_path.clear();
    file_datas.clear();
    file_datas_size = 0;
    file_datas_crc32 = 0;
    dfu_head.clear();
    pg_hash_str.clear();
    file_mtime = QDateTime();
}

// Returns -1 with no path or a missing file, -2 when the time cannot be read, 1 when modified
// since loading and 0 otherwise. Any differing timestamp counts, including an earlier one.
int DfuProgram::checkFileChanged() const {
    QFileInfo info(file_path);
    if (file_path.isEmpty() || !info.exists())
        return -1;
    const QDateTime now = info.lastModified();
    if (!now.isValid())
        return -2;
    return now != file_mtime ? 1 : 0;
}

// All four version fields must match. A buffer shorter than VERSION_SIZE never matches.
bool DfuProgram::checkVersion(const QByteArray& version) const {
    DfuProgramHeadVersion v;
    if (!v.setVersionDatas(version))
        return false;
    const DfuProgramHeadVersion& mine = dfu_head.ih_ver;
    return v.iv_major == mine.iv_major && v.iv_minor == mine.iv_minor && v.iv_revision == mine.iv_revision &&
           v.iv_build_num == mine.iv_build_num;
}

// XOR with ENCODE_BYTE_KEY is its own inverse, so the same call scrambles and unscrambles;
// setAndCheckEncodeDatas relies on that.
QByteArray DfuProgram::encodeDatas(const QByteArray& datas) {
    QByteArray out = datas;
    for (char& ch : out)
        ch = static_cast<char>(static_cast<quint8>(ch) ^ ENCODE_BYTE_KEY);
    return out;
}

QByteArray DfuProgram::getEncodeDatas() const {
    return isExist() ? encodeDatas(file_datas) : QByteArray();
}

bool DfuProgram::setAndCheckEncodeDatas(const QByteArray& encode_datas) {
    // An empty input is refused without touching the loaded image. Any other input clears it
    // first, whether or not the new data passes.
    if (encode_datas.isEmpty())
        return false;
    return setAndCheckProgramDatas(encodeDatas(encode_datas));
}

QByteArray DfuProgram::encodeSize(qint64 size) {
    // Only the low 32 bits of size are kept. parsePackage undoes this by XORing the read value
    // with ENCODE_SIZE_KEY again.
    const quint32 v = static_cast<quint32>(size) ^ ENCODE_SIZE_KEY;
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(v, reinterpret_cast<uchar*>(out.data()));
    return out;
}
