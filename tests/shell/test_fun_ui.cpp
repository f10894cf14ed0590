#include "fun/fun_ui.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <QtTest>

class TestFunUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneFileDialogAtATime() {
        FunUi fun;
        int shown = 0;
        QString nested = QStringLiteral("not asked");
        QString title_seen;
        bool raised = false;
        fun.setDialogRunner([&](bool save, const QString& title, const QString&, const QString& filter) {
            ++shown;
            title_seen = title;
            // The dialog as the platform shows it: titled as asked, and
            // pushed aside (minimised) by the user.
            QWidget dialog;
            dialog.setWindowTitle(title);
            dialog.showMinimized();
            // A second request while this dialog is up shows nothing and
            // brings the shown one back.
            nested = fun.getOpenFile();
            raised = !(dialog.windowState() & Qt::WindowMinimized);
            return save ? QStringLiteral("/tmp/out.ini") : QString() + filter;
        });
        QCOMPARE(fun.getSaveFile({{"ini", ".ini"}}, QStringLiteral("a.ini")), QStringLiteral("/tmp/out.ini"));
        QCOMPARE(shown, 1);
        QCOMPARE(nested, QString());
        QCOMPARE(title_seen, QString::fromUtf8(u8"另存为")); // the default title is the one looked for
        QVERIFY(raised);
        QVERIFY(!fun.dialogShown());
        QCOMPARE(fun.getOpenFile({{"ini", ".ini"}, {"all", "*"}}), QStringLiteral("ini (*.ini);;all (*)"));
        QCOMPARE(shown, 2);
    }

    void screenUnderCursor() {
        const std::optional<QRect> rect = FunUi::getCurrentScreenRect();
        QVERIFY(rect.has_value());
        QVERIFY(rect->width() > 0);
    }

    void standardIcon() { QVERIFY(!FunUi::getQtStdIcon(QStyle::SP_DialogOkButton).isNull()); }
};

QTEST_MAIN(TestFunUi)
#include "test_fun_ui.moc"
