// The standalone download package: layout to the byte, strict GB2312 title,
// checksum, the atomic write, and reading a package back (good and bad).
#include "dfu/dfu_package.h"
#include "dfu/dfu_program.h"
#include "dfu_device/dfu_image_builder.h"
#include "dfu_downloader/dfu_downloader.h"
#include "test_util.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Returns package inputs whose settings the layout test expects back as 19 bytes: vid 0x046D and
// pid 0xC077 as four little-endian bytes each, language as one byte, buffer size 384 as 80 01,
// wait 7 as 07 00, then the six filter bytes (4+4+1+2+2+6).
DfuPackageInputs inputs(const QByteArray& image, const QString& title = "LMQ472xDfu") {
    DfuPackageInputs in;
    in.title = title;
    in.image = image;
    in.settings.usb_vid = 0x046D;
    in.settings.usb_pid = 0xC077;
    in.settings.language = 1;
    in.settings.device_buff_size = 384;
    in.settings.trans_wait = 7;
    in.settings.usb_filter = "&MI_02";
    return in;
}

// Reads an unaligned little-endian 32-bit value; the caller must keep at + 4 within the array.
quint32 le32At(const QByteArray& d, qint64 at) {
    return qFromLittleEndian<quint32>(d.constData() + at);
}

} // namespace

class TestDfuPackage : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    QString downloader;
    // 5000 filler bytes plus "downloader", 5010 bytes in all, so the program part has a known size
    // and content to compare against.
    QByteArray downloader_bytes;

