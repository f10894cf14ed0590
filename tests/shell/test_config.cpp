/*
 * Drives FaceConfig, the key=value settings store, through its file reader, typed setters, writer
 * and per-tab import, and checks the text table of LanguageControl. Each test builds its own
 * FaceConfig on one file name inside a temporary folder that lives as long as the test object, so
 * the tests share that path and later ones overwrite earlier files. loadConfig reads a file in
 * which each line must end in a check character. saveConfg writes all 54 known keys back in a
 * fixed order, int keys before text keys. loadTabConfigFile reads one area's keys without check
 * characters and returns how many it stored, or -1.
 */
#include "config/config.h"
#include "language/languge.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestConfig : public QObject {
    Q_OBJECT
private:
    // Removed with its contents when the test object is destroyed; every slot below shares it, so
    // files one slot makes are still there for the next.
    QTemporaryDir dir;
    // The same name FaceConfig::defaultFileName returns, so the tests work on the file name the
    // tool itself uses.
    QString path() const { return dir.filePath(QStringLiteral("LMQ472xToolBox_config.temp")); }

private Q_SLOTS:
    void defaultFileName() {
        QCOMPARE(FaceConfig::defaultFileName(), QStringLiteral("LMQ472xToolBox_config.temp"));
    }

    // Each row writes one whole settings file and reads back one key. Where a line is rejected,
    // the expected value is the key's default: 0 for MAIN_FACE_VIEW, 115200 for RF_SERIAL_BAUD and
    // 1000 for RF_TX_PKN, the same values a fresh object saves.
    void loadLines_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("checked line") << QByteArray("MAIN_FACE_VIEW=2@\n") << "MAIN_FACE_VIEW" << QVariant(2);
        // Without the trailing check character the line is dropped, and MAIN_FACE_VIEW keeps its
        // default of 0.
        QTest::newRow("no check char") << QByteArray("MAIN_FACE_VIEW=2\n") << "MAIN_FACE_VIEW" << QVariant(0);
        QTest::newRow("non-integer") << QByteArray("RF_SERIAL_BAUD=abc@\n") << "RF_SERIAL_BAUD"
                                     << QVariant(115200);
        // Only plain decimal counts, so 0x10 is refused rather than read as 16.
        QTest::newRow("hex is not integer")
            << QByteArray("RF_SERIAL_BAUD=0x10@\n") << "RF_SERIAL_BAUD" << QVariant(115200);
        // Only the key is trimmed; the blank before the check character stays part of the value.
        QTest::newRow("value keeps blank")
            << QByteArray("RF_SERIAL_PORT=COM7 @\n") << "RF_SERIAL_PORT" << QVariant(QStringLiteral("COM7 "));
        QTest::newRow("key blanks stripped")
            << QByteArray(" RF_SERIAL_PORT =COM3@\n") << "RF_SERIAL_PORT" << QVariant(QStringLiteral("COM3"));
        QTest::newRow("negative") << QByteArray("SGCL_MIN_RSSI=-95@\n") << "SGCL_MIN_RSSI" << QVariant(-95);
        QTest::newRow("CRLF and blanks")
            << QByteArray("\r\n  \r\nSGCL_MAX_RSSI=-30@\r\n") << "SGCL_MAX_RSSI" << QVariant(-30);
        // Lines are applied in order, so of two lines for RF_TX_PKN the second one, 6, is kept.
        QTest::newRow("later line wins")
            << QByteArray("RF_TX_PKN=5@\nRF_TX_PKN=6@\n") << "RF_TX_PKN" << QVariant(6);
        QTest::newRow("no equals") << QByteArray("RF_TX_PKN@\n") << "RF_TX_PKN" << QVariant(1000);
        // A line that starts with '=' has an empty key and stores nothing.
        QTest::newRow("equals first") << QByteArray("=5@\n") << "RF_TX_PKN" << QVariant(1000);
        // loadConfig does not skip the BOM bytes, so they stay glued to the first key. That key
        // then matches nothing and keeps its default of 0, while the second line still loads as 7.
        QTest::newRow("BOM hides first key")
            << QByteArray("\xEF\xBB\xBFMAIN_FACE_VIEW=3@\nRF_TX_PKN=7@\n") << "MAIN_FACE_VIEW" << QVariant(0);
        QTest::newRow("BOM keeps later lines")
            << QByteArray("\xEF\xBB\xBFMAIN_FACE_VIEW=3@\nRF_TX_PKN=7@\n") << "RF_TX_PKN" << QVariant(7);
        // One invalid byte sequence anywhere discards the whole file: even the valid first line is
        // not applied, and RF_TX_PKN stays 1000.
        QTest::newRow("invalid UTF-8 is absent")
            << QByteArray("RF_TX_PKN=7@\n\xff\xfe\x80\n") << "RF_TX_PKN" << QVariant(1000);
        // The line splits at the first '=', so the value keeps the second one.
        QTest::newRow("text value with equals") << QByteArray("DFU_OUT_EXE_TITLE=a=b@\n")
                                                << "DFU_OUT_EXE_TITLE" << QVariant(QStringLiteral("a=b"));
        QTest::newRow("empty text value")
            << QByteArray("RF_SERIAL_PORT=@\n") << "RF_SERIAL_PORT" << QVariant(QString());
    }
    // QVariant(QString()) has string type, so the empty-text row takes the text branch below.
    void loadLines() {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        QVERIFY(writeFile(path(), file));
        FaceConfig cfg(path());
        cfg.loadConfig();
        // getIntCfg and getStrCfg return an optional that is empty for a key of the other kind, as
        // intAndTextKeysApart shows. Each row's key matches the type of its expected value.
        if (expected.type() == QVariant::Int)
            QCOMPARE(cfg.getIntCfg(key).value(), expected.toInt());
        else
            QCOMPARE(cfg.getStrCfg(key).value(), expected.toString());
    }

    // Keys the store does not know are dropped on load and so are missing from the next save;
    // known keys are written back with their check character.
    void unknownKeyNotWrittenBack() {
        QVERIFY(writeFile(path(), "NO_SUCH_KEY=1@\nSGCL_MIN_RSSI=-95@\n"));
        FaceConfig cfg(path());
        cfg.loadConfig();
        QVERIFY(cfg.saveConfg());
        const QString text = QString::fromUtf8(readFile(path()));
        QVERIFY(!text.contains(QLatin1String("NO_SUCH_KEY")));
        // The leading '\n' shows that SGCL_MIN_RSSI is not the first line of the saved file.
        QVERIFY(text.contains(QLatin1String("\nSGCL_MIN_RSSI=-95@\n")));
    }

    // Each row calls one setter and states whether the value must be taken; a refused value must
    // leave both typed lookups exactly as they were.
    void setters_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("stored");
        // op: 0 setIntCfgStrValue, 1 setStrCfgValue, 2 RF test int text, 3 DFU int text, 4 pinout text
        QTest::newRow("int text ok") << 0 << "RF_TX_PKN"
                                     << " +12 " << true;
        // The int text parser accepts surrounding blanks and a plus sign, as in " +12 " above, but
        // refuses a fraction, empty text and trailing letters.
        QTest::newRow("int text fraction") << 0 << "RF_TX_PKN"
                                           << "1.5" << false;
        QTest::newRow("int text empty") << 0 << "RF_TX_PKN"
                                        << "" << false;
        QTest::newRow("int text trailing letters") << 0 << "RF_TX_PKN"
                                                   << "12a" << false;
        // Int and text keys are kept apart: a setter of the wrong kind refuses the key whatever
        // the value.
        QTest::newRow("int setter on text key") << 0 << "RF_SERIAL_PORT"
                                                << "5" << false;
        QTest::newRow("text setter on int key") << 1 << "RF_TX_PKN"
                                                << "x" << false;
        QTest::newRow("text setter") << 1 << "CHIP_RES_DIR"
                                     << "lib" << true;
        // Keys match case-sensitively, so the lower-case spelling is an unknown key.
        QTest::newRow("case-sensitive key") << 1 << "chip_res_dir"
                                            << "lib" << false;
        // The area setters take only keys of their own area: RF_TX_PKN passes the RF test setter
        // but SGCL_MAX_LAST_N does not, and language_model is refused by the DFU one.
        QTest::newRow("area int ok") << 2 << "RF_TX_PKN"
                                     << "5" << true;
        QTest::newRow("area int other area") << 2 << "SGCL_MAX_LAST_N"
                                             << "5" << false;
        QTest::newRow("dfu int") << 3 << "DFU_BUUF_SIZE"
                                 << "512" << true;
        QTest::newRow("dfu int general key") << 3 << "language_model"
                                             << "1" << false;
        QTest::newRow("pinout text") << 4 << "PINOUT_SEL"
                                     << "[1]" << true;
        QTest::newRow("pinout text of dfu") << 4 << "DFU_USB_DEVICE"
                                            << "x" << false;
        // Control characters would break the one-line-per-key file.
        QTest::newRow("line feed in text") << 1 << "RF_USB_FILTER"
                                           << "a\nMAIN_FACE_VIEW=3" << false;
        QTest::newRow("carriage return in path") << 1 << "DFU_PG_FILE_PATH"
                                                 << "/tmp/a\rb.bin" << false;
        QTest::newRow("tab in area text") << 4 << "CHIP_RES_DIR"
                                          << "LUMI\tQOR" << false;
        // A single NUL character is refused like the other control characters.
        QTest::newRow("NUL in text") << 1 << "SGCL_PORT" << QString(QChar(0)) << false;
        // Non-ASCII text contains no control character and is stored as given.
        QTest::newRow("non-ASCII text stored") << 1 << "DFU_PG_FILE_PATH"
                                               << "/tmp/固件 v2.bin" << true;
    }
    // Works on a fresh object with no file loaded, so the snapshots hold the defaults; for a key
    // of one kind the other snapshot is an empty optional and must stay empty.
    void setters() {
        QFETCH(int, op);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, stored);
        FaceConfig cfg(path());
        const auto before_int = cfg.getIntCfg(key);
        const auto before_str = cfg.getStrCfg(key);
        bool result = false;
        switch (op) {
        case 0:
            result = cfg.setIntCfgStrValue(key, value);
            break;
        case 1:
            result = cfg.setStrCfgValue(key, value);
            break;
        case 2:
            result = cfg.setToRfTestIntCfgStrValue(key, value);
            break;
        case 3:
            result = cfg.setToDfuIntCfgStrValue(key, value);
            break;
        case 4:
            result = cfg.setToPinoutStrCfgStrValue(key, value);
            break;
        }
        QCOMPARE(result, stored);
        if (!stored) {
            QCOMPARE(cfg.getIntCfg(key), before_int);
            QCOMPARE(cfg.getStrCfg(key), before_str);
        }
    }

    // Checks the two key kinds from both sides: neither lookup answers for a key of the other
    // kind.
    void intAndTextKeysApart() {
        FaceConfig cfg(path());
        QVERIFY(!cfg.setIntCfgValue(QStringLiteral("RF_SERIAL_PORT"), 3));
        QVERIFY(!cfg.getIntCfg(QStringLiteral("RF_SERIAL_PORT")).has_value());
        QVERIFY(!cfg.getStrCfg(QStringLiteral("RF_TX_PKN")).has_value());
        // A bool passed to the int setter is stored as 1.
        QVERIFY(cfg.setIntCfgValue(QStringLiteral("RF_TX_DEV_RPT_MD"), true));
        QCOMPARE(cfg.intCfg(QStringLiteral("RF_TX_DEV_RPT_MD")), 1);
    }

    // The outputs are pinned as values: calcStrKey gives '@' for "abc", and 'U' both for empty
    // text and for "a" with a second argument of 1. encode appends the check character to a whole
    // line; decode accepts "k=v@" and the lone "U" (empty text plus its check character) and
    // refuses "k=v".
    void checkCharacter() {
        QCOMPARE(FaceConfig::calcStrKey(QStringLiteral("abc")), QStringLiteral("@"));
        QCOMPARE(FaceConfig::calcStrKey(QString()), QStringLiteral("U"));
        QCOMPARE(FaceConfig::calcStrKey(QStringLiteral("a"), 1), QStringLiteral("U"));
        QCOMPARE(FaceConfig::encode(QStringLiteral("k=v")), QStringLiteral("k=v@"));
        QVERIFY(FaceConfig::decode(QStringLiteral("k=v@")));
        QVERIFY(!FaceConfig::decode(QStringLiteral("k=v")));
        QVERIFY(FaceConfig::decode(QStringLiteral("U")));
    }

    // A fresh object saves its defaults as UTF-8 without a BOM, with LF endings only and 54 lines.
    void saveWritesAllLinesInOrder() {
        FaceConfig cfg(path());
        QVERIFY(cfg.saveConfg());
        QFile f(path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.contains('\r'));
        const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 54);
        // Int keys come first: two leading keys, RF test keys at 2 to 25, SGCL keys at 26 to 35,
        // PIN_CHIP_TYPE at 36 and DFU keys at 37 to 42. Text keys follow from 43, starting with
        // RF_SERIAL_PORT and ending with DFU_OUT_EXE_TITLE at 53.
        QCOMPARE(lines[0], QStringLiteral("language_model=0@"));
        QCOMPARE(lines[1], QStringLiteral("MAIN_FACE_VIEW=0@"));
        QCOMPARE(lines[2], QStringLiteral("RF_SERIAL_BAUD=115200@"));
        QCOMPARE(lines[25], QStringLiteral("RF_RX_LOG_VIEW_MODE=1@"));
        QCOMPARE(lines[26], QStringLiteral("SGCL_PORT_BAUD=115200@"));
        QCOMPARE(lines[35], QStringLiteral("SGCL_MAX_RSSI=-20@"));
        QCOMPARE(lines[36], QStringLiteral("PIN_CHIP_TYPE=0@"));
        QCOMPARE(lines[37], QStringLiteral("DFU_USB_VID=1133@"));
        QCOMPARE(lines[42], QStringLiteral("DFU_EXE_OUT_MODE=0@"));
        QCOMPARE(lines[43], QStringLiteral("RF_SERIAL_PORT=COM1@"));
        QCOMPARE(lines[45], QStringLiteral("RF_USB_DEVICE=@"));
        QCOMPARE(lines[46], QStringLiteral("SGCL_PORT=COM1@"));
        QCOMPARE(lines[47], QStringLiteral("CHIP_RES_DIR=LUMIQOR@"));
        QCOMPARE(lines[53], QStringLiteral("DFU_OUT_EXE_TITLE=LMQ472xDfu@"));
        // Every saved line carries the check character, even a text key with an empty value such
        // as RF_USB_DEVICE=@.
        for (const QString& line : lines)
            QVERIFY2(line.endsWith(QLatin1Char('@')), qPrintable(line));
    }

    // Saves values that test the format's limits: a negative int, non-ASCII text with quotes, and
    // a value with a trailing blank. A second object loads them, and every area's int and text
    // sections are compared with the first object's.
    void roundTrip() {
        FaceConfig a(path());
        QVERIFY(a.setIntCfgValue(QStringLiteral("SGCL_MIN_RSSI"), -95));
        QVERIFY(a.setStrCfgValue(QStringLiteral("PINOUT_SEL"), QString::fromUtf8(u8"[\"UART0 串口\", 3]")));
        QVERIFY(a.setStrCfgValue(QStringLiteral("RF_SERIAL_PORT"), QStringLiteral("COM7 ")));
        QVERIFY(a.setIntCfgValue(QStringLiteral("MAIN_FACE_VIEW"), 2));
        QVERIFY(a.saveConfg());
        FaceConfig b(path());
        b.loadConfig();
        // Comparing whole sections, not just the four keys set, also catches any other key whose
        // value changed along the way.
        for (int area = 0; area < kCfgAreaCount; ++area) {
            QCOMPARE(b.intSection(static_cast<CfgArea>(area)), a.intSection(static_cast<CfgArea>(area)));
            QCOMPARE(b.strSection(static_cast<CfgArea>(area)), a.strSection(static_cast<CfgArea>(area)));
        }
    }

    void saveReplacesWholeFile() {
        // A long old file must not leave a tail behind the new content, and
        // no temporary file may remain.
        QVERIFY(writeFile(path(), QByteArray(100000, 'x')));
        FaceConfig cfg(path());
        QVERIFY(cfg.saveConfg());
        // Exactly 54 newlines means no byte of the 100000-byte old file survives after the new
        // content.
        QCOMPARE(QString::fromUtf8(readFile(path())).count(QLatin1Char('\n')), 54);
        // Only the settings file may be in the folder. This holds because Qt Test runs slots in
        // declaration order and no earlier slot leaves other files; tabFile and specialFiles add
        // more later.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    }

    void saveFailureKeepsOldFile() {
        // The settings "file" is a folder: the save fails and reports it.
        const QString bad = dir.filePath(QStringLiteral("is_a_dir"));
        QDir().mkpath(bad);
        FaceConfig cfg(bad);
        // saveConfg returns false, and the folder at that path is left in place.
        QVERIFY(!cfg.saveConfg());
        QVERIFY(QFileInfo(bad).isDir());
    }

    // Each row gives a per-tab file, the count loadTabConfigFile must return (-1 for a refused
    // file) and the value of RF_SERIAL_PORT afterwards, whose default is COM1.
    void tabFile_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("port");
        QTest::newRow("plain") << QByteArray("RF_SERIAL_PORT=COM9\nRF_TX_PKN=12\n") << 2 << "COM9";
        // Keys of other areas are skipped and not counted: SGCL_PORT is not an RF test key, so
        // only 1 key is stored.
        QTest::newRow("other tab ignored")
            << QByteArray("SGCL_PORT=COM2\nRF_SERIAL_PORT=COM4\n") << 1 << "COM4";
        // Unlike loadConfig, the tab reader skips a leading BOM.
        QTest::newRow("BOM skipped") << QByteArray("\xEF\xBB\xBFRF_SERIAL_PORT=COM5\nRF_TX_PKN=1\n") << 2
                                     << "COM5";
        // Tab files have no check character, so a trailing '@' stays part of the value.
        QTest::newRow("check char kept as text") << QByteArray("RF_SERIAL_PORT=COM6@\n") << 1 << "COM6@";
        // One invalid UTF-8 byte refuses the whole file, so even the valid first line is not
        // applied.
        QTest::newRow("not UTF-8 changes nothing")
            << QByteArray("RF_SERIAL_PORT=COM7\nRF_TX_PKN=\xFF\n") << -1 << "COM1";
        // 20 bytes plus 1048576 newlines is over the 1 MiB limit, so nothing is applied.
        QTest::newRow("over 1 MiB changes nothing")
            << QByteArray("RF_SERIAL_PORT=COM8\n") + QByteArray(1 << 20, '\n') << -1 << "COM1";
    }
    void tabFile() {
        QFETCH(QByteArray, file);
        QFETCH(int, stored);
        QFETCH(QString, port);
        const QString ini = dir.filePath(QStringLiteral("rf.ini"));
        QVERIFY(writeFile(ini, file));
        FaceConfig cfg(path());
        // Loads into the RF test area of an object that never read a settings file, so every key
        // starts at its default.
        QCOMPARE(cfg.loadTabConfigFile(ini, CfgArea::RfTest), stored);
        QCOMPARE(cfg.strCfg(QStringLiteral("RF_SERIAL_PORT")), port);
    }

    // A line break typed into a text setting never reaches the file: the
    // next start reads exactly what was saved.
    void refusedLineBreakKeepsFileOneLinePerKey() {
        // The refused value never enters the store, so the saved file keeps 54 lines and holds no
        // extra RF_TX_PKN=9@ line to be read back.
        FaceConfig cfg(path());
        QVERIFY(!cfg.setStrCfgValue(QStringLiteral("RF_USB_FILTER"), QStringLiteral("x\nRF_TX_PKN=9@")));
        QVERIFY(cfg.saveConfg());
        QCOMPARE(readFile(path()).count('\n'), 54);
        FaceConfig back(path());
        back.loadConfig();
        QCOMPARE(back.intCfg(QStringLiteral("RF_TX_PKN")), 1000);
        // RF_USB_FILTER keeps its default after the refused set.
        QCOMPARE(back.strCfg(QStringLiteral("RF_USB_FILTER")), QStringLiteral("&MI_02"));
    }

    // Special files and oversized files count as unreadable: defaults stay
    // (settings file) or -1 (per-tab file), and nothing blocks.
    void specialFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("folder") << "dir";
        QTest::newRow("over 1 MiB") << "big";
        QTest::newRow("character device") << "/dev/zero";
    }
    // Each target is tried both as the settings file and as a tab file. For the large one, 13-byte
    // lines repeated 90000 times make 1170000 bytes, which is over 1 MiB.
    void specialFiles() {
        QFETCH(QString, kind);
        // A row starting with '/' is an existing device path used as is; the other targets are
        // made inside the temporary folder.
        const QString target = kind.startsWith(QLatin1Char('/')) ? kind : dir.filePath(kind);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        else if (kind == QLatin1String("dir"))
            QVERIFY(QDir().mkpath(target));
        else if (kind == QLatin1String("big"))
            QVERIFY(writeFile(target, QByteArray("RF_TX_PKN=7@\n").repeated(90000)));
        FaceConfig cfg(target);
        cfg.loadConfig();
        QCOMPARE(cfg.intCfg(QStringLiteral("RF_TX_PKN")), 1000);
        // The tab load must also fail and leave the default untouched.
        QCOMPARE(cfg.loadTabConfigFile(target, CfgArea::RfTest), -1);
        QCOMPARE(cfg.intCfg(QStringLiteral("RF_TX_PKN")), 1000);
    }

    // Neither a named pipe without a writer nor a device may block the open.
    void tabFileNotRegular_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("fifo") << QStringLiteral("fifo");
        QTest::newRow("device") << QStringLiteral("/dev/zero");
        // "." is the working folder, a folder that exists in every run.
        QTest::newRow("folder") << QStringLiteral(".");
    }
    // The local variable path hides the member function, so this->path() is needed to reach the
    // settings file name.
    void tabFileNotRegular() {
        QFETCH(QString, path);
        if (path == QLatin1String("fifo")) {
            path = dir.filePath(QStringLiteral("cfg.fifo"));
            // Clears a pipe left by an earlier run of this row, because mkfifo fails on a name
            // that already exists.
            QFile::remove(path);
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }
        FaceConfig cfg(this->path());
        QCOMPARE(cfg.loadTabConfigFile(path, CfgArea::RfTest), -1);
        QCOMPARE(cfg.strCfg(QStringLiteral("RF_SERIAL_PORT")), QStringLiteral("COM1"));
    }

    // With false, the two RF writers leave out the check character and produce the tab-file
    // format: 3 text lines, then 24 int lines, for the 27 keys of the RF test area.
    void tabWriterWithoutCheckChar() {
        FaceConfig cfg(path());
        QString text;
        QTextStream out(&text);
        cfg.saveRfFaceStrConfigToFile(out, false);
        cfg.saveRfFaceIntConfigToFile(out, false);
        out.flush();
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 27);
        QCOMPARE(lines.first(), QStringLiteral("RF_SERIAL_PORT=COM1"));
        QCOMPARE(lines.last(), QStringLiteral("RF_RX_LOG_VIEW_MODE=1"));
    }

    // Each row gives the settings file content, the model LanguageControl must pick, and the
    // language_model value left in the store afterwards.
    void languageFromSettings_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("model");
        QTest::addColumn<int>("stored");
        QTest::newRow("no file") << QByteArray() << 0 << 0;
        QTest::newRow("english") << QByteArray("language_model=1@\n") << 1 << 1;
        // An unknown stored value, 7, falls back to model 0, and the store is rewritten to 0.
        QTest::newRow("unknown is chinese") << QByteArray("language_model=7@\n") << 0 << 0;
    }
    void languageFromSettings() {
        QFETCH(QByteArray, file);
        QFETCH(int, model);
        QFETCH(int, stored);
        // Removes the file an earlier slot left, so the empty row really starts with no file.
        QFile::remove(path());
        if (!file.isEmpty())
            QVERIFY(writeFile(path(), file));
        FaceConfig cfg(path());
        cfg.loadConfig();
        // LanguageControl takes its model from the FaceConfig passed in.
        LanguageControl lang(&cfg);
        QCOMPARE(lang.getIntModel(), model);
        QCOMPARE(cfg.intCfg(QStringLiteral("language_model")), stored);
    }

    // A default LanguageControl starts in Chinese. Ids outside the table give an error text in the
    // chosen language: "Err" in English for 9999, and the Chinese error text for id -1.
    void languageTexts() {
        LanguageControl lang;
        QCOMPARE(lang.getStr(RF_DEV_LOSE_STR), QString::fromUtf8(u8"设备丢失连接！"));
        lang.setModel(LGM_EN);
        QCOMPARE(lang.getStr(RF_DEV_LOSE_STR), QStringLiteral("Device lost connection!"));
        QCOMPARE(lang.getStr(PORT_RATE_STR), QStringLiteral("       Baud:"));
        QVERIFY(lang.getStr(V_UPDATE_ASK_STR).contains(QLatin1String("%s")));
        QCOMPARE(lang.getStr(9999), QStringLiteral("Err"));
        QCOMPARE(lang.getLanguageStr(LGM_CN, -1), QString::fromUtf8(u8"错误"));
        // getModeStr maps 1 to English and the out-of-range 5 to the Chinese name; the lower-case
        // "english" gives LGM_CN, not English.
        QCOMPARE(LanguageModelStr::getModeStr(1), QStringLiteral("English"));
        QCOMPARE(LanguageModelStr::getModeStr(5), QString::fromUtf8(u8"简体中文"));
        QCOMPARE(LanguageModelStr::getLanguageModel(QStringLiteral("english")), LGM_CN);
        // Pins the size of the text table and the position of TIMEOUT_FAIL_STR, so any added or
        // removed text shows up here.
        QCOMPARE(int(VIEW_STR_COUNT), 278);
        QCOMPARE(int(TIMEOUT_FAIL_STR), 184);
    }

    // The changed-file text is a notice that is logged (no question); the
    // lost-file text is the body of a Yes/No box and asks.
    void dfuFileTexts_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("Chinese") << int(LGM_CN);
        QTest::newRow("English") << int(LGM_EN);
    }
    void dfuFileTexts() {
        QFETCH(int, language);
        LanguageControl lang;
        // A text asks a question when it ends with an ASCII '?' or with the full-width question
        // mark U+FF1F used in Chinese.
        const auto asks = [](const QString& text) {
            return text.endsWith(QLatin1Char('?')) || text.endsWith(QChar(0xFF1F));
        };
        const QString changed = lang.getLanguageStr(language, DFU_PROGRAM_CHANGE_STR);
        const QString lost = lang.getLanguageStr(language, DUF_PROGRAM_LOSE_STR);
        // The changed-file text must contain no question mark of either kind anywhere.
        QVERIFY2(!changed.contains(QLatin1Char('?')) && !changed.contains(QChar(0xFF1F)),
                 qPrintable(changed));
        QVERIFY2(asks(lost), qPrintable(lost));
    }
};

// Runs with only a core application object, without a GUI.
QTEST_GUILESS_MAIN(TestConfig)
#include "test_config.moc"
