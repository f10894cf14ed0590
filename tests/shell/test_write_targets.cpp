// Every writer of the tool and its programs, pointed through a link at a
// scratch named pipe or socket, leaves it alone and fails; pointed through
// a link at a regular file, writes that file and keeps the link.
#include "config/config.h"
#include "dfu/dfu_package.h"
#include "fun/png_encode.h"
#include "language/languge.h"
#include "pinout/pinout_model.h"
#include "pinout/pinout_outputs.h"
#include "pinout/pinout_report.h"
#include "res/pinout_lib_ctrl.h"
#include "rf_cli/rf_cli_csv.h"
#include "rf_test/hci_capture.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <iterator>

namespace {

// Each entry is one output of the tool: `name` becomes part of the test row tag, and `write`
// writes through `path`, may put helper inputs under `scratch`, and returns whether the writer
// reported success.
struct Writer {
    const char* name;
    std::function<bool(const QString& path, const QString& scratch)> write;
};

// Order matters: throughLinks_data stores each entry's index as the row's data, and throughLinks
// treats index 0 as the settings writer that logs a warning when it refuses. The nine entries give
// 27 rows.
const Writer kWriters[] = {
    {"settings file", [](const QString& path, const QString&) { return FaceConfig(path).saveConfg(); }},
    {"pin configuration file",
     [](const QString& path, const QString&) {
         // Library and settings objects built with empty paths, only so that a model exists whose
         // save can be pointed at the link.
         PinoutLibCtrl lib{QString()};
         FaceConfig settings{QString()};
         return PinoutModel(lib, settings).saveConfigToFile(path);
     }},
    {"overlay and picture",
     [](const QString& path, const QString&) { return PinoutOutputs::saveFile(path, "/dts-v1/;\n"); }},
    {"PNG picture (chart, chip drawing)",
     [](const QString& path, const QString&) {
         // A small filled picture keeps the encoder's output short; the test only checks where it
         // lands, not how it looks.
         QImage picture(8, 6, QImage::Format_ARGB32_Premultiplied);
         picture.fill(Qt::red);
         return PngEncode::save(path, picture);
     }},
    {"PDF report",
     [](const QString& path, const QString&) {
         QImage picture(40, 30, QImage::Format_RGB32);
         picture.fill(Qt::white);
         return PinoutReport::savePinoutReport(path, PinoutReportData{"C", {}, {}, picture}, LGM_EN);
     }},
    {"download package",
     [](const QString& path, const QString& scratch) {
         // The package writer reads an existing downloader file, so one is written into scratch
         // first; `&&` skips outputDfuExe when that write fails, and the row then fails too.
         const QString downloader = scratch + "/downloader";
         DfuPackageInputs in;
         in.title = "T";
         in.image = QByteArray(64, 'i');
         return writeFile(downloader, QByteArray(100, 'd')) && DfuPackage::outputDfuExe(downloader, path, in);
     }},
    {"CSV",
     [](const QString& path, const QString&) {
         RfCliCsv csv;
         QString why;
         // A refused open returns false before any row is added, so nothing more is written for a
         // pipe or socket.
         if (!csv.open(path, {"a", "b"}, &why))
             return false;
         csv.addRow({"1", "2"});
         return csv.finish(&why);
     }},
    {"capture",
     [](const QString& path, const QString&) {
         HciCapture capture;
         // One record appended, then written out in btsnoop form to the path.
         capture.append(QByteArray::fromHex("01030c00"), false);
         return capture.writeBtsnoop(path);
     }},
    {"pin library pack",
     [](const QString& path, const QString& scratch) {
         const QString json = scratch + "/lib.json";
         // The pack writer needs a JSON input file, written into scratch first, outside the `real`
         // folder whose entries are checked afterwards.
         return writeFile(json, "{}") && PinoutLibCtrl::encodeJsonFile(json, path, false);
     }},
};

} // namespace

class TestWriteTargets : public QObject {
    Q_OBJECT
private slots:
    void throughLinks_data();
    void throughLinks();
};

void TestWriteTargets::throughLinks_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("kind");
    // Each writer is tried against a regular file, a named pipe and a socket, one row each.
    for (int w = 0; w < int(std::size(kWriters)); ++w) {
        for (const char* kind : {"file", "fifo", "socket"})
            QTest::newRow(QByteArray(kWriters[w].name) + ", link to " + kind) << w << QString(kind);
    }
}

void TestWriteTargets::throughLinks() {
    QFETCH(int, writer);
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    const QString target = tmp.filePath("real/t");
    QVERIFY(makeNode(target, kind, "old"));
    const QString link = tmp.filePath("out/link.bin"); // a suffix: the pack writer adds none then
    QVERIFY(QDir().mkpath(tmp.filePath("out")));
    QVERIFY(QFile::link(target, link));
    const bool regular = kind == "file";
    // ignoreMessage must be registered before the writer runs; the pattern expects "named pipe"
    // for a fifo and the kind itself, "socket", otherwise.
    if (!regular && writer == 0) { // the settings file says why on the console
        const QString shown = kind == "fifo" ? QString("named pipe") : kind;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^settings not saved: .*" + shown));
    }
    // The writer must succeed exactly when the target is a regular file and report failure for a
    // pipe or socket.
    QCOMPARE(kWriters[writer].write(link, tmp.path()), regular);
    QCOMPARE(nodeKind(link), QString("link"));
    QCOMPARE(nodeKind(target), regular ? QString("file") : kind);
    if (regular)
        QVERIFY(readFile(target) != "old");
    // Only `t` may remain in `real`: no temporary or partial file is left beside the target,
    // whether it was replaced or refused.
    QCOMPARE(QDir(tmp.filePath("real"))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{"t"});
}

QTEST_MAIN(TestWriteTargets)
#include "test_write_targets.moc"
