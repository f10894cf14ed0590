// The system ends the real program (termination, logout hang-up, Ctrl+C):
// it closes as its window would, so the settings reach the disk and the
// exit is clean.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// True once the process catches sig (its mask of caught signals in /proc),
// so the test never races the program's start.
bool catches(qint64 pid, int sig) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1;
    }
    return false;
}

} // namespace

class TestSystemQuit : public QObject {
    Q_OBJECT
private slots:
    void signalWritesSettings_data();
    void signalWritesSettings();
};

void TestSystemQuit::signalWritesSettings_data() {
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSystemQuit::signalWritesSettings() {
    QFETCH(int, sig);
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString settings = work.filePath(QStringLiteral("LMQ472xToolBox_config.temp"));
    QProcess tool;
    tool.setWorkingDirectory(work.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tool.setProcessEnvironment(env);
    tool.start(QStringLiteral(LMQ_TOOL_PATH), QStringList());
    QVERIFY(tool.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(tool.processId(), sig), 20000);
    QVERIFY(!QFile::exists(settings)); // written only when the tool closes
    QCOMPARE(::kill(static_cast<pid_t>(tool.processId()), sig), 0);
    QVERIFY(tool.waitForFinished(20000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    QFile file(settings);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("MAIN_FACE_VIEW"));
}

QTEST_GUILESS_MAIN(TestSystemQuit)
#include "test_system_quit.moc"
