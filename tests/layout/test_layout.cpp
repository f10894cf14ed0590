// Every tab and inner page of the real main window, in both languages, at
// the smallest window size and at the default sizes of two common screens:
// nothing overlaps, no text is cut, nothing sticks out of the window, and
// switching inner pages does not move the controls around them.
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "layout_checks.h"
#include "main_face/gui_init.h"
#include "main_face/main_dlg.h"
#include "serial_port/hid_bridge.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Inner page switchers of a panel: tab widgets and stacks that are not the
// inside of a tab widget. New pages are found without naming them here.
QList<QWidget*> pageSwitchers(QWidget* panel) {
    QList<QWidget*> out;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (qobject_cast<QTabWidget*>(w))
            out << w;
        else if (qobject_cast<QStackedWidget*>(w) && !qobject_cast<QTabWidget*>(w->parentWidget()))
            out << w;
    }
    return out;
}

int pageCount(QWidget* switcher) {
    if (auto* tabs = qobject_cast<QTabWidget*>(switcher))
        return tabs->count();
    return static_cast<QStackedWidget*>(switcher)->count();
}

void showPage(QWidget* switcher, int index) {
    if (auto* tabs = qobject_cast<QTabWidget*>(switcher))
        tabs->setCurrentIndex(index);
    else
        static_cast<QStackedWidget*>(switcher)->setCurrentIndex(index);
}

int currentPage(QWidget* switcher) {
    if (auto* tabs = qobject_cast<QTabWidget*>(switcher))
        return tabs->currentIndex();
    return static_cast<QStackedWidget*>(switcher)->currentIndex();
}

// Brings the page that holds w to the front in every switcher above it.
void reveal(QWidget* w, QWidget* panel) {
    for (QWidget* child = w; child && child != panel; child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
    }
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    QStringList problems;
    QString shots = qEnvironmentVariable("LMQ_LAYOUT_SHOTS");

    void look(MainDlg& dlg, const QString& where) {
        settle();
        for (const QString& p : layoutProblems(&dlg))
            problems << where + QStringLiteral(": ") + p;
        if (!shots.isEmpty()) {
            QString name = where;
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
            dlg.grab().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

    // Each page of each switcher of the panel, the others left as they are.
    void visitPages(MainDlg& dlg, QWidget* panel, const QString& where) {
        for (QWidget* switcher : pageSwitchers(panel)) {
            reveal(switcher, panel);
            settle();
            if (!switcher->isVisible())
                continue;
            const int before = currentPage(switcher);
            const QRect place = QRect(switcher->mapTo(&dlg, QPoint(0, 0)), switcher->size());
            for (int i = 0; i < pageCount(switcher); ++i) {
                showPage(switcher, i);
                const QString page =
                    QStringLiteral("%1/%2 page %3").arg(where, switcher->objectName()).arg(i);
                look(dlg, page);
                // Its height may follow the page; where it starts and its
                // width may not, or the controls around it jump.
                const QRect now = QRect(switcher->mapTo(&dlg, QPoint(0, 0)), switcher->size());
                if (now.topLeft() != place.topLeft() || now.width() != place.width())
                    problems << page + QStringLiteral(": the page moves its switcher from %1,%2 width %3 to "
                                                      "%4,%5 width %6")
                                           .arg(place.x())
                                           .arg(place.y())
                                           .arg(place.width())
                                           .arg(now.x())
                                           .arg(now.y())
                                           .arg(now.width());
            }
            showPage(switcher, before);
        }
    }

private Q_SLOTS:
    // Boards other tests publish at the same time in the per-user folder
    // would change the lists measured here: this window sees its own, empty one.
    void initTestCase() {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("hid")));
        QVERIFY(QFile::setPermissions(dir.path() + QStringLiteral("/hid"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        HidBridge::setDir(dir.path() + QStringLiteral("/hid"));
    }
    void init() {
        QDir::setCurrent(dir.path());
        QFile::remove(QStringLiteral("LMQ472xToolBox_config.temp"));
        problems.clear();
    }

    void everyTabAndPageFits_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QSize>("size");
        // The smallest window, and 60 % of 1280x1024 and of 1920x1080.
        const QSize sizes[] = {QSize(700, 600), QSize(768, 614), QSize(1152, 648)};
        for (int lang : {int(LGM_CN), int(LGM_EN)})
            for (const QSize& s : sizes)
                QTest::addRow("%s %dx%d", lang == LGM_CN ? "cn" : "en", s.width(), s.height()) << lang << s;
    }
    void everyTabAndPageFits() {
        QFETCH(int, language);
        QFETCH(QSize, size);
        guiInit(qApp);
        gol.language->setModel(language);
        {
            MainDlg dlg;
            dlg.resize(size);
            dlg.show();
            QTRY_VERIFY_WITH_TIMEOUT(dlg.startupDone(), 5000);
            QCOMPARE(dlg.size(), size);
            QTabWidget* tabs = dlg.ui.mainTabWidget;
            const QString lang = language == LGM_CN ? QStringLiteral("cn") : QStringLiteral("en");
            for (int t = 0; t < tabs->count(); ++t) {
                tabs->setCurrentIndex(t);
                const QString where = QStringLiteral("%1 %2x%3 tab %4")
                                          .arg(lang)
                                          .arg(size.width())
                                          .arg(size.height())
                                          .arg(tabs->widget(t)->objectName());
                look(dlg, where);
                visitPages(dlg, tabs->widget(t), where);
            }
            dlg.close();
        }
        guiShutdown();
        problems.removeDuplicates();
        for (const QString& p : problems)
            qWarning().noquote() << p;
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 layout problems").arg(problems.size())));
    }
};

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
