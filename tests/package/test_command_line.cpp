// The tool's command line, run as the real program.
#include <QProcess>
#include <QtTest>

// Starts the built program at LMQ_TOOL_PATH with each argument list and checks its exit code and
// what it prints on each stream.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void run_data();
    void run();
};

void TestCommandLine::run_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "LMQ472xToolBox 0.0.017\n"
                               << "";
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "LMQ472xToolBox 0.0.017\n"
                        << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--version"
                            << "";
    QTest::newRow("-h") << QStringList{"-h"} << 0 << "Usage: LMQ472xToolBox"
                        << "";
    // The Qt -platform option and its value must be accepted next to the tool's own --version.
    QTest::newRow("qt option passes, then version")
        << QStringList{"-platform", "offscreen", "--version"} << 0 << "0.0.017"
        << "";
    // Unknown options, stray positional arguments and a -platform without a value are all expected
    // to exit with code 2 and explain on stderr.
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << ""
                                    << "frobnicate";
    QTest::newRow("unknown short option") << QStringList{"-x"} << 2 << ""
                                          << "Try '--help'";
    QTest::newRow("positional argument") << QStringList{"file.ini"} << 2 << ""
                                         << "file.ini";
    QTest::newRow("option value missing") << QStringList{"-platform"} << 2 << ""
                                          << "platform";
}

void TestCommandLine::run() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);
    QProcess p;
    p.start(QStringLiteral(LMQ_TOOL_PATH), args);
    // Waits up to 10 s. NormalExit rules out a crash, which would give no meaningful exit code.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), exitCode);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    // An empty expected text always matches, because contains("") is true, so an empty column
    // means no check on that stream.
    QVERIFY2(out.contains(stdoutHas), qPrintable(out));
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
    // A rejected command line must print nothing to stdout.
    if (exitCode != 0)
        QVERIFY(out.isEmpty());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
