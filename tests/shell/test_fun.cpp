/*
 * Tests the tool's shared helpers, from version text and number parsing to a size-bounded file
 * reader, zip unpacking, process lookup by name, and the WorkThread loops. The unpack tests build
 * archives with QuaZip through makeZip, or with the zip program, and unpack into a folder under a
 * fresh QTemporaryDir. They then check what arrived and that nothing was written outside that
 * folder. Several tests plant pipes, devices and links to check that these are refused without
 * blocking or being written through.
 */
#include "fun/fun.h"
#include "res/font.h"
#include "test_util.h"
#include "version/version.h"
#include "work_thread/work_thread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <sys/stat.h>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>

namespace {
// One archive member for makeZip; names such as "pkg/" with empty data serve as folder entries,
// and executable asks for exec bits.
struct Member {
    QString name;
    QByteArray data;
    bool executable = false;
};
} // namespace
// Registers Member with the meta-type system so that QVector<Member> can be a QTest data column.
Q_DECLARE_METATYPE(Member)
namespace {

// 1.5 MiB and 3 bytes of a pattern that shows a shifted or missing page.
QByteArray largeBytes() {
    // (3 << 19) + 3 = 1572867 bytes; the i >> 12 term changes every 4096 bytes, so each page
    // differs from its neighbours.
    QByteArray bytes((3 << 19) + 3, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7) ^ (i >> 12));
    return bytes;
}

// Writes each member with owner read-write and read for group and others, plus exec for everyone
// when asked. Returns false as soon as the archive or a member cannot be opened; otherwise it
// reports whether closing left a QuaZip error.
bool makeZip(const QString& path, const QVector<Member>& members) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const Member& m : members) {
        QuaZipFile file(&zip);
        QuaZipNewInfo info(m.name);
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
        if (m.executable)
            perms |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        info.setPermissions(perms);
        if (!file.open(QIODevice::WriteOnly, info))
            return false;
        file.write(m.data);
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}
} // namespace

