/*
 * Unit tests for the firmware image holder and its helpers: the CRC-32 calculator in whole and
 * split modes, image loading from disk or memory with the check that explains a refusal, header
 * parsing, version comparison, byte and size scrambling, and spotting changes to the file on disk.
 * Images come from buildDfuImage, whose default layout is a 32-byte header, a 1000-byte body, 8
 * unread bytes, a SHA-256 digest over header and body, then optional extra bytes. Data-driven
 * cases pair a _data slot that builds rows with a slot of the same name that fetches them. Refused
 * loads are checked to clear what an earlier good load held.
 */
#include "dfu/crc32.h"
#include "dfu/dfu_program.h"
#include "dfu_device/dfu_image_builder.h"
#include "fun/fun.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Returns true only if the file opened and every byte was written; opening WriteOnly truncates an
// existing file, so the change tests can replace an image in place.
bool writeFile(const QString& path, const QByteArray& datas) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(datas) == datas.size();
}

} // namespace

// QTest runs each private slot as one test case in declaration order, feeding each _data slot's
// rows to the slot named without the suffix.
class TestDfuProgram : public QObject {
    Q_OBJECT
private slots:
    void crcModes();
    void crcEmptyKeepsValue();
    void loadImage_data();
    void loadImage();
    void minimumFileLayout();
    void imageFromSpecialFile_data();
    void imageFromSpecialFile();
    void versionBytes_data();
    void versionBytes();
    void headStopsAtFirstFailure();
    void scrambling();
    void fileChangeAndReload();
};

// A whole-buffer call returns the sum and also stores it in crc32_value. Split calls chain a head,
// any number of mid pieces and a tail over consecutive bytes, and must give the same check value
// as the whole string.
void TestDfuProgram::crcModes() {
    Crc32 crc;
    QCOMPARE(crc.calcCrc32("123456789"), 0xCBF43926U);
    QCOMPARE(crc.crc32_value, 0xCBF43926U);
    Crc32 split;
    split.calcCrc32("1234", Crc32::SPLIT_MODE_HEAD);
    split.calcCrc32("5", Crc32::SPLIT_MODE_MID);
    QCOMPARE(split.calcCrc32("6789", Crc32::SPLIT_MODE_TAIL), 0xCBF43926U);
    // A head call starts afresh even after an earlier sum.
    split.calcCrc32("12345678", Crc32::SPLIT_MODE_HEAD);
    QCOMPARE(split.calcCrc32("9", Crc32::SPLIT_MODE_TAIL), 0xCBF43926U);
    // All 256 byte values: agrees with zlib's crc32 of the same bytes.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    QCOMPARE(crc.calcCrc32(all), 0x29058C73U);
}

// Both an empty buffer and the call with a second argument of 7 return 0 and leave crc32_value at
// the sum of the earlier call.
void TestDfuProgram::crcEmptyKeepsValue() {
    Crc32 crc;
    crc.calcCrc32("123456789");
    QCOMPARE(crc.calcCrc32(QByteArray()), 0U);
    QCOMPARE(crc.calcCrc32("1", 7), 0U);
    QCOMPARE(crc.crc32_value, 0xCBF43926U);
}

