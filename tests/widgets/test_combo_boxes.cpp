// The custom combo boxes: taking a designer box's place, widening while
// the list shows, type-to-filter and the Enter rule.
#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Sets four properties to distinctive values, so the tests can see whether a replacement box
// copied them.
QComboBox* designerBox(const QString& name) {
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setMinimumContentsLength(7);
    box->setStyleSheet(QStringLiteral("color: red;"));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

} // namespace

class TestComboBoxes : public QObject {
    Q_OBJECT
private slots:
    // A MyQComboBox built from a template in a grid takes the template's cell (1,2) and copies its
    // properties. It detaches the template and schedules it for deferred deletion; the QPointer
    // turns null once that deletion runs.
    void replacesInGrid() {
        QWidget form;
        auto* grid = new QGridLayout(&form);
        // A filler at (0,0) keeps the target from being the grid's first item.
        grid->addWidget(new QWidget, 0, 0);
        QPointer<QComboBox> tmpl = designerBox(QStringLiteral("port_box"));
        grid->addWidget(tmpl, 1, 2);
        form.show();
        auto* box = new MyQComboBox(&form, tmpl, grid);
        QCOMPARE(grid->itemAtPosition(1, 2)->widget(), box);
        QCOMPARE(box->objectName(), QStringLiteral("port_box"));
        QCOMPARE(box->minimumContentsLength(), 7);
        QCOMPARE(box->styleSheet(), QStringLiteral("color: red;"));
        QCOMPARE(box->sizeAdjustPolicy(), QComboBox::AdjustToContents);
        // The template's own font size: a pixel size of the line height
        // would draw the entries a third larger than the form's labels.
        QCOMPARE(box->font(), tmpl->font());
        QCOMPARE(grid->indexOf(tmpl), -1);
        QVERIFY(!tmpl->parent());
        // Only after posted DeferredDelete events are flushed is the template gone, which shows it
        // was removed with deferred deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(tmpl.isNull());
        QCOMPARE(form.findChildren<QComboBox*>().size(), 1);
    }

    void replacesInBoxLayout_data() {
        QTest::addColumn<bool>("extended");
        QTest::newRow("MyQComboBox") << false;
        QTest::newRow("ExtendedComboBox") << true;
    }
    // In a box layout the replacement takes the template's index, 1 between the two fillers, and
    // the item count stays 3, for both box classes.
    void replacesInBoxLayout() {
        QFETCH(bool, extended);
        QWidget form;
        auto* column = new QVBoxLayout(&form);
        column->addWidget(new QWidget);
        QComboBox* tmpl = designerBox(QStringLiteral("channel_box"));
        column->addWidget(tmpl);
        column->addWidget(new QWidget);
        QComboBox* box = extended ? static_cast<QComboBox*>(new ExtendedComboBox(&form, 12, tmpl, column))
                                  : new MyQComboBox(&form, tmpl, column);
        QCOMPARE(column->count(), 3);
        QCOMPARE(column->itemAt(1)->widget(), box);
        QCOMPARE(box->objectName(), QStringLiteral("channel_box"));
    }