private slots:
    void initTestCase() {
        downloader = tmp.filePath("LMQ472xDfu");
        downloader_bytes = QByteArray(5000, 'x') + "downloader";
        QVERIFY(writeFile(downloader, downloader_bytes));
        QVERIFY(QFile::setPermissions(downloader, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                      QFileDevice::ExeGroup));
    }

    void layoutAndReadBack() {
        const QByteArray image = buildDfuImageOfSize(1000);
        const QString out = tmp.filePath("pkg");
        QVERIFY(DfuPackage::outputDfuExe(downloader, out, inputs(image)));
        const QByteArray pkg = readFile(out);
        const qint64 e = downloader_bytes.size();
        // Downloader, 128-byte title field, image, 19 settings bytes, then a 12-byte trailer; with
        // e = 5010 this is 5010 + 128 + 1000 + 19 + 12 = 6169.
        QCOMPARE(pkg.size(), e + 128 + 1000 + 19 + 12);
        QCOMPARE(pkg.left(int(e)), downloader_bytes);
        QCOMPARE(pkg.mid(int(e), 11), QByteArray("LMQ472xDfu") + '\0');
        // The image and settings are stored scrambled; the settings check applies encodeDatas to
        // the stored bytes, so it relies on encodeDatas undoing its own scrambling.
        QCOMPARE(pkg.mid(int(e) + 128, 1000), DfuProgram::encodeDatas(image));
        QCOMPARE(DfuProgram::encodeDatas(pkg.mid(int(e) + 1128, 19)), QByteArray::fromHex("6d040000"
                                                                                          "77c00000"
                                                                                          "01"
                                                                                          "8001"
                                                                                          "0700") +
                                                                          "&MI_02");
        // The trailer holds the image size and the settings size, each XORed with ENCODE_SIZE_KEY,
        // then a checksum over every byte before it.
        QCOMPARE(le32At(pkg, pkg.size() - 12) ^ DfuProgram::ENCODE_SIZE_KEY, 1000U);
        QCOMPARE(le32At(pkg, pkg.size() - 8) ^ DfuProgram::ENCODE_SIZE_KEY, 19U);
        QCOMPARE(le32At(pkg, pkg.size() - 4), DfuPackage::calcCheckSumCrc(pkg.left(pkg.size() - 4)));
        // The package runs like the downloader it carries.
        QCOMPARE(QFileInfo(out).permissions(), QFileInfo(downloader).permissions());

        const DfuPackageContents c = DfuPackage::parsePackage(pkg);
        QVERIFY2(c.ok, qPrintable(c.error));
        // The image is unscrambled in a buffer of its own: the caller's bytes stay.
        QCOMPARE(pkg, readFile(out));
        QCOMPARE(c.downloader_size, e);
        QCOMPARE(c.title, QString("LMQ472xDfu"));
        QCOMPARE(c.image, image);
        QCOMPARE(c.settings.usb_vid, 0x046DU);
        QCOMPARE(c.settings.usb_pid, 0xC077U);
        QCOMPARE(c.settings.language, 1);
        QCOMPARE(c.settings.device_buff_size, 384);
        QCOMPARE(c.settings.trans_wait, 7);
        QCOMPARE(c.settings.usb_filter, QString("&MI_02"));
    }

    // The downloader reads its own file and unscrambles the image inside the
    // buffer read: an image longer than the program moves over the title.
    void downloaderReadsItsOwn_data() {
        // The downloader is 5010 bytes, so 1000 is shorter than it and 20000 is longer.
        QTest::addColumn<int>("image_size");
        QTest::newRow("image shorter than the program") << 1000;
        QTest::newRow("image longer than the program") << 20000;
    }
    void downloaderReadsItsOwn() {
        QFETCH(int, image_size);
        const QByteArray image = buildDfuImageOfSize(image_size);
        const QString out = tmp.filePath("own");
        // A GB2312 title with a space and two hanzi, read back through the downloader's own loader
        // rather than parsePackage.
        QVERIFY(DfuPackage::outputDfuExe(downloader, out, inputs(image, QString::fromUtf8("升级 LMQ"))));
        const DfuDownloaderPackage p = loadDownloaderPackage(out);
        QVERIFY2(p.ok, qPrintable(p.error));
        QCOMPARE(p.contents.image, image);
        QCOMPARE(p.contents.title, QString::fromUtf8("升级 LMQ"));
        QCOMPARE(p.contents.downloader_size, qint64(downloader_bytes.size()));
        QCOMPARE(p.contents.settings.usb_filter, QString("&MI_02"));
        QCOMPARE(p.contents.settings.device_buff_size, 384);
    }

    // The bytes sum to exactly 0x1234: 18 bytes of 0xFF make 4590, and 0x1234 % 0xFF adds 70,
    // giving 4660.
    void checksum() {
        QByteArray bytes;
        for (int i = 0; i < 0x1234 / 0xFF; ++i)
            bytes.append(char(0xFF));
        bytes.append(char(0x1234 % 0xFF));
        // 0xFFFFEDCB is the bitwise NOT of 0x1234, and the empty case gives the NOT of zero, so
        // the checksum behaves as the inverted byte sum here.
        QCOMPARE(DfuPackage::calcCheckSumCrc(bytes), 0xFFFFEDCBU);
        QCOMPARE(DfuPackage::calcCheckSumCrc(QByteArray()), 0xFFFFFFFFU);
    }

    void titles_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("start"); // leading bytes of the field
        QTest::addColumn<int>("used");         // bytes before the zero fill
        // Each of these characters takes two bytes, so 70 of them need 140 bytes and must be cut
        // to 64 characters to fit the 128-byte field.
        const QString cjk70 = QString(70, QChar(0x4E2D));
        QTest::newRow("ascii") << "LMQ472xDfu" << true << QByteArray("LMQ472xDfu") << 10;
        QTest::newRow("hanzi") << QString::fromUtf8("升级") << true << QByteArray::fromHex("c9fdbcb6") << 4;
        QTest::newRow("70 hanzi cut to 64") << cjk70 << true << QByteArray::fromHex("d6d0") << 128;
        QTest::newRow("full-width comma")
            << QString::fromUtf8("a，b") << true << QByteArray::fromHex("61a3ac62") << 4;
        // 127 ASCII and one two-byte character: the character is left out whole.
        QTest::newRow("no split at the end")
            << QString(127, 'a') + QString::fromUtf8("中") << true << QByteArray(127, 'a') << 127;
        QTest::newRow("emoji") << QString::fromUtf8("dfu\xF0\x9F\x98\x80") << false << QByteArray() << 0;
        QTest::newRow("GBK-only hanzi") << QString(QChar(0x4E02)) << false << QByteArray() << 0;
        QTest::newRow("GBK-only roman numeral") << QString(QChar(0x2170)) << false << QByteArray() << 0;
        QTest::newRow("euro sign") << QString(QChar(0x20AC)) << false << QByteArray() << 0;
    }
    // For accepted titles the field is 128 bytes, starts with the expected bytes and is zero after
    // the used part; the decoded title must be a prefix of the input, since long titles are cut.
    void titles() {
        QFETCH(QString, title);
        QFETCH(bool, ok);
        QFETCH(QByteArray, start);
        QFETCH(int, used);
        QByteArray field;
        QCOMPARE(DfuPackage::encodeTitle(title, &field), ok);
        if (!ok)
            return;
        QCOMPARE(field.size(), 128);
        QVERIFY(field.startsWith(start));
        QCOMPARE(field.mid(used), QByteArray(128 - used, '\0'));
        // A used count ending in zero would hide a terminator inside the counted part; a full
        // field of 128 has no terminator at all.
        QVERIFY(used == 128 || field[used - 1] != '\0');
        QVERIFY(title.startsWith(DfuPackage::decodeTitle(field)));
    }

    // Failures leave no new file and never touch what was there.
    void writeFailures_data() {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("title not GB2312") << "title";
        QTest::newRow("missing downloader") << "downloader";
        QTest::newRow("unwritable folder") << "folder";
        QTest::newRow("output is the downloader") << "self";
        QTest::newRow("output is a protected file") << "protected";
    }
    // Each case uses its own temporary folder, so the final file count covers only what the
    // failing write left there.
    void writeFailures() {
        QFETCH(QString, case_name);
        QTemporaryDir dir;
        QString out = dir.filePath("pkg");
        QString exe = downloader;
        DfuPackageInputs in = inputs(buildDfuImageOfSize(500));
        QStringList protect;
        if (case_name == "title")
            in.title = QString::fromUtf8("\xF0\x9F\x98\x80");
        else if (case_name == "downloader")
            exe = dir.filePath("missing");
        else if (case_name == "folder")
            out = dir.filePath("no/such/folder/pkg");
        else if (case_name == "self")
            out = downloader;
        else {
            QVERIFY(writeFile(out, "settings"));
            // The protected path is spelled with a redundant "./", so the refusal must hold for
            // that spelling as well as for the plain path.
            protect << dir.path() + "/./pkg";
        }
        QVERIFY(!DfuPackage::outputDfuExe(exe, out, in, protect));
        // Whatever the case, including writing over the downloader itself, the downloader's bytes
        // stay as initTestCase wrote them.
        QCOMPARE(readFile(downloader), downloader_bytes);
        if (case_name == "protected")
            QCOMPARE(readFile(out), QByteArray("settings"));
        else if (case_name != "self")
            QVERIFY(!QFileInfo::exists(out));
        // No leftover temporary file may remain: the folder holds only the protected file in that
        // case and nothing otherwise.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), case_name == "protected" ? 1 : 0);
    }

    // A well-formed package whose image fails its digest is refused by the
    // downloader before anything is sent.
    void imageFailingItsDigest() {
        DfuImageLayout layout;
        // The package format is intact but the image's digest is wrong, so only the downloader's
        // deeper image check can catch it.
        layout.bad_digest = true;
        const QString out = tmp.filePath("bad-digest");
        QVERIFY(DfuPackage::outputDfuExe(downloader, out, inputs(buildDfuImage(layout))));
        QVERIFY(DfuPackage::parsePackage(readFile(out)).ok);
        const DfuDownloaderPackage p = loadDownloaderPackage(out);
        QVERIFY(!p.ok);
        QVERIFY(p.error.contains("fails its checks"));
        // Relies on layoutAndReadBack having run earlier and left a valid package at "pkg"; a
        // folder path is refused.
        QVERIFY(loadDownloaderPackage(tmp.filePath("pkg")).ok);
        QVERIFY(!loadDownloaderPackage(tmp.path()).ok);
    }

    void badPackages_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("error");
        QTest::newRow("plain program") << "plain"
                                       << "no download package";
        QTest::newRow("flipped image byte") << "flip"
                                            << "checksum";
        QTest::newRow("image size past the start") << "size"
                                                   << "out of bounds";
        QTest::newRow("settings under 13 bytes") << "short"
                                                 << "out of bounds";
        // The checksum is judged first, whatever else is wrong.
        QTest::newRow("sizes out of bounds, checksum wrong") << "size unsealed"
                                                             << "checksum";
        QTest::newRow("filter not UTF-8") << "filter"
                                          << "settings unreadable";
    }
    void badPackages() {
        QFETCH(QString, damage);
        QFETCH(QString, error);
        const QString out = tmp.filePath("bad");
        QVERIFY(DfuPackage::outputDfuExe(downloader, out, inputs(buildDfuImageOfSize(800))));
        QByteArray pkg = readFile(out);
        // Writes a little-endian 32-bit value in place in the copied package.
        const auto setLe32 = [&](qint64 at, quint32 v) { qToLittleEndian<quint32>(v, pkg.data() + at); };
        // Recomputes the trailing checksum so only the intended damage is seen; cases left
        // unsealed show that the checksum is checked first.
        const auto reseal = [&] {
            setLe32(pkg.size() - 4, DfuPackage::calcCheckSumCrc(pkg.left(pkg.size() - 4)));
        };
        if (damage == "plain") {
            pkg = QByteArray(100, 'p');
        } else if (damage == "flip") {
            // Flips one bit 40 bytes into the scrambled image, past the title field, so only the
            // checksum can notice it.
            pkg[downloader_bytes.size() + 128 + 40] = char(pkg[downloader_bytes.size() + 128 + 40] ^ 0x01);
        } else if (damage.startsWith("size")) {
            // An image size equal to the whole package reaches back before the start of the file.
            setLe32(pkg.size() - 12, quint32(pkg.size()) ^ DfuProgram::ENCODE_SIZE_KEY);
            if (damage == "size")
                reseal();
        } else if (damage == "filter") {
            // The last filter byte, scrambled: a lone continuation byte.
            pkg[pkg.size() - 13] = char(0x80 ^ DfuProgram::ENCODE_BYTE_KEY);
            reseal();
        } else {
            // A settings size of 12 is one byte short of the 13 fixed bytes before the filter.
            setLe32(pkg.size() - 8, 12U ^ DfuProgram::ENCODE_SIZE_KEY);
            reseal();
        }
        const DfuPackageContents c = DfuPackage::parsePackage(pkg);
        QVERIFY(!c.ok);
        QVERIFY2(c.error.contains(error), qPrintable(c.error));
    }
};

QTEST_GUILESS_MAIN(TestDfuPackage)
#include "test_dfu_package.moc"