void TestDfuProgram::loadImage_data() {
    // CheckFail is stored as an int so one column type serves every row, from None to the specific
    // refusal.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("fail"); // the check the message names
    DfuImageLayout s;
    QTest::newRow("valid") << buildDfuImage(s) << true << int(DfuProgram::CheckFail::None);
    DfuImageLayout extra = s;
    extra.extra_bytes = 17;
    QTest::newRow("extra bytes after digest")
        << buildDfuImage(extra) << true << int(DfuProgram::CheckFail::None);
    DfuImageLayout big_hdr = s;
    big_hdr.hdr_size = 0x200;
    QTest::newRow("header area 512") << buildDfuImage(big_hdr) << true << int(DfuProgram::CheckFail::None);
    DfuImageLayout hdr31 = s;
    hdr31.hdr_size = 31;
    // The size checks are separate from the digest check: a header size of 31 or an image size of
    // 0 is refused as Sizes even though the digest over the built bytes still matches.
    QTest::newRow("header size 31, digest matching")
        << buildDfuImage(hdr31) << false << int(DfuProgram::CheckFail::Sizes);
    DfuImageLayout img0 = s;
    img0.img_size = 0;
    QTest::newRow("image size 0, digest matching")
        << buildDfuImage(img0) << false << int(DfuProgram::CheckFail::Sizes);
    DfuImageLayout magic = s;
    magic.magic = 0x96F3B83C;
    QTest::newRow("wrong magic") << buildDfuImage(magic) << false << int(DfuProgram::CheckFail::Magic);
    DfuImageLayout bad = s;
    bad.bad_digest = true;
    QTest::newRow("wrong digest") << buildDfuImage(bad) << false << int(DfuProgram::CheckFail::Digest);
    // Short data is split by length: 31 bytes can't even hold the 32-byte header and give
    // TooShort, while 32 or more bytes with a good magic that fall short of header, body and
    // digest give Sizes.
    QTest::newRow("truncated by one byte")
        << buildDfuImage(s).chopped(1) << false << int(DfuProgram::CheckFail::Sizes);
    QTest::newRow("only a header") << buildDfuImage(s).left(32) << false << int(DfuProgram::CheckFail::Sizes);
    QTest::newRow("31 bytes") << buildDfuImage(s).left(31) << false << int(DfuProgram::CheckFail::TooShort);
    // Text long enough to be read as a header fails on the magic word before any size is checked.
    QTest::newRow("not an image") << QByteArray("hello world, this is no firmware at all") << false
                                  << int(DfuProgram::CheckFail::Magic);
    QTest::newRow("empty file") << QByteArray() << false << int(DfuProgram::CheckFail::TooShort);
    DfuImageLayout tlv = s;
    tlv.protect_tlv_size = 16; // shown only; our images have no protected entries
    QTest::newRow("protect tlv size ignored")
        << buildDfuImage(tlv) << true << int(DfuProgram::CheckFail::None);
}

void TestDfuProgram::loadImage() {
    QFETCH(QByteArray, file);
    QFETCH(bool, ok);
    QFETCH(int, fail);
    QTemporaryDir dir;
    const QString good = dir.filePath("good.bin");
    const QString path = dir.filePath("fw.bin");
    QVERIFY(writeFile(good, buildDfuImage(DfuImageLayout{})));
    QVERIFY(writeFile(path, file));
    DfuProgram pg;
    QVERIFY(pg.loadProgramFile(good)); // a failing load must not keep this one
    QCOMPARE(pg.loadProgramFile(path), ok);
    QCOMPARE(pg.isExist(), ok);
    QCOMPARE(int(pg.lastCheck().fail), fail);
    // file_size is filled in for refused loads too, including 0 for the empty file.
    QCOMPARE(pg.lastCheck().file_size, qint64(file.size()));
    if (ok) {
        Crc32 crc;
        QCOMPARE(pg.file_datas, file);
        QCOMPARE(pg.file_datas_size, qint64(file.size()));
        QCOMPARE(pg.file_datas_crc32, crc.calcCrc32(file));
        QCOMPARE(pg.file_path, path);
        QCOMPARE(pg.dfu_head.ih_magic, DfuProgramHead::IMAGE_MAGIC);
        // The 32-byte digest is kept as 64 hex characters.
        QCOMPARE(pg.pg_hash_str.size(), 64);
    } else {
        QVERIFY(pg.file_path.isEmpty());
        QVERIFY(pg.file_datas.isEmpty());
        QCOMPARE(pg.file_datas_crc32, 0U);
        QCOMPARE(pg.dfu_head.ih_magic, 0U);
        QVERIFY(pg.pg_hash_str.isEmpty());
    }
    // The same bytes held in memory give the same answer and no path.
    DfuProgram mem;
    // setAndCheckProgramDatas runs the same checks on bytes already in memory and never sets a
    // path.
    QCOMPARE(mem.setAndCheckProgramDatas(file), ok);
    QCOMPARE(mem.isExist(), ok);
    QVERIFY(mem.file_path.isEmpty());
}

// Pipes block a plain open; images above 64 MiB are no image for this chip.
void TestDfuProgram::imageFromSpecialFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("over 64 MiB") << "big";
    QTest::newRow("folder") << "dir";
}

void TestDfuProgram::imageFromSpecialFile() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.bin");
    if (kind == QLatin1String("fifo")) {
        // A named pipe with no writer would block a reader, so this row passes only if the load is
        // refused without hanging.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("dir")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        // A valid image padded past the limit (sparse, nothing written).
        QVERIFY(writeFile(path, buildDfuImage(DfuImageLayout{})));
        QFile f(path);
        // One byte past kFirmwareImageFileLimit is refused even though the leading bytes are a
        // valid image: the size alone decides.
        QVERIFY(f.resize(kFirmwareImageFileLimit + 1));
    }
    DfuProgram pg;
    QVERIFY(!pg.loadProgramFile(path));
    QVERIFY(!pg.isExist());
    // All three kinds give Unreadable, not a size or magic failure.
    QCOMPARE(pg.lastCheck().fail, DfuProgram::CheckFail::Unreadable);
}

