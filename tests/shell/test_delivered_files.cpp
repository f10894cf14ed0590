// The delivered user guides and demo archives, as the build makes them, read
// back by the tools their users use (poppler, unzip) and, for the archives'
// images, by the simulated DFU device.
#include "../dfu/dfu_engine_fixture.h"
#include "config/config.h"
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "res/font.h"
#include "version/version.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Result of one child process; code stays -1 when the process did not finish in time or did not
// exit normally.
struct Run {
    int code = -1;
    QString out;
};

// Waits up to 30 seconds. On a timeout it returns the empty default, so the caller's exit-code
// check fails; a crash gives -1 together with the output read so far.
Run run(const QString& program, const QStringList& args) {
    QProcess proc;
    proc.start(program, args);
    if (!proc.waitForFinished(30000))
        return {};
    return {proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1,
            QString::fromUtf8(proc.readAllStandardOutput())};
}

// LMQ_DELIVERED_DIR is a string literal from the build, joined to the slash at compile time.
QString delivered(const QString& name) {
    return QStringLiteral(LMQ_DELIVERED_DIR "/") + name;
}
} // namespace

class TestDeliveredFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sets up the global gol once for all slots using the core application, and switches its
    // language to English.
    void initTestCase() {
        gol.initCore(QCoreApplication::instance());
        gol.language->setModel(LGM_EN);
    }
    // Undoes the global setup after the last slot.
    void cleanupTestCase() { gol.reset(); }

    // Each guide row gives the file name from Version, the expected title, chapter headings that
    // must appear as whole lines, and whether to count words or Han characters.
    void guides_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<bool>("english");
        const Version ver;
        QTest::newRow("English") << ver.help_en_file_name << "LMQ472x ToolBox User's Guide"
                                 << QStringList{"1 First steps with the demo boards",
                                                "2 RF Test",
                                                "3 RF Signal Collection",
                                                "4 Pinout Configuration",
                                                "5 DFU (firmware download)",
                                                "6 Command-line programs",
                                                "7 Installing and device access",
                                                "8 Troubleshooting",
                                                "9 Menus and keys"}
                                 << true;
        QTest::newRow("Chinese") << ver.help_cn_file_name << QString::fromUtf8(u8"LMQ472x 工具箱用户指南")
                                 << QString::fromUtf8(
                                        u8"1 使用演示板入门|2 RF 测试|3 RF 信号采集|4 引出脚配置|"
                                        u8"5 设备固件升级（DFU）|6 命令行程序|7 安装与设备访问|"
                                        u8"8 故障排除|9 菜单与快捷键")
                                        .split(QLatin1Char('|'))
                                 << false;
    }
    void guides() {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QStringList, headings);
        QFETCH(bool, english);
        const QString pdf = delivered(name);
        const Run info = run(QStringLiteral("pdfinfo"), {pdf});
        QCOMPARE(info.code, 0);
        // pdfinfo pads "Title:" with 11 blanks to its value column, so the exact title begins 17
        // characters into the line.
        QVERIFY(info.out.contains(QStringLiteral("Title:") + QString(11, QLatin1Char(' ')) + title));
        // Accepts any page count from 8 to 99.
        QVERIFY(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+([89]|[1-9][0-9])\\s"))));
        // Every font embedded: the text reads the same on any machine.
        const Run fonts = run(QStringLiteral("pdffonts"), {pdf});
        QCOMPARE(fonts.code, 0);
        // Drops the header and dashed rule of pdffonts; each remaining row is one font.
        const QStringList rows = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY(!rows.isEmpty());
        for (const QString& row : rows)
            QVERIFY2(row.contains(QRegularExpression(QStringLiteral("\\s+yes\\s+(yes|no)\\s+yes\\s"))),
                     qPrintable(row));
        const Run text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QCOMPARE(text.code, 0);
        // A page break shows as a form feed before the page's first line.
        const QStringList lines = text.out.split(QRegularExpression(QStringLiteral("[\n\f]")));
        // A whole-line match, so the title must stand on its own line rather than inside a
        // sentence.
        QVERIFY(lines.contains(title));
        for (const QString& heading : headings)
            QVERIFY2(lines.contains(heading), qPrintable(heading));
        // The tool's versioned name must appear somewhere in the guide's text.
        QVERIFY(text.out.contains(Version().tool_name));
        // A manual, not a leaflet: at least 2500 English words, and the
        // Chinese one of the same length (about 1.5 characters a word).
        if (english) {
            const int words =
                text.out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size();
            QVERIFY2(words >= 2500, qPrintable(QString::number(words)));
        } else {
            // 3750 is 2500 words times 1.5 characters a word.
            const int han = text.out.count(QRegularExpression(QStringLiteral("\\p{Han}")));
            QVERIFY2(han >= 3750, qPrintable(QString::number(han)));
        }
        // Pictures of the tool: at least six, each a real picture.
        const Run images = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        QCOMPARE(images.code, 0);
        // Skips the two header lines of pdfimages; columns 3 and 4 are width and height, so each
        // picture must be at least 200 by 100 pixels.
        const QStringList image_rows = images.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        QVERIFY2(image_rows.size() >= 6, qPrintable(images.out));
        for (const QString& row : image_rows) {
            const QStringList cols = row.simplified().split(QLatin1Char(' '));
            QVERIFY2(cols.size() > 4 && cols[3].toInt() >= 200 && cols[4].toInt() >= 100, qPrintable(row));
        }
    }

    void archives_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("image");
        const Version ver;
        QTest::newRow("RF test") << ver.rf_test_demo_file << "lmq4720_rf_test_demo.bin";
        QTest::newRow("RSSI viewer") << ver.rf_signal_demo_file << "lmq4720_rssi_viewer_demo.bin";
    }
    void archives() {
        QFETCH(QString, name);
        QFETCH(QString, image);
        const QString zip = delivered(name);
        // unzip -t checks every member's CRC without extracting, and -q keeps it quiet.
        QCOMPARE(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), zip}).code, 0);
        QTemporaryDir out;
        QCOMPARE(
            run(QStringLiteral("unzip"), {QStringLiteral("-q"), zip, QStringLiteral("-d"), out.path()}).code,
            0);
        // Exactly the image and README.txt must come out, listed by name ignoring case.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
                 (QStringList{image, "README.txt"}));
        QFile readme(out.filePath(QStringLiteral("README.txt")));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QVERIFY(readme.readAll().contains("NOT firmware\nfor an LMQ472x chip"));

        // The tab's image holder takes it, and the simulated device accepts
        // it and comes back with its version.
        DfuProgram program;
        // Loads the extracted image into DfuProgram, then runs a whole download of its bytes
        // against the simulated device.
        QVERIFY(program.loadProgramFile(out.filePath(image)));
        DfuEngineFixture f(program.file_datas);
        QVERIFY(f.runDownload());
        // overed must hold exactly one value, true.
        QCOMPARE(f.overed, QList<bool>{true});
        // The version the device reports must equal the 8 bytes at offset 20 of the image.
        QCOMPARE(f.device->appVersion(), program.file_datas.mid(20, 8));
    }
};

QTEST_MAIN(TestDeliveredFiles)
#include "test_delivered_files.moc"
