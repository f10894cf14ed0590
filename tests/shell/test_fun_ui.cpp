#include "fun/fun_ui.h"

#include <QApplication>
#include <QStyle>
#include <QtTest>

class TestFunUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void oneFileDialogAtATime() {
        FunUi fun;
        int shown = 0;
        QString nested = QStringLiteral("not asked");
        QString title_seen;
        fun.setDialogRunner([&](bool save, const QString& title, const QString&, const QString& filter) {
            ++shown;
            title_seen = title;
            // A second request while this dialog is up shows nothing.
            nested = fun.getOpenFile();
            return save ? QStringLiteral("/tmp/out.ini") : QString() + filter;
        });
        QCOMPARE(fun.getSaveFile({{"ini", ".ini"}}, QStringLiteral("a.ini")), QStringLiteral("/tmp/out.ini"));
        QCOMPARE(shown, 1);
        QCOMPARE(nested, QString());
        QCOMPARE(title_seen, QString()); // the default title is not passed on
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
