/*
 * Checks update_removal, which removes an old copy of the tool once a given process has ended. The
 * main test runs a short sleep process in place of the old tool and asks startRemoval to remove a
 * file or folder. It then checks that the target survives while that process runs, disappears
 * after it ends, that its neighbours stay, and that no helper script is left in the temp folder.
 * The other tests cover the shape of the script text, the refusal of a zero process id or an empty
 * target, and the conditions mayRemoveDir checks before a folder may be deleted.
 */
#include "platform/platform.h"
#include "update/update_removal.h"

#include "test_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Lists the removal scripts in the system temp folder; comparing the list before and after a run
// shows whether the run deleted its own script.
QStringList leftoverScripts() {
    return QDir(QDir::tempPath()).entryList({QStringLiteral("lmq_remove_*")}, QDir::Files);
}
} // namespace

class TestUpdateRemoval : public QObject {
    Q_OBJECT
private:
    // Holds every case's files and is removed with its contents when the test object is destroyed.
    QTemporaryDir tmp;

private Q_SLOTS:
    // A sleeping process stands for the old tool: the target goes only after
    // it ended, and only the target goes, whatever its name holds.
    void removesAfterProcessEnded_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("is_dir");
        QTest::newRow("file") << "LMQ472xToolBox_V0.0.017" << false;
        QTest::newRow("folder") << "LMQ472xToolBox_V0.0.017" << true;
        // These names hold quotes, command substitutions, a semicolon and a leading dash; if any
        // part reached a shell as code, the pwned files checked below would appear.
        QTest::newRow("hostile folder") << "a \"b\" $(touch pwned) `touch pwned2` 'c' ;rm -rf x" << true;
        QTest::newRow("hostile file") << "-rf $(touch pwned)" << false;
    }
    void removesAfterProcessEnded() {
        QFETCH(QString, name);
        QFETCH(bool, is_dir);
        // The data tag, with spaces turned into underscores, gives each row its own folder, so
        // rows never share a target.
        const QString base = tmp.path() + QStringLiteral("/case_") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        // The folder x sits beside the target so the test can see that a neighbouring folder
        // survives the removal.
        QVERIFY(QDir().mkpath(base + QStringLiteral("/x")));
        QVERIFY(writeFile(base + QStringLiteral("/keep.txt"), "keep"));
        const QString target = base + QLatin1Char('/') + name;
        if (is_dir)
            QVERIFY(writeFile(target + QStringLiteral("/inner/file.txt"), "old"));
        else
            QVERIFY(writeFile(target, "old"));
        const QStringList scripts_before = leftoverScripts();

        QProcess old_tool;
        // The process lives 1.5 s, so the check at 700 ms falls well inside its life and the
        // target must still be there.
        old_tool.start(QStringLiteral("sleep"), {QStringLiteral("1.5")});
        QVERIFY(old_tool.waitForStarted());
        QVERIFY(update_removal::startRemoval(old_tool.processId(), target, is_dir));
        QTest::qWait(700);
        QVERIFY(QFileInfo::exists(target)); // the old tool still runs
        QVERIFY(old_tool.waitForFinished(5000));
        // Polls for up to 5 s, since the removal happens in a separate process some time after the
        // old one ends.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(target), 5000);
        QVERIFY(QFile::exists(base + QStringLiteral("/keep.txt")));
        QVERIFY(QFileInfo(base + QStringLiteral("/x")).isDir());
        // The marker files are looked for both in the current folder and in the case folder, the
        // two places a stray command would most likely write them.
        QVERIFY(!QFile::exists(QStringLiteral("pwned")) && !QFile::exists(base + QStringLiteral("/pwned")));
        QVERIFY(!QFile::exists(QStringLiteral("pwned2")));
        // The script may delete itself a little after the target goes, hence the 3 s poll back to
        // the earlier list.
        QTRY_COMPARE_WITH_TIMEOUT(leftoverScripts(), scripts_before, 3000);
    }

    void scriptTakesNamesOnlyAsArguments() {
        const QString text = update_removal::scriptText();
        QVERIFY(text.startsWith(QLatin1String("#!/bin/sh\n")));
        // The script refers to the target only as a quoted "$target", so the name reaches its
        // commands as one argument.
        QVERIFY(text.contains(QLatin1String("\"$target\"")));
        // A zero process id or an empty target is refused at once, before any script starts.
        QVERIFY(!update_removal::startRemoval(0, tmp.path(), true));
        QVERIFY(!update_removal::startRemoval(12345, QString(), false));
    }

    void mayRemoveDir() {
        const QString old_dir = tmp.path() + QStringLiteral("/old");
        const QString new_dir = tmp.path() + QStringLiteral("/new");
        QVERIFY(QDir().mkpath(old_dir));
        QVERIFY(QDir().mkpath(new_dir));
        QString why;
        QVERIFY(!update_removal::mayRemoveDir(old_dir, new_dir + QStringLiteral("/tool"), &why));
        QCOMPARE(why, QStringLiteral("no installation marker"));
        // With the marker in the old folder and the new program outside it, removal is allowed.
        QVERIFY(writeFile(old_dir + QLatin1Char('/') + QLatin1String(platform::kInstallMarker), ""));
        QVERIFY(writeFile(new_dir + QStringLiteral("/tool"), ""));
        QVERIFY(update_removal::mayRemoveDir(old_dir, new_dir + QStringLiteral("/tool"), &why));
        // The new version inside the old folder keeps it.
        QVERIFY(writeFile(old_dir + QStringLiteral("/sub/tool"), ""));
        QVERIFY(!update_removal::mayRemoveDir(old_dir, old_dir + QStringLiteral("/sub/tool"), &why));
        // So does working in it.
        const QString cwd = QDir::currentPath();
        // Moving the current folder into a subfolder of the old one must block removal, whatever
        // the marker says.
        QDir::setCurrent(old_dir + QStringLiteral("/sub"));
        QVERIFY(!update_removal::mayRemoveDir(old_dir, new_dir + QStringLiteral("/tool"), &why));
        QCOMPARE(why, QStringLiteral("the working folder"));
        QDir::setCurrent(cwd);
        // The root folder, the home folder and a folder that does not exist are all refused.
        QVERIFY(!update_removal::mayRemoveDir(QStringLiteral("/"), new_dir, &why));
        QVERIFY(!update_removal::mayRemoveDir(QDir::homePath(), new_dir, &why));
        QVERIFY(!update_removal::mayRemoveDir(tmp.path() + QStringLiteral("/none"), new_dir, &why));
    }
};

QTEST_GUILESS_MAIN(TestUpdateRemoval)
#include "test_update_removal.moc"
