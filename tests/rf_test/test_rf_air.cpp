// The simulated air between RF test boards lives in a folder of the user's
// own: a shared or foreign folder is refused, and links planted where a
// board writes never lead its writes to another file.
#include "rf_test_board/rf_air.h"
#include "test_util.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TestRfAir : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls cleanup after each test function and after each data row, so a base folder set
    // through setBaseDir in one run does not carry over to the next.
    void cleanup() { RfAir::setBaseDir(QString()); }
    void defaultFolderIsPerUser();
    void unsafeFolderRefused_data();
    void unsafeFolderRefused();
    void plantedLinksNotFollowed();
};

void TestRfAir::defaultFolderIsPerUser() {
    // The default folder name ends in the real user id, so each user gets their own air folder;
    // for uid 1000 the expected path is /tmp/lmq472x-air-1000.
    QCOMPARE(RfAir::baseDir(), QStringLiteral("/tmp/lmq472x-air-%1").arg(::getuid()));
}

// Each row names a setup in "what", which unsafeFolderRefused matches exactly, and a piece of text
// that the refusal message in error() must contain.
void TestRfAir::unsafeFolderRefused_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("base writable by others") << "base 0777"
                                             << "writable by group or others";
    QTest::newRow("air writable by group") << "air 0770"
                                           << "writable by group or others";
    QTest::newRow("air is a link") << "air link"
                                   << "not a directory";
    QTest::newRow("base is a link") << "base link"
                                    << "not a directory";
}

void TestRfAir::unsafeFolderRefused() {
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Both paths lie inside a fresh temporary folder. elsewhere/x is a private 0700 folder that
    // the planted links point to, so any write that followed a link would show up as a file there.
    const QString base = tmp.filePath("base"), elsewhere = tmp.filePath("elsewhere");
    QVERIFY(QDir().mkpath(elsewhere + "/x"));
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);
    ::chmod(QFile::encodeName(elsewhere + "/x").constData(), 0700);
    // With "base link", base itself is a link to elsewhere. Otherwise base is a real folder, mode
    // 0777 for "base 0777" and 0700 for the other rows, so each row breaks only one rule.
    if (what == "base link") {
        QVERIFY(QFile::link(elsewhere, base));
    } else {
        QVERIFY(QDir().mkpath(base));
        ::chmod(QFile::encodeName(base).constData(), what == "base 0777" ? 0777 : 0700);
        // The air folder is base/x, after the "x" passed to RfAir. "air link" plants it as a link
        // to elsewhere/x, and "air 0770" makes it a real folder that the group can write to.
        if (what == "air link")
            QVERIFY(QFile::link(elsewhere + "/x", base + "/x"));
        else if (what == "air 0770") {
            QVERIFY(QDir().mkpath(base + "/x"));
            ::chmod(QFile::encodeName(base + "/x").constData(), 0770);
        }
    }
    RfAir::setBaseDir(base);
    RfAir air(QStringLiteral("x"));
    // A refused folder leaves the air disabled. QVERIFY2 prints the actual message when the reason
    // text is missing.
    QVERIFY(!air.enabled());
    QVERIFY2(air.error().contains(reason), qPrintable(air.error()));
    air.startTransmission(5, 1, 625, 0); // no air: nothing written anywhere
    // elsewhere/x was created empty, so any file in it would be a transmission written through a
    // link.
    QCOMPARE(QDir(elsewhere + "/x").entryList(QDir::Files).size(), 0);
}

void TestRfAir::plantedLinksNotFollowed() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString victim = tmp.filePath("victim.txt");
    QVERIFY(writeFile(victim, "precious\n"));
    const QString air_dir = tmp.filePath("base/x");
    // Both folders are set to 0700 so the air is accepted. The refusal has to come from the folder
    // rules, and here the folders break none of them, leaving only the links to test.
    QVERIFY(QDir().mkpath(air_dir));
    ::chmod(QFile::encodeName(tmp.filePath("base")).constData(), 0700);
    ::chmod(QFile::encodeName(air_dir).constData(), 0700);
    // The names a board of this process writes through, planted as links.
    for (int n = 1; n <= 64; ++n)
        QVERIFY(QFile::link(victim, QStringLiteral("%1/%2-%3.tx.new").arg(air_dir).arg(::getpid()).arg(n)));
    // The 64 links cover the names <pid>-1.tx.new to <pid>-64.tx.new in base/x; for pid 4242 the
    // first is 4242-1.tx.new. Each one points at victim.txt.
    RfAir::setBaseDir(tmp.filePath("base"));
    {
        RfAir air(QStringLiteral("x"));
        QVERIFY2(air.enabled(), qPrintable(air.error()));
        // The last argument here, 10, is the count that the second board later reads back through
        // packetsOnAir.
        air.startTransmission(5, 1, 625, 10);
        QCOMPARE(readFile(victim), QByteArray("precious\n"));
        // The board's own file is a real file holding its transmission.
        const QStringList own = QDir(air_dir).entryList({"*.tx"}, QDir::Files);
        // Exactly one .tx file must exist. The .tx.new links do not match the "*.tx" filter, so
        // they are not counted.
        QCOMPARE(own.size(), 1);
        const QFileInfo info(air_dir + '/' + own.first());
        QVERIFY(info.isFile() && !info.isSymLink());
        QVERIFY(readFile(info.filePath()).startsWith("pid "));
        // A second board of this air hears it.
        RfAir other(QStringLiteral("x"), 2);
        QVERIFY(other.enabled());
        QCOMPARE(other.packetsOnAir(5, 1, 0, INT64_MAX), 10);
    }
    // Both boards have been destroyed by now, so this check also covers anything they write while
    // being torn down.
    QCOMPARE(readFile(victim), QByteArray("precious\n"));
}

QTEST_GUILESS_MAIN(TestRfAir)
#include "test_rf_air.moc"