void TestDfuProgram::minimumFileLayout() {
    // Header 32 + body 1000: the digest of bytes 0..1031 sits at 1040..1071.
    const QByteArray img = buildDfuImage(DfuImageLayout{});
    QCOMPARE(img.size(), 1072);
    QCOMPARE(img.mid(1040, 32), QCryptographicHash::hash(img.left(1032), QCryptographicHash::Sha256));
    DfuProgram pg;
    QVERIFY(pg.setAndCheckProgramDatas(img));
    QCOMPARE(pg.pg_hash_str, QString::fromLatin1(img.mid(1040, 32).toHex()));
    // The 8 bytes between body and digest are never read.
    QByteArray scribbled = img;
    for (int i = 1032; i < 1040; ++i)
        scribbled[i] = char(0xFF);
    // Setting the scribbled copy on the same holder also shows that a second set replaces the
    // first.
    QVERIFY(pg.setAndCheckProgramDatas(scribbled));
    // Extra bytes are part of the download and of its CRC.
    DfuImageLayout extra;
    extra.extra_bytes = 5;
    const QByteArray longer = buildDfuImage(extra);
    QVERIFY(pg.setAndCheckProgramDatas(longer));
    // 1072 + 5 extra bytes = 1077.
    QCOMPARE(pg.file_datas_size, qint64(1077));
    QCOMPARE(pg.file_datas_crc32, Crc32().calcCrc32(longer));
    QVERIFY(pg.file_datas_crc32 != Crc32().calcCrc32(img));
    // A missing file leaves the holder empty.
    QVERIFY(!pg.loadProgramFile(QStringLiteral("/nonexistent/dir/fw.bin")));
    QVERIFY(!pg.isExist());
}

