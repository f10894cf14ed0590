// --version, --help and a wrong option on every program of the package, run
// as a user runs them, with no display.
#include <QProcess>
#include <QtTest>

namespace {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Run r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// "name=path|name=path|..." from the build.
QList<QPair<QString, QString>> programs() {
    QList<QPair<QString, QString>> list;
    for (const QString& entry : QStringLiteral(LMQ_PROGRAMS).split(QLatin1Char('|'))) {
        const int eq = entry.indexOf(QLatin1Char('='));
        list.append({entry.left(eq), entry.mid(eq + 1)});
    }
    return list;
}

} // namespace

class TestProgramOptions : public QObject {
    Q_OBJECT
private slots:
    void everyProgram_data();
    void everyProgram();
    void pinoutPackUsage();
};

void TestProgramOptions::everyProgram_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    for (const auto& p : programs())
        QTest::newRow(qPrintable(p.first)) << p.first << p.second;
}

void TestProgramOptions::everyProgram() {
    QFETCH(QString, name);
    QFETCH(QString, path);
    // The tool and the downloader go by their own names (LMQ472xToolBox),
    // the others by the name in /usr/bin.
    const QString own = QFileInfo(path).fileName();
    const Run version = run(path, {"--version"});
    QCOMPARE(version.code, 0);
    QVERIFY2(version.out == name + " 0.0.017\n" || version.out == own + " 0.0.017\n",
             qPrintable(version.out));
    QVERIFY2(version.err.isEmpty(), qPrintable(version.err));

    const Run help = run(path, {"--help"});
    QCOMPARE(help.code, 0);
    // A parser may show the path it was started by.
    const QRegularExpression usage("^Usage: (\\S*/)?(" + QRegularExpression::escape(name) + "|" +
                                   QRegularExpression::escape(own) + ") ");
    QVERIFY2(usage.match(help.out).hasMatch(), qPrintable(help.out));
    QVERIFY(help.out.contains("--version"));
    QVERIFY2(help.err.isEmpty(), qPrintable(help.err));

    // A wrong option: exit 2, nothing on standard output, and a short hint
    // instead of the whole help.
    const Run wrong = run(path, {"--no-such-option"});
    QCOMPARE(wrong.code, 2);
    QVERIFY(wrong.out.isEmpty());
    QVERIFY2(wrong.err.count('\n') <= 2 && wrong.err.contains("--help"), qPrintable(wrong.err));
    QVERIFY2(wrong.err.contains("no-such-option"), qPrintable(wrong.err));
}

// The usage lines show only the forms the program accepts.
void TestProgramOptions::pinoutPackUsage() {
    const auto list = programs();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [](const auto& p) { return p.first == QLatin1String("lmq-pinout-pack"); });
    QVERIFY(it != list.end());
    const Run help = run(it->second, {"-h"});
    QCOMPARE(help.code, 0);
    const QStringList lines = help.out.split('\n');
    QCOMPARE(lines.mid(0, 2),
             (QStringList{"Usage: lmq-pinout-pack --check LIBRARY.json",
                          "  or:  lmq-pinout-pack [--no-check] LIBRARY.json [-o OUT.pack]"}));
    QCOMPARE(run(it->second, {"--check", "a.json", "-o", "a.pack"}).code, 2);
    QCOMPARE(run(it->second, {"--check", "--no-check", "a.json"}).code, 2);
}

QTEST_GUILESS_MAIN(TestProgramOptions)
#include "test_program_options.moc"