class TestFun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void versionStr_data() {
        QTest::addColumn<qint64>("v");
        QTest::addColumn<QString>("text");
        // -1 asks for the tool's own version, which these rows show to be 17000.
        QTest::newRow("own") << qint64(-1) << "0.0.017";
        // The number splits from the right into the last three digits, the next three, then one
        // digit each. For 17000 that is 000, 017, 0 and 0; a zero last part is left out, giving
        // 0.0.017.
        QTest::newRow("17000") << qint64(17000) << "0.0.017";
        QTest::newRow("17001") << qint64(17001) << "0.0.017.001";
        // 1234567 splits into 567, 234, 1 and 0, giving 0.1.234.567.
        QTest::newRow("1234567") << qint64(1234567) << "0.1.234.567";
        QTest::newRow("10002000") << qint64(10002000) << "1.0.002";
        // In 123456789 the ninth digit from the right, 1, has no field and is dropped, giving
        // 2.3.456.789.
        QTest::newRow("digits above A dropped") << qint64(123456789) << "2.3.456.789";
        QTest::newRow("zero") << qint64(0) << "0.0.000";
    }
    void versionStr() {
        QFETCH(qint64, v);
        QFETCH(QString, text);
        QCOMPARE(Version().calcVersionStr(v), text);
    }

    void versionName() {
        Version v;
        // getName joins the tool name, "_V" and the version text, then adds the suffix; with no
        // arguments it uses the tool's own version and no suffix.
        QCOMPARE(v.getName(18000, QStringLiteral(".exe")), QStringLiteral("LMQ472xToolBox_V0.0.018.exe"));
        QCOMPARE(v.getName(), QStringLiteral("LMQ472xToolBox_V0.0.017"));
        QCOMPARE(v.tool_name, v.getName());
    }

    void strData_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("maxLen");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // Each row gives the text, hex or decimal, maximum value, maximum length, and the expected
        // ok and value; 1A2B in hex is 6699.
        QTest::newRow("hex 1A2B") << "1A2B" << true << 65535 << 4 << true << 6699;
        QTest::newRow("hex ff") << "ff" << true << 65535 << 4 << true << 255;
        QTest::newRow("hex 00FF") << "00FF" << true << 65535 << 4 << true << 255;
        // Hex text takes no 0x prefix, no blank and no letter past F, and five digits exceed the
        // maximum length of 4.
        QTest::newRow("hex 0x12") << "0x12" << true << 65535 << 4 << false << 0;
        QTest::newRow("hex too long") << "12345" << true << 65535 << 4 << false << 0;
        // Empty text is accepted as 0.
        QTest::newRow("empty") << "" << true << 65535 << 4 << true << 0;
        QTest::newRow("hex blank") << " 12" << true << 65535 << 4 << false << 0;
        QTest::newRow("hex G") << "G1" << true << 65535 << 4 << false << 0;
        QTest::newRow("dec 1000") << "1000" << false << 1000 << 4 << true << 1000;
        // Decimal values are capped by the maximum, 1000 here, and may carry neither a sign nor a
        // blank, though leading zeros are fine.
        QTest::newRow("dec 1001") << "1001" << false << 1000 << 4 << false << 0;
        QTest::newRow("dec -1") << "-1" << false << 1000 << 4 << false << 0;
        QTest::newRow("dec +5") << "+5" << false << 1000 << 4 << false << 0;
        QTest::newRow("dec leading blank") << " 12" << false << 1000 << 4 << false << 0;
        QTest::newRow("dec leading zero") << "0012" << false << 1000 << 4 << true << 12;
        QTest::newRow("dec hex digit") << "1A" << false << 1000 << 4 << false << 0;
        // 921600 has 6 digits, within the maximum length of 7 and below 3000000.
        QTest::newRow("dec baud") << "921600" << false << 3000000 << 7 << true << 921600;
    }
    void strData() {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QFETCH(int, max);
        QFETCH(int, maxLen);
        QFETCH(bool, ok);
        QFETCH(int, value);
        const StrData r = Fun::getStrData(text, 0, max, maxLen, hex);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.value, value);
    }

    void hexStr() {
        // Bytes become two upper-case hex digits joined by single blanks; ints are not clipped to
        // a byte, so 256 prints as 100.
        QCOMPARE(Fun::getHexStr(QByteArray("\x01\x0a\xff", 3)), QStringLiteral("01 0A FF"));
        QCOMPARE(Fun::getHexStr(QByteArray()), QString());
        QCOMPARE(Fun::getHexStr(QVector<int>{1, 10, 255, 256}), QStringLiteral("01 0A FF 100"));
    }

    void timeStamps() {
        // getNowTimeStr carries six digits of microseconds, while getLocalTime stops at whole
        // seconds.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{6}$"))
                    .match(Fun::getNowTimeStr())
                    .hasMatch());
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(Fun::getLocalTime())
                    .hasMatch());
    }

    void fontFormats() {
        // 200 is c8 in hex, so green 200 prints as #00c800. formatHtml defaults to black, size 3
        // and no bold; bold wraps the font tag in b tags.
        QCOMPARE(Font::formatColor(QStringLiteral("abc"), Rgb{0, 200, 0}),
                 QStringLiteral("<font color=#00c800>abc</font>"));
        QCOMPARE(Font::formatHtml(QStringLiteral(" Ready!"), 4, Rgb{0, 200, 0}, true),
                 QStringLiteral("<b><font color=#00c800 size=4> Ready!</font></b>"));
        QCOMPARE(Font::formatHtml(QStringLiteral("x")),
                 QStringLiteral("<font color=#000000 size=3>x</font>"));
        // getTxtColorStr wraps a CSS colour in a "color: ...;" declaration.
        QCOMPARE(Font::getTxtColorStr(QStringLiteral("rgb(200,0,0)")),
                 QStringLiteral("color: rgb(200,0,0);"));
    }

    // delayMs may return up to about a tenth early, so 100 ms must take at least 89. Zero and
    // negative delays return at once, and delayMsNoSleep waits the full 5 ms here.
    void delayEndsATenthEarly() {
        QElapsedTimer t;
        t.start();
        Fun::delayMs(100);
        QVERIFY(t.elapsed() >= 89);
        t.restart();
        Fun::delayMs(0);
        Fun::delayMsNoSleep(-1);
        QVERIFY(t.elapsed() < 50);
        t.restart();
        Fun::delayMsNoSleep(5);
        QVERIFY(t.nsecsElapsed() >= 5000000);
    }

    void realPath_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected"); // "@" stands for the resource root
        QTest::newRow("relative") << "res/file/a.pdf"
                                  << "@/res/file/a.pdf";
        QTest::newRow("leading backslash absorbed") << "\\res\\image\\x.svg"
                                                    << "@/res/image/x.svg";
        QTest::newRow("dot backslash absorbed") << ".\\res\\file"
                                                << "@/res/file";
        QTest::newRow("dot slash absorbed") << "./res/file"
                                            << "@/res/file";
        QTest::newRow("absolute stays absolute") << "/opt/lib/chips"
                                                 << "/opt/lib/chips";
        // In C++ this literal is two backslashes then x: only the first is absorbed, and the
        // second turns into a slash after the root.
        QTest::newRow("only one separator absorbed") << "\\\\x"
                                                     << "@//x";
    }
    void realPath() {
        QFETCH(QString, given);
        QFETCH(QString, expected);
        // '@' is replaced by the application's folder, so the rows do not depend on where the test
        // runs.
        expected.replace(QLatin1Char('@'), QCoreApplication::applicationDirPath());
        QCOMPARE(Fun::getRealPath(given), expected);
    }

    void regularFileReader_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("ok");
        // A 10-byte file passes with a limit of 10 and fails with 9; a link to a regular file is
        // followed and read.
        QTest::newRow("file at the limit") << "file" << qint64(10) << true;
        QTest::newRow("file over the limit") << "file" << qint64(9) << false;
        QTest::newRow("empty file") << "empty" << qint64(0) << true;
        QTest::newRow("named pipe") << "fifo" << qint64(100) << false;
        QTest::newRow("folder") << "dir" << qint64(100) << false;
        QTest::newRow("missing") << "missing" << qint64(100) << false;
        // Device rows name real device paths, which the reader must refuse rather than read.
        QTest::newRow("tty device") << "/dev/tty" << qint64(100) << false;
        QTest::newRow("endless device") << "/dev/zero" << qint64(100) << false;
        QTest::newRow("link to a file") << "link" << qint64(100) << true;
        // Large enough for its pages to be mapped ahead of the read; an odd size.
        QTest::newRow("large file") << "large" << qint64(4 << 20) << true;
    }
    // Pipes and devices are refused without blocking; a regular file comes
    // back whole up to the limit.
    void regularFileReader() {
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QFETCH(bool, ok);
        QTemporaryDir root;
        // Device rows start with '/' and are used as is; every other kind is created inside the
        // temporary folder.
        QString path = kind.startsWith(QLatin1Char('/')) ? kind : root.filePath(kind);
        if (kind == QLatin1String("file") || kind == QLatin1String("link")) {
            QFile f(root.filePath(QStringLiteral("file")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("0123456789");
            f.close();
            if (kind == QLatin1String("link"))
                QVERIFY(QFile::link(root.filePath(QStringLiteral("file")), path));
        } else if (kind == QLatin1String("empty")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("large")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(largeBytes());
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == QLatin1String("dir")) {
            QVERIFY(QDir().mkpath(path));
        }
        QElapsedTimer clock;
        clock.start();
        const FileReadResult r = Fun::readRegularFile(path, limit);
        // The two-second bound catches a refusal that instead hangs, for example on a pipe with no
        // writer.
        QVERIFY(clock.elapsed() < 2000);
        QCOMPARE(r.ok, ok);
        if (kind == QLatin1String("large"))
            QVERIFY(r.data == largeBytes());
        else if (ok)
            QCOMPARE(r.data, kind == QLatin1String("empty") ? QByteArray() : QByteArray("0123456789"));
        else
            QVERIFY(!r.error.isEmpty() && r.data.isEmpty());
    }

    void unpack_data() {
        QTest::addColumn<QVector<Member>>("members");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QStringList>("files");
        // Each row gives the members, whether a program is found, its path relative to the output
        // folder, and files that must exist; the upper-case .EXE still counts.
        QTest::newRow("exe at top") << QVector<Member>{{"a.txt", "a"}, {"Tool_V1.EXE", "MZ"}} << true
                                    << "Tool_V1.EXE" << QStringList{"a.txt", "Tool_V1.EXE"};
        QTest::newRow("exe one folder down") << QVector<Member>{{"pkg/", ""}, {"pkg/tool.exe", "MZ"}} << true
                                             << "pkg/tool.exe" << QStringList{"pkg/tool.exe"};
        // A program two folders down is not looked for, so ok is false even though the files are
        // extracted.
        QTest::newRow("program two folders deep")
            << QVector<Member>{{"a/b/tool.exe", "MZ"}, {"a/readme.txt", "r"}} << false << ""
            << QStringList{"a/b/tool.exe", "a/readme.txt"};
        // With two programs, the one later in the archive is reported.
        QTest::newRow("last program wins") << QVector<Member>{{"one.exe", "1"}, {"d/two.exe", "2"}} << true
                                           << "d/two.exe" << QStringList{"one.exe", "d/two.exe"};
        // Without .exe, the executable bit alone marks a program.
        QTest::newRow("executable bit counts")
            << QVector<Member>{{"bin/LMQ472xToolBox_V0.0.018", "ELF", true}} << true
            << "bin/LMQ472xToolBox_V0.0.018" << QStringList{"bin/LMQ472xToolBox_V0.0.018"};
        // '..' and '.' parts are dropped rather than resolved: ../../evil.txt lands as evil.txt,
        // and ./ok/../tool.exe becomes ok/tool.exe.
        QTest::newRow("hostile dotdot stays inside")
            << QVector<Member>{{"../../evil.txt", "x"}, {"./ok/../tool.exe", "MZ"}} << true << "ok/tool.exe"
            << QStringList{"evil.txt", "ok/tool.exe"};
        // A leading slash and a drive prefix are stripped, backslashes become slashes and '?'
        // becomes '_', so C:\win\a?b.exe ends as win/a_b.exe.
        QTest::newRow("absolute and drive names")
            << QVector<Member>{{"/etc/evil.txt", "x"}, {"C:\\win\\a?b.exe", "MZ"}} << true << "win/a_b.exe"
            << QStringList{"etc/evil.txt", "win/a_b.exe"};
    }
    void unpack() {
        QFETCH(QVector<Member>, members);
        QFETCH(bool, ok);
        QFETCH(QString, exe);
        QFETCH(QStringList, files);
        QTemporaryDir root;
        const QString zip = root.filePath(QStringLiteral("in.zip"));
        QVERIFY(makeZip(zip, members));
        // The output folder sits two levels down and does not exist yet; unpackZip creates it.
        const QString out = root.filePath(QStringLiteral("x/out"));
        const UnpackResult r = Fun::unpackZip(zip, out);
        QCOMPARE(r.ok, ok);
        // exe_path is a path inside out, or empty when no program was found.
        QCOMPARE(r.exe_path, exe.isEmpty() ? QString() : QDir(out).filePath(exe));
        for (const QString& f : files)
            QVERIFY2(QFile::exists(QDir(out).filePath(f)), qPrintable(f));
        // Nothing escaped the output folder.
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"in.zip", "x"}));
        // Inside x only out exists, so no member climbed even one level up.
        QCOMPARE(QDir(root.filePath(QStringLiteral("x"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"out"});
        // Permissions are checked only when the last member was marked executable.
        if (!r.exe_path.isEmpty() && members.last().executable)
            QVERIFY(QFileInfo(r.exe_path).isExecutable());
    }

    // Archives made by the zip program with links stored as links (-y):
    // link members are skipped, modes lose group and other write, and the
    // program found is a regular file.
    void unpackLinksAndModes_data() {
        QTest::addColumn<QStringList>("members"); // name or name->target, in archive order
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("exe");
        // Link members are skipped, so the link zz.exe, though later in the archive, does not
        // displace tool.exe.
        QTest::newRow("link after the program")
            << QStringList{"tool.exe", "zz.exe->/bin/sh"} << true << "tool.exe";
        // When the only program is a link, no program is reported and ok is false.
        QTest::newRow("only a link program")
            << QStringList{"readme.txt", "tool.exe->/etc/passwd"} << false << "";
        // A link to a folder outside is skipped, and pkg.exe still unpacks.
        QTest::newRow("link to a folder outside")
            << QStringList{"out->../../..", "pkg.exe"} << true << "pkg.exe";
    }
    void unpackLinksAndModes() {
        QFETCH(QStringList, members);
        QFETCH(bool, ok);
        QFETCH(QString, exe);
        QTemporaryDir root;
        const QString src = root.filePath(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(src));
        QStringList names;
        for (const QString& m : members) {
            const QString name = m.section(QStringLiteral("->"), 0, 0);
            const QString link = m.section(QStringLiteral("->"), 1);
            const QString path = QDir(src).filePath(name);
            if (link.isEmpty()) {
                QFile f(path);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("MZ");
                f.close();
                // Files are made with 0777 or 0666 so the archive holds write for group and
                // others, which unpacking must drop.
                const mode_t mode = name.endsWith(QLatin1String(".exe")) ? 0777 : 0666;
                QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
            } else {
                QVERIFY(QFile::link(link, path));
            }
            names << name;
        }
        QProcess zip;
        zip.setWorkingDirectory(src);
        // -y stores links as links instead of the files they point to; names are given relative to
        // src.
        zip.start(QStringLiteral("zip"), QStringList{"-q", "-y", "../in.zip"} + names);
        QVERIFY(zip.waitForFinished(10000));
        QCOMPARE(zip.exitCode(), 0);

        const QString out = root.filePath(QStringLiteral("out"));
        const UnpackResult r = Fun::unpackZip(root.filePath(QStringLiteral("in.zip")), out);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.exe_path, exe.isEmpty() ? QString() : QDir(out).filePath(exe));
        for (const QString& m : members) {
            const QFileInfo info(QDir(out).filePath(m.section(QStringLiteral("->"), 0, 0)));
            if (m.contains(QStringLiteral("->"))) {
                // A skipped link leaves neither a file nor a link at its name.
                QVERIFY2(!info.exists() && !info.isSymLink(), qPrintable(m));
                continue;
            }
            QVERIFY(info.isFile() && !info.isSymLink());
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(info.filePath()).constData(), &st), 0);
            // 022 covers the group and other write bits.
            QCOMPARE(st.st_mode & 022, 0u); // archived as rw for everyone
            // Owner exec survives only on the .exe files, which were made 0777.
            QCOMPARE(bool(st.st_mode & S_IXUSR), info.fileName().endsWith(QLatin1String(".exe")));
        }
    }

    // Something already in the output folder on a member's way: a link is
    // never written through (the write would land elsewhere), and a pipe
    // is never opened (it would block).
    void unpackNeverThroughLinks_data() {
        QTest::addColumn<QVector<Member>>("members");
        QTest::addColumn<QString>("planted"); // name in the output folder
        QTest::addColumn<QString>("kind");    // "dirlink", "filelink" or "fifo"
        QTest::newRow("folder link on the way") << QVector<Member>{{"pkg/tool.exe", "MZ"}} << "pkg"
                                                << "dirlink";
        QTest::newRow("folder link at a folder member")
            << QVector<Member>{{"pkg/", ""}, {"pkg/a.txt", "a"}, {"t.exe", "MZ"}} << "pkg"
            << "dirlink";
        QTest::newRow("folder link two levels down")
            << QVector<Member>{{"a/", ""}, {"a/b/c/x.txt", "x"}, {"t.exe", "MZ"}} << "a/b"
            << "dirlink";
        // A link, and then a pipe, planted at the program's own name.
        QTest::newRow("file link at a member") << QVector<Member>{{"t.exe", "MZ"}} << "t.exe"
                                               << "filelink";
        QTest::newRow("named pipe at a member") << QVector<Member>{{"t.exe", "MZ"}} << "t.exe"
                                                << "fifo";
    }
    void unpackNeverThroughLinks() {
        QFETCH(QVector<Member>, members);
        QFETCH(QString, planted);
        QFETCH(QString, kind);
        QTemporaryDir root;
        const QString zip = root.filePath(QStringLiteral("in.zip"));
        QVERIFY(makeZip(zip, members));
        const QString out = root.filePath(QStringLiteral("out"));
        // elsewhere holds t.exe containing "keep"; a write through a planted link would change or
        // add to this folder.
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(writeFile(elsewhere + QStringLiteral("/t.exe"), "keep"));
        const QString at = out + QLatin1Char('/') + planted;
        // Parent folders of the planted name are made first, for example out/a for a/b.
        QVERIFY(QDir().mkpath(QFileInfo(at).absolutePath()));
        if (kind == QLatin1String("dirlink"))
            QVERIFY(QFile::link(elsewhere, at));
        else if (kind == QLatin1String("filelink"))
            QVERIFY(QFile::link(elsewhere + QStringLiteral("/t.exe"), at));
        else
            QVERIFY(makeNode(at, kind));

        // Every row must make unpackZip fail rather than write past the planted node.
        QVERIFY(!Fun::unpackZip(zip, out).ok);
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"t.exe"});
        QCOMPARE(readFile(elsewhere + QStringLiteral("/t.exe")), QByteArray("keep"));
        // The planted node is left as it was: still a link, or still a pipe.
        QCOMPARE(nodeKind(at), kind == QLatin1String("fifo") ? kind : QStringLiteral("link"));
    }

    // Both plain text and a missing file must fail.
    void unpackRejectsNonZip() {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("not.zip"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not an archive");
        f.close();
        QVERIFY(!Fun::unpackZip(path).ok);
        QVERIFY(!Fun::unpackZip(root.filePath(QStringLiteral("missing.zip"))).ok);
    }

    // With no output folder given, members unpack next to the archive.
    void unpackDefaultsToArchiveFolder() {
        QTemporaryDir root;
        const QString zip = root.filePath(QStringLiteral("in.zip"));
        QVERIFY(makeZip(zip, {{"t.exe", "MZ"}}));
        const UnpackResult r = Fun::unpackZip(zip);
        QVERIFY(r.ok);
        QCOMPARE(r.exe_path, root.filePath(QStringLiteral("t.exe")));
    }

    void killByName() {
        // A copy of sleep under a unique name, so nothing else is touched.
        QTemporaryDir root;
        const QString prog = root.filePath(QStringLiteral("lmqsleeper"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), prog));
        QProcess p;
        p.start(prog, {QStringLiteral("30")});
        QVERIFY(p.waitForStarted());
        // The partial name "lmqsleep" finds the running lmqsleeper; QTRY_VERIFY retries while the
        // process starts.
        QTRY_VERIFY(
            Fun::getWindowsRunProgram(QStringLiteral("lmqsleep")).contains(QStringLiteral("lmqsleeper")));
        // The tool never lists itself.
        const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QVERIFY(!Fun::getWindowsRunProgram(self).contains(self));
        // An empty stem must not match, and so end, every process.
        Fun::killNameTask(QString());
        // A folder path ending in a slash has an empty last part and must match nothing either.
        Fun::killNameTask(QStringLiteral("/some/folder/"));
        // The sleeper still running 200 ms later shows that neither call ended it.
        QVERIFY(!p.waitForFinished(200));
        // Given the full program path, the sleeper must end within 3 seconds.
        Fun::killNameTask(prog);
        QVERIFY(p.waitForFinished(3000));
    }

    void workThreadPause() {
        std::atomic<int> calls{0};
        // The callable runs on the worker thread, so the pass count is atomic.
        WorkThread t([&] { ++calls; }, QStringLiteral("test_thread"), 0.001);
        t.start();
        QTRY_VERIFY(calls.load() > 3);
        t.pause();
        QTest::qWait(30); // the pass under way may still finish
        // From here the count must not move for 100 ms while paused.
        const int frozen = calls.load();
        QTest::qWait(100);
        QCOMPARE(calls.load(), frozen);
        t.resume();
        QTRY_VERIFY(calls.load() > frozen);
        // Destruction stops and joins the thread while it runs.
    }

    void workThreadSwallowsErrors() {
        std::atomic<int> calls{0};
        // Every pass throws; the count passing 2 shows that the loop goes on after an exception.
        WorkThread t(
            [&] {
                ++calls;
                throw std::runtime_error("device gone");
            },
            QString(), 0.001);
        t.start();
        QTRY_VERIFY(calls.load() > 2);
    }

    void startStopThreadEnds() {
        std::atomic<int> calls{0};
        // stop must end the loop so the thread finishes and wait returns within 2 seconds.
        WorkStartStopThread t([&] { ++calls; }, QString(), 0.001);
        t.start();
        QTRY_VERIFY(calls.load() > 0);
        t.stop();
        QVERIFY(t.wait(2000));
    }
};

// Core-only application, since these helpers need no GUI.
QTEST_GUILESS_MAIN(TestFun)
#include "test_fun.moc"