void TestDfuProgram::versionBytes_data() {
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<bool>("match");
    // The version is major, minor, a little-endian 16-bit revision and a little-endian 32-bit
    // build number, so 01 02 04 03 08 07 06 05 reads as 1, 2, 0x0304 and 0x05060708; a device
    // reply matches only if its first 8 bytes equal these.
    QTest::newRow("same version") << QByteArray::fromHex("0102040308070605") << true;
    QTest::newRow("longer reply uses first 8") << QByteArray::fromHex("010204030807060599") << true;
    QTest::newRow("big-endian revision") << QByteArray::fromHex("0102030408070605") << false;
    QTest::newRow("other build") << QByteArray::fromHex("0102040308070606") << false;
    QTest::newRow("other major") << QByteArray::fromHex("0202040308070605") << false;
    // A reply under 8 bytes never matches, nor does an empty one.
    QTest::newRow("short") << QByteArray::fromHex("01020403080706") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestDfuProgram::versionBytes() {
    QFETCH(QByteArray, device);
    QFETCH(bool, match);
    DfuProgram pg;
    QVERIFY(pg.setAndCheckProgramDatas(buildDfuImage(DfuImageLayout{})));
    QCOMPARE(pg.dfu_head.ih_ver.iv_major, quint8(1));
    QCOMPARE(pg.dfu_head.ih_ver.iv_minor, quint8(2));
    QCOMPARE(pg.dfu_head.ih_ver.iv_revision, quint16(0x0304));
    QCOMPARE(pg.dfu_head.ih_ver.iv_build_num, 0x05060708U);
    // The default layout loads at 0x00010000.
    QCOMPARE(pg.dfu_head.ih_load_addr, 0x00010000U);
    QCOMPARE(pg.checkVersion(device), match);
}

// Parsing a header stops at the first refused field. The refused header size of 31 is stored along
// with the load address read before it, while flags and image size keep the first image's 0 and
// 1000.
void TestDfuProgram::headStopsAtFirstFailure() {
    DfuProgramHead head;
    QVERIFY(head.setHeadDatas(buildDfuImage(DfuImageLayout{})));
    DfuImageLayout bad;
    bad.hdr_size = 31;
    bad.load_addr = 0x12345678;
    bad.flags = 0xAA;
    QVERIFY(!head.setHeadDatas(buildDfuImage(bad)));
    // Parsed up to the refused field, the rest keeps the previous image's values.
    QCOMPARE(head.ih_load_addr, 0x12345678U);
    QCOMPARE(head.ih_hdr_size, quint16(31));
    QCOMPARE(head.ih_flags, 0U);
    QCOMPARE(head.ih_img_size, 1000U);
    // clear() zeroes the fields, down to the nested version.
    head.clear();
    QCOMPARE(head.ih_magic, 0U);
    QCOMPARE(head.ih_ver.iv_build_num, 0U);
}

void TestDfuProgram::scrambling() {
    const QByteArray img = buildDfuImage(DfuImageLayout{});
    // Encoding is its own inverse and keeps the length: encoding the encoded bytes gives the image
    // back.
    const QByteArray enc = DfuProgram::encodeDatas(img);
    QCOMPARE(enc.size(), img.size());
    QVERIFY(enc != img);
    QCOMPARE(DfuProgram::encodeDatas(enc), img);
    QVERIFY(DfuProgram::encodeDatas(QByteArray()).isEmpty());
    // One constant for every byte.
    QCOMPARE(quint8(DfuProgram::encodeDatas(QByteArray(1, '\0'))[0]), DfuProgram::ENCODE_BYTE_KEY);
    QCOMPARE(quint8(DfuProgram::encodeDatas(QByteArray(1, char(0xFF)))[0]),
             quint8(~DfuProgram::ENCODE_BYTE_KEY));

    QCOMPARE(DfuProgram::ENCODE_SIZE_KEY, 0x4C4D5134U);
    // encodeSize XORs the low 32 bits of the size with ENCODE_SIZE_KEY and writes the result
    // little-endian. 0 gives the key's own bytes; 0x1234 ^ 0x4C4D5134 = 0x4C4D4300 gives 00 43 4d
    // 4c; bits above 32 are dropped, so 0x100000005 encodes like 5.
    QCOMPARE(DfuProgram::encodeSize(0), QByteArray::fromHex("34514d4c"));
    QCOMPARE(DfuProgram::encodeSize(0x1234), QByteArray::fromHex("00434d4c"));
    QCOMPARE(DfuProgram::encodeSize(qint64(0x100000000LL) + 5), DfuProgram::encodeSize(5));

    DfuProgram pg;
    QVERIFY(pg.getEncodeDatas().isEmpty());
    // setAndCheckEncodeDatas decodes, then runs the image checks. Empty input is refused, and a
    // fresh holder encodes to nothing.
    QVERIFY(!pg.setAndCheckEncodeDatas(QByteArray()));
    QVERIFY(pg.setAndCheckEncodeDatas(enc));
    QCOMPARE(pg.file_datas, img);
    QCOMPARE(pg.getEncodeDatas(), enc);
    // Plain bytes decode to garbage and fail the checks, and the failure also empties the holder.
    QVERIFY(!pg.setAndCheckEncodeDatas(img)); // plain bytes are not a scrambled image
    QVERIFY(!pg.isExist());
}

// checkFileChanged gives 0 while the file is as loaded, 1 once its modification time moves past
// file_mtime, and -1 when the file is gone.
void TestDfuProgram::fileChangeAndReload() {
    QTemporaryDir dir;
    const QString path = dir.filePath("fw.bin");
    QVERIFY(writeFile(path, buildDfuImage(DfuImageLayout{})));
    DfuProgram pg;
    QVERIFY(pg.loadProgramFile(path));
    QCOMPARE(pg.checkFileChanged(), 0);

    DfuImageLayout v2;
    v2.build_num = 99;
    QFile f(path);
    QVERIFY(writeFile(path, buildDfuImage(v2)));
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The time is pushed 5 s past the recorded one because a rewrite within the same second could
    // leave it unchanged and undetected.
    QVERIFY(f.setFileTime(pg.file_mtime.addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    QCOMPARE(pg.checkFileChanged(), 1);
    QVERIFY(pg.reloadProgramFile());
    QCOMPARE(pg.dfu_head.ih_ver.iv_build_num, 99U);
    QCOMPARE(pg.checkFileChanged(), 0);

    QVERIFY(QFile::remove(path));
    QCOMPARE(pg.checkFileChanged(), -1);
    QVERIFY(pg.isExist()); // the bytes in memory stay usable
    // Reloading a missing file fails and drops the bytes that were still usable a moment before.
    QVERIFY(!pg.reloadProgramFile());
    QVERIFY(!pg.isExist());
}

// Builds a main around QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDfuProgram)
#include "test_dfu_program.moc"
