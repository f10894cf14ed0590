// The one way files are written: through links to the final target, never
// over a pipe, socket or folder, whole or not at all; on scratch pipes and
// sockets in a temporary folder.
#include "fun/safe_write.h"
#include "test_util.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

// A path to root/real/t reached the way `via` names.
QString reach(const QString& root, const QString& via) {
    const QString target = root + "/real/t";
    if (via == "direct")
        return target;
    if (via == "link") {
        QFile::link(target, root + "/l");
        return root + "/l";
    }
    if (via == "two links") {
        QFile::link(target, root + "/l1");
        QFile::link(root + "/l1", root + "/l2");
        return root + "/l2";
    }
    // A relative link read through a link to its folder: "../real/t" from
    // real/, not from where the folder link stands.
    QDir().mkpath(root + "/a/b");
    QFile::link(root + "/real", root + "/a/b/dir");
    QFile::link("../real/t", root + "/real/rel");
    return root + "/a/b/dir/rel";
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class TestSafeWrite : public QObject {
    Q_OBJECT
private slots:
    void writeFile_data();
    void writeFile();
    void linkLoopRefused();
    void pipeSwappedInBeforeCommit();
    void writeAllOrNothing_data();
    void writeAllOrNothing();
    void renameInto_data();
    void renameInto();
    void sameFileAndInside();
};

void TestSafeWrite::writeFile_data() {
    QTest::addColumn<QString>("kind"); // what stands at the final target
    QTest::addColumn<QString>("via");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QString>("reason");
    for (const QString via : {"direct", "link", "two links", "relative link through a folder link"}) {
        const QByteArray v = via.toUtf8();
        QTest::newRow(("new file, " + v).constData()) << "none" << via << true << "";
        QTest::newRow(("regular file, " + v).constData()) << "file" << via << true << "";
        QTest::newRow(("named pipe, " + v).constData()) << "fifo" << via << false << "named pipe";
        QTest::newRow(("socket, " + v).constData()) << "socket" << via << false << "socket";
        QTest::newRow(("folder, " + v).constData()) << "folder" << via << false << "folder";
    }
}

// Links are followed and stay links; what is written is the final target,
// replaced only when it is a regular file (or missing); nothing else is
// left beside it.
void TestSafeWrite::writeFile() {
    QFETCH(QString, kind);
    QFETCH(QString, via);
    QFETCH(bool, written);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    const QString root = tmp.path();
    const QString target = root + "/real/t";
    QVERIFY(QDir().mkpath(root + "/real"));
    if (kind != "none")
        QVERIFY(makeNode(target, kind, "old"));
    const QString path = reach(root, via);
    const QStringList before = entries(root + "/real");

    QString why;
    QCOMPARE(safe_write::writeFile(path, "new", &why), written);
    QCOMPARE(nodeKind(target), written ? QString("file") : kind);
    if (written)
        QCOMPARE(readFile(target), QByteArray("new"));
    else
        QVERIFY2(why.contains(reason) && why.contains(target), qPrintable(why));
    if (via != "direct")
        QCOMPARE(nodeKind(path), QString("link"));
    QStringList after = before;
    if (kind == "none" && written)
        after << "t";
    after.sort();
    QStringList now = entries(root + "/real");
    now.sort();
    QCOMPARE(now, after);

    // The same rule through the QSaveFile form the stream writers use.
    SafeSaveFile file(path);
    QCOMPARE(file.open(QIODevice::WriteOnly), written);
    if (!written)
        QVERIFY(file.errorString().contains(reason));
}

void TestSafeWrite::linkLoopRefused() {
    QTemporaryDir tmp;
    QVERIFY(QFile::link(tmp.filePath("b"), tmp.filePath("a")));
    QVERIFY(QFile::link(tmp.filePath("a"), tmp.filePath("b")));
    QString why;
    QVERIFY(!safe_write::writeFile(tmp.filePath("a"), "x", &why));
    QVERIFY2(!why.isEmpty(), "a reason");
    QCOMPARE(nodeKind(tmp.filePath("a")), QString("link"));
}

// A pipe put at the name while the file was written is left in place.
void TestSafeWrite::pipeSwappedInBeforeCommit() {
    QTemporaryDir tmp;
    const QString target = tmp.filePath("t");
    QVERIFY(makeNode(target, "file", "old"));
    QVERIFY(QFile::link(target, tmp.filePath("l")));
    SafeSaveFile file(tmp.filePath("l"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("new"), qint64(3));
    QVERIFY(QFile::remove(target));
    QVERIFY(makeNode(target, "fifo"));
    QVERIFY(!file.commit());
    QVERIFY(file.errorString().contains("named pipe"));
    QCOMPARE(nodeKind(target), QString("fifo"));
    QCOMPARE(entries(tmp.path()), (QStringList{"l", "t"}));
}

void TestSafeWrite::writeAllOrNothing_data() {
    QTest::addColumn<QString>("second"); // how the second output's target is spoiled
    QTest::addColumn<bool>("ok");
    QTest::newRow("all fine") << "" << true;
    QTest::newRow("link to a named pipe") << "fifo" << false;
    QTest::newRow("a folder") << "folder" << false;
    QTest::newRow("folder missing") << "missing" << false;
    QTest::newRow("same file twice") << "twice" << false;
}

// Outputs written together: one that cannot be written leaves every target
// as it was.
void TestSafeWrite::writeAllOrNothing() {
    QFETCH(QString, second);
    QFETCH(bool, ok);
    QTemporaryDir tmp;
    const QString first = tmp.filePath("a.overlay");
    QString other = tmp.filePath("b.pdf");
    QVERIFY(makeNode(first, "file", "old a"));
    if (second == "fifo") {
        QVERIFY(makeNode(tmp.filePath("pipe"), "fifo"));
        QVERIFY(QFile::link(tmp.filePath("pipe"), other));
    } else if (second == "folder") {
        QVERIFY(makeNode(other, "folder"));
    } else if (second == "missing") {
        other = tmp.filePath("no/b.pdf");
    } else if (second == "twice") {
        other = first;
    } else {
        QVERIFY(makeNode(other, "file", "old b"));
    }
    QString why;
    QString failed;
    QCOMPARE(safe_write::writeAll({{first, "new a"}, {other, "new b"}}, &why, &failed), ok);
    QCOMPARE(readFile(first), ok ? QByteArray("new a") : QByteArray("old a"));
    if (ok) {
        QCOMPARE(readFile(other), QByteArray("new b"));
        return;
    }
    QCOMPARE(failed, other);
    QVERIFY(!why.isEmpty());
    QStringList left = entries(tmp.path());
    left.removeAll("a.overlay");
    left.removeAll("b.pdf");
    left.removeAll("pipe");
    QVERIFY2(left.isEmpty(), qPrintable(left.join(' '))); // no temporary file stays
}

void TestSafeWrite::renameInto_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("moved");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("nothing yet") << "none" << true;
    QTest::newRow("named pipe") << "fifo" << false;
    QTest::newRow("socket") << "socket" << false;
}

// A finished file renamed over a link's target, never over a pipe.
void TestSafeWrite::renameInto() {
    QFETCH(QString, kind);
    QFETCH(bool, moved);
    QTemporaryDir tmp;
    const QString target = tmp.filePath("real/t");
    QVERIFY(QDir().mkpath(tmp.filePath("real")));
    if (kind != "none")
        QVERIFY(makeNode(target, kind, "old"));
    QVERIFY(QFile::link(target, tmp.filePath("l")));
    QVERIFY(makeNode(tmp.filePath("real/part"), "file", "new"));
    QString why;
    QCOMPARE(safe_write::renameInto(tmp.filePath("real/part"), tmp.filePath("l"), &why), moved);
    QCOMPARE(nodeKind(tmp.filePath("l")), QString("link"));
    QCOMPARE(nodeKind(target), moved ? QString("file") : kind);
    QCOMPARE(QFile::exists(tmp.filePath("real/part")), !moved);
    if (moved)
        QCOMPARE(readFile(target), QByteArray("new"));
}

void TestSafeWrite::sameFileAndInside() {
    QTemporaryDir tmp;
    const QString a = tmp.filePath("inst/a");
    QVERIFY(makeNode(a, "file", "a"));
    QVERIFY(makeNode(tmp.filePath("b"), "file", "b"));
    QVERIFY(QFile::link(a, tmp.filePath("sym")));
    QVERIFY(::link(QFile::encodeName(a).constData(), QFile::encodeName(tmp.filePath("hard")).constData()) ==
            0);
    QVERIFY(QFile::link(tmp.filePath("inst"), tmp.filePath("dirlink")));
    QVERIFY(safe_write::sameFile(a, tmp.filePath("sym")));
    QVERIFY(safe_write::sameFile(a, tmp.filePath("hard")));
    QVERIFY(safe_write::sameFile(a, tmp.filePath("dirlink/../inst/a")));
    QVERIFY(!safe_write::sameFile(a, tmp.filePath("b")));
    QVERIFY(!safe_write::sameFile(a, tmp.filePath("inst/new")));
    QVERIFY(safe_write::isInside(tmp.filePath("dirlink/new"), tmp.filePath("inst")));
    QVERIFY(safe_write::isInside(tmp.filePath("sym"), tmp.filePath("inst")));
    QVERIFY(!safe_write::isInside(tmp.filePath("b"), tmp.filePath("inst")));
    QVERIFY(!safe_write::isInside(tmp.filePath("inst2"), tmp.filePath("inst")));
}

QTEST_GUILESS_MAIN(TestSafeWrite)
#include "test_safe_write.moc"
