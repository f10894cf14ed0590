#include "dfu/dfu_package.h"

#include "dfu/dfu_program.h"
#include "fun/fun.h"
#include "fun/safe_write.h"

#include <QFileInfo>
#include <QTextCodec>
#include <QtEndian>

#include <cstring>

namespace {

struct TrailRange {
    quint8 lead_first, lead_last, trail_first, trail_last;
};

// The cells GB2312 assigns (rows 0xA1..0xA9 symbols, 0xB0..0xF7 hanzi).
// GBK, which Qt's codec implements under the same name, fills further cells
// of these rows and whole rows around them.
constexpr TrailRange kGb2312Cells[] = {
    {0xA1, 0xA1, 0xA1, 0xFE}, {0xA2, 0xA2, 0xB1, 0xE2}, {0xA2, 0xA2, 0xE5, 0xEE}, {0xA2, 0xA2, 0xF1, 0xFC},
    {0xA3, 0xA3, 0xA1, 0xFE}, {0xA4, 0xA4, 0xA1, 0xF3}, {0xA5, 0xA5, 0xA1, 0xF6}, {0xA6, 0xA6, 0xA1, 0xB8},
    {0xA6, 0xA6, 0xC1, 0xD8}, {0xA7, 0xA7, 0xA1, 0xC1}, {0xA7, 0xA7, 0xD1, 0xF1}, {0xA8, 0xA8, 0xA1, 0xBA},
    {0xA8, 0xA8, 0xC5, 0xE9}, {0xA9, 0xA9, 0xA4, 0xEF}, {0xB0, 0xD6, 0xA1, 0xFE}, {0xD7, 0xD7, 0xA1, 0xF9},
    {0xD8, 0xF7, 0xA1, 0xFE},
};

bool isGb2312Pair(quint8 lead, quint8 trail) {
    for (const TrailRange& r : kGb2312Cells) {
        if (lead >= r.lead_first && lead <= r.lead_last && trail >= r.trail_first && trail <= r.trail_last)
            return true;
    }
    return false;
}

QTextCodec* gbCodec() {
    static QTextCodec* codec = QTextCodec::codecForName("GB2312");
    return codec;
}

QByteArray le32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

quint32 readLe32(const QByteArray& d, qint64 at) {
    return qFromLittleEndian<quint32>(d.constData() + at);
}

bool fail(QString* why, const QString& text) {
    if (why)
        *why = text;
    return false;
}

// size bytes of d from at, unscrambled without an intermediate copy.
QByteArray unscrambled(const QByteArray& d, qint64 at, qint64 size) {
    QByteArray out(int(size), Qt::Uninitialized);
    DfuPackage::scrambleSum(d.constData() + at, size, out.data());
    return out;
}

} // namespace