    // A form layout is not one MyQComboBox replaces in: the designer box stays.
    void otherLayoutLeftAlone() {
        QWidget form;
        auto* rows = new QFormLayout(&form);
        QComboBox* tmpl = designerBox(QStringLiteral("kept"));
        rows->addRow(QStringLiteral("x"), tmpl);
        auto* box = new MyQComboBox(&form, tmpl, rows);
        // The template is still item 1, after the label at 0, and the new box keeps its own name.
        // It still gets an expanding horizontal policy.
        QCOMPARE(rows->indexOf(tmpl), 1);
        QVERIFY(box->objectName() != QStringLiteral("kept"));
        QCOMPARE(box->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    // The list opens at the longest entry's width; the layout width comes back.
    void popupWidens_data() {
        QTest::addColumn<bool>("extended");
        QTest::newRow("MyQComboBox") << false;
        QTest::newRow("ExtendedComboBox") << true;
    }
    // The 120-pixel form keeps the laid-out width small. showPopup first emits clicked once so the
    // owner can refill, then widens the box to calcDropDownFitWidth with no size limits left;
    // hidePopup brings back the layout width.
    void popupWidens() {
        QFETCH(bool, extended);
        QWidget form;
        auto* row = new QHBoxLayout(&form);
        QComboBox* box = extended ? static_cast<QComboBox*>(new ExtendedComboBox(&form))
                                  : static_cast<QComboBox*>(new MyQComboBox(&form));
        row->addWidget(box);
        form.setFixedWidth(120);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const int layout_width = box->width();
        int clicks = 0;
        // The owner refills the list when told; the width fits the new entries.
        auto refill = [&] {
            ++clicks;
            box->clear();
            box->addItems(
                {QStringLiteral("a"), QStringLiteral("VID_1234&PID_5678&MI_02 /dev/hidraw17 long name")});
        };
        if (extended)
            connect(static_cast<ExtendedComboBox*>(box), &ExtendedComboBox::clicked, refill);
        else
            connect(static_cast<MyQComboBox*>(box), &MyQComboBox::clicked, refill);
        box->showPopup();
        QCOMPARE(clicks, 1);
        const int wide = extended ? static_cast<ExtendedComboBox*>(box)->calcDropDownFitWidth()
                                  : static_cast<MyQComboBox*>(box)->calcDropDownFitWidth();
        QVERIFY(wide > layout_width);
        QCOMPARE(box->width(), wide);
        QCOMPARE(box->minimumWidth(), 0);
        // 16777215 is QWIDGETSIZE_MAX, Qt's default maximum width, so nothing caps the widened
        // box.
        QCOMPARE(box->maximumWidth(), 16777215);
        box->hidePopup();
        // QTRY_COMPARE polls, because the layout width may come back only after pending events are
        // handled.
        QTRY_COMPARE(box->width(), layout_width);
    }

    // Typing filters by substring in any case; Enter picks the first entry
    // containing the first match; an empty text keeps the last matches.
    void filterAndEnter_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("matches");
        QTest::addColumn<QString>("selected");
        QTest::newRow("37") << "37" << QStringList{"CH37 2476MHz", "137", "370"} << "CH37 2476MHz";
        QTest::newRow("any case") << "ch3" << QStringList{"CH37 2476MHz", "CH38 2478MHz"} << "CH37 2476MHz";
        QTest::newRow("later entry") << "70" << QStringList{"370"} << "370";
        QTest::newRow("no match keeps current") << "xyz" << QStringList{} << "CH0 2402MHz";
    }
    // Traces the rows in list order. "37" matches CH37, 137 and 370, and Enter picks CH37, the
    // first entry containing "37". "ch3" matches CH37 and CH38 whatever the case. "70" matches
    // only 370. "xyz" matches nothing, so index 0 stays.
    void filterAndEnter() {
        QFETCH(QString, typed);
        QFETCH(QStringList, matches);
        QFETCH(QString, selected);
        QWidget form;
        auto* row = new QHBoxLayout(&form);
        auto* box = new ExtendedComboBox(&form);
        row->addWidget(box);
        box->addItems({"CH0 2402MHz", "CH37 2476MHz", "CH38 2478MHz", "137", "370"});
        box->setCurrentIndex(0);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(box->isEditable());
        int activated = 0;
        connect(box, &QComboBox::textActivated, [&] { ++activated; });

        // The edit shows the current entry, CH0 2402MHz, so it is cleared first; otherwise
        // keyClicks would append to that text.
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), typed);
        QCOMPARE(box->findListItems(), matches);
        QCOMPARE(box->filterModel()->rowCount(), matches.size());
        box->lineEdit()->clear(); // an empty text leaves the matches
        QCOMPARE(box->findListItems(), matches);
        // Clearing emptied the edit, so the typed text is put back before Enter, while the kept
        // matches still hold.
        box->lineEdit()->setText(typed);

        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(box->currentText(), selected);
        // The count stays 5: the entry an editable QComboBox would normally insert on Enter was
        // not added.
        QCOMPARE(box->count(), 5); // nothing typed was added as an entry
        QVERIFY(!box->filterCompleter()->popup()->isVisible());
    }

    // Typed text that is no entry, then Enter, on the box or on its edit
    // (where the completer's list passes keys on): three entries stay
    // three, the index stays, and the edit shows the current entry again.
    void typedTextNeverInserted_data() {
        QTest::addColumn<bool>("to_edit");
        QTest::newRow("Enter on the box") << false;
        QTest::newRow("Enter on the edit") << true;
    }
    // selectAll makes "zzz" replace "2 ms". changes counts currentIndexChanged and must stay 0 on
    // both Enter paths.
    void typedTextNeverInserted() {
        QFETCH(bool, to_edit);
        QWidget form;
        auto* row = new QHBoxLayout(&form);
        auto* box = new ExtendedComboBox(&form);
        row->addWidget(box);
        box->addItems({"1 ms", "2 ms", "5 ms"});
        box->setCurrentIndex(1);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        int changes = 0;
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), [&] { ++changes; });
        box->setFocus();
        box->lineEdit()->selectAll();
        QTest::keyClicks(box, QStringLiteral("zzz"));
        QCOMPARE(box->lineEdit()->text(), QStringLiteral("zzz"));
        // The cast is needed because QLineEdit* and ExtendedComboBox* do not convert to each
        // other, so the conditional operator would have no common type.
        QTest::keyClick(to_edit ? static_cast<QWidget*>(box->lineEdit()) : box, Qt::Key_Return);
        QCOMPARE(box->count(), 3);
        QCOMPARE(box->currentIndex(), 1);
        QCOMPARE(box->currentText(), QStringLiteral("2 ms"));
        QCOMPARE(changes, 0);
    }

    // The slot is called directly. A known text selects that entry (index 2) and emits
    // textActivated; an empty text changes nothing and emits nothing.
    void completerActivation() {
        ExtendedComboBox box;
        box.addItems({"0 dBm", "4 dBm", "-4 dBm"});
        QString text;
        connect(&box, &QComboBox::textActivated, [&](const QString& t) { text = t; });
        box.on_completer_activated(QStringLiteral("-4 dBm"));
        QCOMPARE(box.currentIndex(), 2);
        QCOMPARE(text, QStringLiteral("-4 dBm"));
        text.clear();
        box.on_completer_activated(QString());
        QCOMPARE(box.currentIndex(), 2);
        QVERIFY(text.isEmpty());
    }

    // Refilling the box (clear, then new entries), with or without a
    // filter typed, keeps the filter consistent with its source: Qt reports
    // no inconsistent change, and the filter still works afterwards.
    void refillKeepsFilterConsistent_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("no filter") << QString();
        QTest::newRow("filter typed") << QStringLiteral("B");
    }
    void refillKeepsFilterConsistent() {
        QFETCH(QString, typed);
        // The list is static because a message handler must be a lambda with no captures, so that
        // it converts to QtMessageHandler.
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
                if (type == QtWarningMsg)
                    warnings << msg;
            });
        {
            ExtendedComboBox box;
            box.addItems({"A QFN", "B QFN", "C BGA"});
            box.setCurrentIndex(1);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            if (!typed.isEmpty()) {
                box.setFocus();
                box.lineEdit()->selectAll();
                QTest::keyClicks(box.lineEdit(), typed);
            }
            // Two rounds also check a clear of a model that has already been refilled once.
            for (int round = 0; round < 2; ++round) {
                box.clear();
                box.addItems({"A QFN", "B QFN", "C BGA", "D LGA"});
                box.setCurrentIndex(2);
            }
            QCOMPARE(box.count(), 4);
            QCOMPARE(box.currentText(), QStringLiteral("C BGA"));
            // After the refills, "GA" must still filter to the two entries that contain it.
            box.findTextChanged(QStringLiteral("GA"));
            QCOMPARE(box.findListItems(), (QStringList{"C BGA", "D LGA"}));
        }
        // The previous handler is restored before the checks, so a failure message goes out in the
        // normal way.
        qInstallMessageHandler(previous);
        for (const QString& w : qAsConst(warnings))
            QVERIFY2(!w.contains(QLatin1String("inconsistent changes")), qPrintable(w));
    }

    void enterRule_data() {
        QTest::addColumn<QStringList>("matched");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("expected");
        QTest::newRow("first containing") << QStringList{"37"} << 0 << 1;
        QTest::newRow("case-sensitive containment") << QStringList{"ch37"} << 3 << 3;
        QTest::newRow("no matches: current") << QStringList{} << 2 << 2;
    }
    // The first matched text is looked for inside the entries, case-sensitively. "37" lands on
    // CH37 at index 1, ahead of 137. "ch37" is found in no entry, so the current index, 3, is
    // kept, as it is with no matches.
    void enterRule() {
        QFETCH(QStringList, matched);
        QFETCH(int, current);
        QFETCH(int, expected);
        const QStringList entries{"CH0", "CH37", "137", "370"};
        QCOMPARE(extendedComboEnterIndex(entries, matched, current), expected);
    }
};

QTEST_MAIN(TestComboBoxes)
#include "test_combo_boxes.moc"