namespace DfuPackage {

QByteArray gb2312Char(uint cp) {
    if (cp < 0x80)
        return QByteArray(1, char(cp));
    if (!gbCodec() || cp > 0xFFFF) // GB2312 has nothing outside the BMP
        return QByteArray();
    const QChar ch{ushort(cp)};
    const QByteArray bytes = gbCodec()->fromUnicode(&ch, 1);
    if (bytes.size() == 2 && isGb2312Pair(quint8(bytes[0]), quint8(bytes[1])))
        return bytes;
    return QByteArray();
}

bool encodeTitle(const QString& title, QByteArray* field) {
    QByteArray out;
    const QVector<uint> points = title.toUcs4();
    for (uint cp : points) {
        const QByteArray bytes = gb2312Char(cp);
        if (bytes.isEmpty() || cp == 0)
            return false;
        if (out.size() + bytes.size() > TITLE_SIZE)
            break; // a character never straddles the end of the field
        out.append(bytes);
    }
    out.append(QByteArray(TITLE_SIZE - out.size(), '\0'));
    *field = out;
    return true;
}

QString decodeTitle(const QByteArray& field) {
    const QByteArray text = field.left(field.indexOf('\0') < 0 ? field.size() : field.indexOf('\0'));
    return gbCodec() ? gbCodec()->toUnicode(text) : QString::fromLatin1(text);
}

QByteArray getCfgEncodeBytes(const DfuPackageSettings& s) {
    QByteArray out = le32(s.usb_vid) + le32(s.usb_pid);
    out.append(char(s.language == 1 ? 1 : 0));
    char b[2];
    qToLittleEndian<quint16>(quint16(s.device_buff_size), b);
    out.append(b, 2);
    qToLittleEndian<quint16>(quint16(s.trans_wait), b);
    out.append(b, 2);
    out.append(s.usb_filter.toUtf8());
    return out;
}

bool parseCfgBytes(const QByteArray& block, DfuPackageSettings* s) {
    if (block.size() < SETTINGS_MIN_SIZE)
        return false;
    const std::optional<QString> filter = Fun::decodeUtf8(block.mid(SETTINGS_MIN_SIZE));
    if (!filter)
        return false;
    s->usb_vid = readLe32(block, 0);
    s->usb_pid = readLe32(block, 4);
    s->language = quint8(block[8]) == 1 ? 1 : 0;
    s->device_buff_size = qFromLittleEndian<quint16>(block.constData() + 9);
    s->trans_wait = qFromLittleEndian<quint16>(block.constData() + 11);
    s->usb_filter = *filter;
    return true;
}

quint32 byteSum(const char* datas, qint64 size, quint32 sum) {
    const auto* p = reinterpret_cast<const uchar*>(datas);
    // Wide partial sums let the compiler vectorise (see core_sources.cmake);
    // each lane stays far below overflow for blocks of this length.
    constexpr qint64 kBlock = 1 << 16;
    for (qint64 at = 0; at < size; at += kBlock) {
        const qint64 end = qMin(size, at + kBlock);
        quint32 lanes = 0;
        for (qint64 i = at; i < end; ++i)
            lanes += p[i];
        sum += lanes;
    }
    return sum;
}

namespace {
// XORs with the package key into out (which may be datas itself, or lie
// before it in the same buffer) and sums the scrambled side: the output when
// scrambling, the input when unscrambling.
template <bool kSumOutput> quint32 xorKeySum(const char* datas, qint64 size, char* out, quint32 sum) {
    const auto* p = reinterpret_cast<const uchar*>(datas);
    auto* o = reinterpret_cast<uchar*>(out);
    constexpr qint64 kBlock = 1 << 16; // as in byteSum: lanes never overflow
    for (qint64 at = 0; at < size; at += kBlock) {
        const qint64 end = qMin(size, at + kBlock);
        quint32 lanes = 0;
        for (qint64 i = at; i < end; ++i) {
            const uchar in = p[i];
            const uchar x = uchar(in ^ DfuProgram::ENCODE_BYTE_KEY);
            o[i] = x;
            lanes += kSumOutput ? x : in;
        }
        sum += lanes;
    }
    return sum;
}
} // namespace

quint32 scrambleSum(const char* datas, qint64 size, char* out, quint32 sum) {
    return xorKeySum<true>(datas, size, out, sum);
}

quint32 unscrambleSum(const char* datas, qint64 size, char* out, quint32 sum) {
    return xorKeySum<false>(datas, size, out, sum);
}

quint32 byteSum(const QByteArray& datas, quint32 sum) {
    return byteSum(datas.constData(), datas.size(), sum);
}

quint32 calcCheckSumCrc(const QByteArray& datas) {
    return ~byteSum(datas);
}

bool buildPayload(const DfuPackageInputs& in, quint32 downloader_sum, QByteArray* payload) {
    QByteArray title;
    if (in.image.isEmpty() || !encodeTitle(in.title, &title))
        return false;
    const QByteArray cfg = getCfgEncodeBytes(in.settings);
    // Written straight into the payload and summed as it is written: one
    // pass over the image, no scrambled copy in between.
    QByteArray out(TITLE_SIZE + in.image.size() + cfg.size() + TAIL_SIZE, Qt::Uninitialized);
    char* at = out.data();
    std::memcpy(at, title.constData(), TITLE_SIZE);
    quint32 sum = byteSum(title, downloader_sum);
    at += TITLE_SIZE;
    sum = scrambleSum(in.image.constData(), in.image.size(), at, sum);
    at += in.image.size();
    sum = scrambleSum(cfg.constData(), cfg.size(), at, sum);
    at += cfg.size();
    const QByteArray sizes = DfuProgram::encodeSize(in.image.size()) + DfuProgram::encodeSize(cfg.size());
    std::memcpy(at, sizes.constData(), 8);
    sum = byteSum(sizes, sum);
    qToLittleEndian<quint32>(~sum, at + 8);
    *payload = out;
    return true;
}

bool outputDfuExe(const QString& dfu_exe_path, const QString& output_path, const DfuPackageInputs& in,
                  const QStringList& protected_paths, QString* why) {
    if (output_path.isEmpty())
        return fail(why, QStringLiteral("no output file"));
    QStringList refused = protected_paths;
    refused.prepend(dfu_exe_path);
    for (const QString& p : refused) {
        if (!p.isEmpty() && safe_write::sameFile(p, output_path))
            return fail(why,
                        QStringLiteral("the output would replace %1").arg(QFileInfo(p).absoluteFilePath()));
    }
    const FileReadResult downloader = Fun::readRegularFile(dfu_exe_path, 256LL << 20);
    if (!downloader.ok || downloader.data.isEmpty())
        return fail(why, QStringLiteral("the downloader %1 cannot be read").arg(dfu_exe_path));
    QByteArray payload;
    if (!buildPayload(in, byteSum(downloader.data), &payload))
        return fail(why, QStringLiteral("the title cannot be written in GB2312"));
    SafeSaveFile file(output_path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(why, file.errorString());
    file.setPermissions(QFileInfo(dfu_exe_path).permissions());
    if (file.write(downloader.data) != downloader.data.size() || file.write(payload) != payload.size() ||
        !file.commit()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return fail(why, error);
    }
    return true;
}

DfuPackageContents parsePackage(QByteArray file) {
    DfuPackageContents c;
    const qint64 size = file.size();
    if (size < TITLE_SIZE + TAIL_SIZE) {
        c.error = QStringLiteral("no download package in this file");
        return c;
    }
    const quint32 stored_sum = readLe32(file, size - 4);
    const qint64 image_size = readLe32(file, size - 12) ^ DfuProgram::ENCODE_SIZE_KEY;
    const qint64 cfg_size = readLe32(file, size - 8) ^ DfuProgram::ENCODE_SIZE_KEY;
    const qint64 downloader_size = size - TAIL_SIZE - cfg_size - image_size - TITLE_SIZE;
    if (image_size <= 0 || cfg_size < SETTINGS_MIN_SIZE || downloader_size <= 0) {
        c.error = ~byteSum(file.constData(), size - 4) != stored_sum
                      ? QStringLiteral("no download package, or a damaged one (checksum mismatch)")
                      : QStringLiteral("download package sizes out of bounds");
        return c;
    }
    const qint64 title_at = downloader_size;
    const qint64 image_at = title_at + TITLE_SIZE;
    const qint64 cfg_at = image_at + image_size;
    // Title and settings are taken before the image moves over them.
    const QByteArray title_field = file.mid(int(title_at), TITLE_SIZE);
    const QByteArray cfg = unscrambled(file, cfg_at, cfg_size);
    // The image is unscrambled to the front of the file's own buffer and
    // summed on the way: no second buffer of its size (whose fresh pages
    // cost more than the work) and no second pass for the checksum.
    quint32 sum = byteSum(file.constData(), image_at);
    sum = byteSum(file.constData() + cfg_at, size - 4 - cfg_at, sum);
    char* bytes = file.data(); // copies only when the caller still shares the bytes
    sum = unscrambleSum(bytes + image_at, image_size, bytes, sum);
    if (~sum != stored_sum) {
        c.error = QStringLiteral("no download package, or a damaged one (checksum mismatch)");
        return c;
    }
    if (!parseCfgBytes(cfg, &c.settings)) {
        c.error = QStringLiteral("download package settings unreadable");
        return c;
    }
    c.downloader_size = downloader_size;
    c.title = decodeTitle(title_field);
    file.resize(int(image_size));
    c.image = std::move(file);
    c.ok = true;
    return c;
}

} // namespace DfuPackage
