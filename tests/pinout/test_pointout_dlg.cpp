// The real pinout tab driven through its widgets: pins hovered and clicked
// in the drawing, functions picked from the pin menu, pins ticked and
// unticked in the mode tree by mouse and Space, the conflict question
// answered both ways, frequencies typed, groups and chip types picked. Each
// step checks the settings, the group list, the trees and the drawing.
#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"
#include "config/config.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/gui_init.h"
#include "pinout/pinout_cfg_widgets.h"
#include "pinout/pinout_config_dlg.h"
#include "pinout/pinout_list_dlg.h"
#include "pinout/pinout_outputs.h"
#include "pinout/pinout_paint_dlg.h"
#include "pinout/pointout_dlg.h"
#include "pinout_fixture.h"
#include "splitter/splitter.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>

using namespace fixture;

namespace {

// The selection the BIG chip starts with, indexed from 0 for pin 1. Pin 1 is VDD, pin 7 RESET and
// pin 8 SWD_CLK, and the other pins are empty.
const QStringList kBigDefault{"VDD", "", "", "", "", "", "RESET", "SWD_CLK"};

// Runs fn on the next modal window or pop-up that opens.
void onModal(std::function<void(QWidget*)> fn) {
    // A dialog or menu runs its own event loop and blocks the call that opened it, so this must be
    // armed before that call. It polls every 20 ms and looks for a pop-up before a modal window.
    // On the first hit it stops and deletes itself, then runs fn. If nothing ever opens, the timer
    // keeps polling.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        QWidget* w = QApplication::activePopupWidget();
        if (!w)
            w = QApplication::activeModalWidget();
        if (!w)
            return;
        timer->stop();
        timer->deleteLater();
        fn(w);
    });
    timer->start();
}

// When text is given it receives the box's text and informative text joined by "|", which is the
// form the conflict check matches against.
void answer(QMessageBox::StandardButton button, QString* text = nullptr) {
    onModal([button, text](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        if (text)
            *text = box->text() + "|" + box->informativeText();
        box->button(button)->click();
    });
}

// Every action's text is collected into entries when asked. The matching action is made active and
// Return triggers it. An empty entry presses Escape instead, closing the menu without a choice.
void pickFromMenu(const QString& entry, QStringList* entries = nullptr) {
    onModal([entry, entries](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        QVERIFY(menu);
        for (QAction* a : menu->actions()) {
            if (entries)
                entries->append(a->text());
            if (a->text() == entry)
                menu->setActiveAction(a);
        }
        QTest::keyClick(menu, entry.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
}

// Press events carry the button in the held buttons. Release and move events report no buttons
// held, even a move sent between a press and its release.
void send(QWidget* w, QEvent::Type type, const QPointF& pos, Qt::MouseButton button = Qt::NoButton) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos.toPoint()), button,
                  type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// A fresh dialog is built for each test. dir is the working directory holding the library folder
// and the temporary configuration file.
class TestPointoutDlg : public QObject {
    Q_OBJECT
private:
    QTemporaryDir dir;
    std::unique_ptr<PointoutDlg> dlg;

    PaintPintoutView* paint() { return dlg->paint_dlg->paintWidget; }
    PinoutConfigDlg* config() { return dlg->config_dlg; }
    PinoutListDlg* list() { return dlg->list_dlg; }
    // The index of group g in the model's group list, or -1 when the chip has no such group.
    int group(const QString& g) { return dlg->model().data().group_list.indexOf(g); }
    QString setting(const char* key) { return gol.face_cfg->strCfg(key); }

    // Takes the pin's rectangle from the chip geometry, centred on the middle of the drawing
    // widget, and returns its centre. pin is 0-based, so pinCentre(1) is pin 2.
    QPointF pinCentre(int pin) {
        const ChipGeometry& geo = paint()->geometry();
        int side = 0, pos = 0;
        PinoutGeometry::pinSide(geo, pin, &side, &pos);
        const QPointF c(paint()->width() / 2.0, paint()->height() / 2.0);
        return PinoutGeometry::pinRect(geo, c, side, pos).center();
    }
    // The mode-tree item for function fun on pin (0-based) in the page of group grp.
    QTreeWidgetItem* item(const QString& grp, const QString& fun, int pin) {
        return config()->pinItem(group(grp), fun, pin);
    }
    // Picks the group in the list and checks that the configuration pane follows it to the same
    // index.
    void chooseGroup(const QString& g) {
        list()->listWidget->setCurrentRow(group(g));
        QCOMPARE(config()->group_idx, group(g));
    }
    // Scrolling first keeps visualItemRect on screen. The style then gives the check box's
    // rectangle inside the item, so the click lands on the indicator rather than on the text.
    void clickCheck(QTreeWidgetItem* it) {
        QTreeWidget* tree = it->treeWidget();
        tree->scrollToItem(it);
        QStyleOptionViewItem opt;
        opt.initFrom(tree);
        opt.rect = tree->visualItemRect(it);
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, tree);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
    }
    // The tree needs focus and a current item for Space to toggle that item's check.
    void pressSpace(QTreeWidgetItem* it) {
        QTreeWidget* tree = it->treeWidget();
        tree->setFocus();
        tree->setCurrentItem(it);
        QTest::keyClick(tree->viewport(), Qt::Key_Space);
    }

    // The selection, as the settings, the drawing and every tree show it.
    void expectSelection(const QStringList& sel, bool stored = true) {
        QCOMPARE(dlg->model().data().pin_sel_str, sel);
        // Before the first change the stored list is still the empty default.
        QCOMPARE(setting("PINOUT_SEL"), stored ? PinoutModel::toListForm(sel) : QString("[]"));
        const QList<PinSel>& drawn = paint()->input().pin_sel;
        for (int pin = 0; pin < sel.size(); ++pin) {
            const QStringList names = PinoutLibCtrl::getFunsName(dlg->model().data().pins_fun[pin]);
            // Drawn fun_idx is the selected name's position in the pin's function list, or -1 for
            // an empty selection.
            QCOMPARE(drawn[pin].fun_idx, sel[pin].isEmpty() ? -1 : names.indexOf(sel[pin]));
        }
        for (int g = 0; g < config()->pageCount(); ++g) {
            // Pages are built on demand, so each one is built before its tree is read.
            config()->ensurePage(g);
            QTreeWidget* tree = config()->modeTree(g);
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem* parent = tree->topLevelItem(i);
                bool any = false;
                for (int j = 0; j < parent->childCount(); ++j) {
                    QTreeWidgetItem* child = parent->child(j);
                    // Column 1 holds the 1-based pin number, hence the -1 to index sel.
                    const QString& s = sel[child->text(1).toInt() - 1];
                    // View 0 means the pin is free, 1 that this function is the pin's selection,
                    // and 2 that the pin carries another function. For example, with pin 2 on
                    // I2C0_SCL, the UART0_TX item of pin 2 is 2 and shows partially checked.
                    const int view = s.isEmpty() ? 0 : s == parent->text(0) ? 1 : 2;
                    any = any || view == 1;
                    QVERIFY2(PinoutConfigDlg::itemView(child) == view,
                             qPrintable(parent->text(0) + " pin " + child->text(1)));
                    QCOMPARE(child->checkState(0), view == 1   ? Qt::Checked
                                                   : view == 2 ? Qt::PartiallyChecked
                                                               : Qt::Unchecked);
                }
                // A function's top-level item is 1 when any of its pins selects it, otherwise 0.
                QCOMPARE(PinoutConfigDlg::itemView(parent), any ? 1 : 0);
            }
        }
        const QList<PinStateRules::GroupState> states = dlg->model().groupStates();
        // Each group's state in the list, and its text colour, must match the model's rules.
        for (int g = 0; g < states.size(); ++g) {
            QCOMPARE(list()->list_items_state[g], int(states[g]));
            QCOMPARE(list()->listWidget->item(g)->foreground().color(), PinoutListDlg::stateColor(states[g]));
        }
    }
    // Starts from kBigDefault and overwrites the given 0-based pins. For example, {{1,
    // "UART0_TX"}} puts UART0_TX on pin 2.
    QStringList sel(std::initializer_list<std::pair<int, QString>> changes) {
        QStringList s = kBigDefault;
        for (const auto& c : changes)
            s[c.first] = c.second;
        return s;
    }

    // A new tab on the settings as they stand (as at the next start).
    void reopenTab() {
        // The new dialog is built before the old one is released. It then reads the stored
        // settings, as a fresh start would.
        dlg = std::make_unique<PointoutDlg>();
        dlg->resize(1400, 800);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        // The face view is set up only after the window is exposed, so the drawing has its real
        // size.
        dlg->initFaceView();
    }
    void openTab(bool with_library = true) {
        // Each test starts from the temporary directory with no leftover configuration file or
        // library folder. The pack is written only when asked, and the library path setting points
        // at it.
        QDir::setCurrent(dir.path());
        QFile::remove("LMQ472xToolBox_config.temp");
        QDir("libs").removeRecursively();
        guiInit(qApp);
        gol.language->setModel(LGM_EN);
        if (with_library)
            QVERIFY(writeFile("libs/tab.pack", PinoutLibCtrl::encodePackBytes(bytes(tabLib()))));
        gol.face_cfg->setStrCfgValue("CHIP_RES_DIR", dir.path() + "/libs");
        reopenTab();
        dlg->reflashView();
        QCoreApplication::processEvents();
    }

private slots:
    // Runs after every test. The dialog is destroyed before guiShutdown, while the objects it
    // reads are still there.
    void cleanup() {
        dlg.reset();
        guiShutdown();
    }
    void paneWidths_data();
    void paneWidths();
    void opensOnTheStoredChip();
    void hoverAndPinMenu();
    void treeTicksAndConflict();
    void frequencyField();
    void configurationRows();
    void storedOutOfChoiceKept();
    void configurationPaneLanguage();
    void librarySearchOffTheGuiThread();
    void chipTypeBox();
    void undoRedoAndZoomKeys();
    void groupFilter();
    void configFileResetsTheViews();
    void noLibrary();
    void screenshots();
};

void TestPointoutDlg::paneWidths_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QList<int>>("expanded");
    // The middle pane starts closed. In these rows, opening it gives it a third of the total (1000
    // → 333, 600 → 200, 400 → 133), taken from the wider side pane. A middle pane that is already
    // open is left unchanged, and a zero total stays all zero.
    QTest::newRow("1000") << 1000 << QList<int>{220, 0, 780} << QList<int>{220, 333, 447};
    QTest::newRow("600") << 600 << QList<int>{150, 0, 450} << QList<int>{150, 200, 250};
    QTest::newRow("0") << 0 << QList<int>{0, 0, 0} << QList<int>{0, 0, 0};
}

void TestPointoutDlg::paneWidths() {
    QFETCH(int, total);
    QFETCH(QList<int>, widths);
    QFETCH(QList<int>, expanded);
    QCOMPARE(PointoutDlg::defaultPaneWidths(total), widths);
    QCOMPARE(PointoutDlg::expandConfigWidths(widths), expanded);
    QCOMPARE(PointoutDlg::expandConfigWidths({300, 0, 100}), (QList<int>{167, 133, 100}));
    QCOMPARE(PointoutDlg::expandConfigWidths({220, 50, 730}), (QList<int>{220, 50, 730}));
}

void TestPointoutDlg::opensOnTheStoredChip() {
    openTab();
    // The library holds three chip types and the stored one is the 8-pin BIG chip with seven
    // groups. The configuration pane starts at zero width.
    QCOMPARE(list()->chipTypeCbox->count(), 3);
    QCOMPARE(list()->chipTypeCbox->currentText(), QString("BIG QFN 8-PIN"));
    QCOMPARE(list()->listWidget->count(), 7);
    QCOMPARE(config()->pageCount(), 7);
    QCOMPARE(dlg->splitter->sizes().value(1), 0);
    QCOMPARE(dlg->splitter->sizes().value(0), 220);
    QCOMPARE(paint()->input().chip_name, QString("BIG"));
    // Nothing has changed yet, so the stored selection is still the empty default.
    expectSelection(kBigDefault, false);
    // Choosing a group opens the configuration pane.
    chooseGroup("UART0");
    QVERIFY(dlg->splitter->sizes().value(1) > 0);
    QCOMPARE(config()->modeStack->currentIndex(), group("UART0"));
    QVERIFY(config()->titlelabel->text().startsWith("UART0 "));
}

void TestPointoutDlg::hoverAndPinMenu() {
    openTab();
    // Hover: the pin is taken once; moving over the same pin repaints nothing.
    send(paint(), QEvent::MouseMove, pinCentre(1));
    QCOMPARE(paint()->moveOnPin(), 1);
    QCoreApplication::processEvents();
    const int painted = paint()->paintCount();
    send(paint(), QEvent::MouseMove, pinCentre(1) + QPointF(1, 1));
    QCoreApplication::processEvents();
    QCOMPARE(paint()->paintCount(), painted);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(paint(), &leave);
    QCOMPARE(paint()->moveOnPin(), -1);

    // Click pin 2, choose UART0_TX from its menu.
    QStringList entries;
    // The menu opens on the press and runs modally, so the picker is armed first. The entries are
    // "Reset State" followed by the pin's functions.
    pickFromMenu("UART0_TX", &entries);
    send(paint(), QEvent::MouseButtonPress, pinCentre(1), Qt::LeftButton);
    send(paint(), QEvent::MouseButtonRelease, pinCentre(1), Qt::LeftButton);
    QCOMPARE(entries, (QStringList{"Reset State", "P0.0", "UART0_TX", "I2C0_SCL"}));
    expectSelection(sel({{1, "UART0_TX"}}));
    QCOMPARE(list()->list_items_state[group("UART0")], int(PinStateRules::SELECT_NO_WARN));

    // Pin 4 takes UART0_TX: pin 2 is freed.
    pickFromMenu("UART0_TX");
    // A function goes on one pin at a time: putting UART0_TX on pin 4 clears it from pin 2.
    send(paint(), QEvent::MouseButtonPress, pinCentre(3), Qt::LeftButton);
    expectSelection(sel({{3, "UART0_TX"}}));

    // "Reset State" clears it; the power pin opens no menu.
    pickFromMenu("Reset State");
    send(paint(), QEvent::MouseButtonPress, pinCentre(3), Qt::LeftButton);
    expectSelection(kBigDefault);
    // Pin 1 is the power pin; pressing it must open no menu.
    send(paint(), QEvent::MouseButtonPress, pinCentre(0), Qt::LeftButton);
    QVERIFY(!QApplication::activePopupWidget());

    // A drag elsewhere moves the view; the wheel zooms, a zero angle does not.
    const QPointF far(5, 5);
    // A press away from every pin starts a drag, and the view moves by the drag's offset of (30,
    // 10).
    send(paint(), QEvent::MouseButtonPress, far, Qt::LeftButton);
    send(paint(), QEvent::MouseMove, far + QPointF(30, 10));
    send(paint(), QEvent::MouseButtonRelease, far + QPointF(30, 10), Qt::LeftButton);
    QCOMPARE(paint()->scalePos(), QPointF(30, 10));
    // One wheel notch upward zooms to 1.1. A purely horizontal angle must leave the scale as it
    // is.
    QWheelEvent up(QPointF(50, 50), paint()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(paint(), &up);
    QVERIFY(std::abs(paint()->scale() - 1.1) < 1e-9);
    QWheelEvent side(QPointF(50, 50), paint()->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(120, 0),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(paint(), &side);
    QVERIFY(std::abs(paint()->scale() - 1.1) < 1e-9);
}

void TestPointoutDlg::treeTicksAndConflict() {
    openTab();
    chooseGroup("UART0");
    // Tick UART0_TX on pin 2 with the mouse.
    clickCheck(item("UART0", "UART0_TX", 1));
    expectSelection(sel({{1, "UART0_TX"}}));
    // Space on pin 4's item moves it there.
    pressSpace(item("UART0", "UART0_TX", 3));
    expectSelection(sel({{3, "UART0_TX"}}));
    // Space again unticks it: the pin's other items go back to black.
    pressSpace(item("UART0", "UART0_TX", 3));
    expectSelection(kBigDefault);

    // Pin 2 carries UART0_TX; ticking I2C0_SCL on it asks first.
    clickCheck(item("UART0", "UART0_TX", 1));
    chooseGroup("I2C0");
    QString asked;
    // The answer is armed before the click that asks. No leaves pin 2 on UART0_TX; Yes later moves
    // it to I2C0_SCL.
    answer(QMessageBox::No, &asked);
    clickCheck(item("I2C0", "I2C0_SCL", 1));
    // The question names the pin by number and name.
    QVERIFY2(asked.startsWith("Pin 2 (P0.0) - The current pin has been used for UART0_TX|"),
             qPrintable(asked));
    expectSelection(sel({{1, "UART0_TX"}}));
    answer(QMessageBox::Yes);
    pressSpace(item("I2C0", "I2C0_SCL", 1));
    expectSelection(sel({{1, "I2C0_SCL"}}));
    // The warning icon of UART0 says which pin is in its way, in both languages.
    QListWidgetItem* uart = list()->listWidget->item(group("UART0"));
    QVERIFY2(uart->toolTip().contains("UART0_TX: Pin 2 (P0.0) is used for I2C0_SCL"),
             qPrintable(uart->toolTip()));
    QVERIFY(list()->listWidget->item(group("I2C0"))->toolTip().startsWith("In use"));
    // The tooltip is rebuilt from the current language only when the list refreshes.
    gol.language->setModel(LGM_CN);
    list()->refalshView();
    QVERIFY2(uart->toolTip().contains(QString::fromUtf8(u8"UART0_TX：引脚 2（P0.0）已用于 I2C0_SCL")),
             qPrintable(uart->toolTip()));
    gol.language->setModel(LGM_EN);
    list()->refalshView();
    // The UART0_TX item on pin 2 now shows the pin as taken by another function (2), and no pin
    // selects UART0_TX, so its top-level item shows 0.
    QCOMPARE(PinoutConfigDlg::itemView(item("UART0", "UART0_TX", 1)), 2);
    QCOMPARE(PinoutConfigDlg::itemView(item("UART0", "UART0_TX", 1)->parent()), 0);
    // The program's own re-checks never act: a plain click on the red item
    // is a user change and asks again.
    answer(QMessageBox::No);
    clickCheck(item("UART0", "UART0_TX", 1));
    expectSelection(sel({{1, "I2C0_SCL"}}));
}

void TestPointoutDlg::frequencyField() {
    openTab();
    chooseGroup("TIMER0");
    // TIMER0_OUT goes on pin 6. This gives the group a timer row, which must be visible.
    pressSpace(item("TIMER0", "TIMER0_OUT", 5));
    expectSelection(sel({{5, "TIMER0_OUT"}}));
    QListWidget* rows = config()->cfgList(group("TIMER0"));
    TimerOutCfgWidget* timer = nullptr;
    for (int i = 0; i < rows->count(); ++i) {
        if (auto* t = qobject_cast<TimerOutCfgWidget*>(rows->itemWidget(rows->item(i)))) {
            timer = t;
            QVERIFY(!rows->item(i)->isHidden());
        }
    }
    QVERIFY(timer);
    auto stored = [this] { return dlg->model().data().pins_cfg_sel.value(group("TIMER0")); };
    // A newly ticked timer output starts at 16000000.
    QCOMPARE(stored(), (GroupCfg{{"TIMER0_OUT", 0, 16000000}}));
    QLineEdit* edit = timer->freqEdit;
    edit->setFocus();
    edit->selectAll();
    // Each keystroke is stored at once, both in the model and in the settings.
    QTest::keyClicks(edit, "64000000");
    QCOMPARE(stored(), (GroupCfg{{"TIMER0_OUT", 0, 64000000}}));
    QCOMPARE(PinoutModel::readCfgList(setting("PINS_CFG_SEL")).value(group("TIMER0")), stored());
    // A further digit after 64000000 is refused and the text stays unchanged.
    QTest::keyClick(edit, Qt::Key_1);
    QCOMPARE(edit->text(), QString("64000000"));
    edit->selectAll();
    QTest::keyClicks(edit, "0");
    QCOMPARE(edit->text(), QString("0"));
    // A zero can be typed, but Return puts back the last stored value, 64000000.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), QString("64000000"));
    edit->selectAll();
    // The leading zero is dropped in the stored value, so "016" is kept as 16. The letter that
    // follows is refused.
    QTest::keyClicks(edit, "016");
    QCOMPARE(stored(), (GroupCfg{{"TIMER0_OUT", 0, 16}}));
    edit->selectAll();
    QTest::keyClicks(edit, "x");
    QCOMPARE(edit->text(), QString("16"));
    // Unticking the function removes its row's entry.
    pressSpace(item("TIMER0", "TIMER0_OUT", 5));
    QCOMPARE(stored(), GroupCfg{});
}

void TestPointoutDlg::configurationRows() {
    openTab();
    chooseGroup("I2C0");
    // SDA goes on pin 3. Only its row is shown; the SCL row stays hidden.
    pressSpace(item("I2C0", "I2C0_SDA", 2));
    QListWidget* rows = config()->cfgList(group("I2C0"));
    GpioCfgWidget* sda = nullptr;
    for (int i = 0; i < rows->count(); ++i) {
        auto* g = qobject_cast<GpioCfgWidget*>(rows->itemWidget(rows->item(i)));
        if (g && g->name() == "I2C0_SDA")
            sda = g;
        else if (g)
            QVERIFY(rows->item(i)->isHidden()); // SCL is not selected
    }
    QVERIFY(sda);
    // The I2C mode is fixed to output and cannot be changed. Pull offers two choices and starts on
    // pull-up, stored as 1.
    QCOMPARE(sda->modeBox->currentText(), QString("Output mode"));
    QVERIFY(!sda->modeBox->isEnabled());
    QCOMPARE(sda->pullBox->currentText(), QString("Pull-up"));
    QCOMPARE(sda->pullBox->count(), 2);
    QCOMPARE(dlg->model().data().pins_cfg_sel[group("I2C0")], (GroupCfg{{"I2C0_SDA", 0, 1}}));
    // Choice index 0 is stored as 0.
    sda->pullBox->setCurrentIndex(0);
    QCOMPARE(dlg->model().data().pins_cfg_sel[group("I2C0")], (GroupCfg{{"I2C0_SDA", 0, 0}}));
    // A group without settings rows gives the tree the whole height.
    chooseGroup("PWM0");
    // A group with no rows gets the whole height for its tree: the lower part of the splitter is
    // at zero.
    QCOMPARE(config()->vSplitter->sizes().value(1), 0);
    chooseGroup("P0");
    QVERIFY(config()->vSplitter->sizes().value(1) > 0);
}

// A stored entry outside its row's choices (pull-down on I2C) is kept,
// shown as its own entry and written to the overlay, until the user picks
// one of the row's choices.
void TestPointoutDlg::storedOutOfChoiceKept() {
    openTab();
    pressSpace(item("I2C0", "I2C0_SDA", 2));
    // Seven groups, with I2C0 second, so the I2C0_SDA entry sits at index 1. The value 2 is not
    // one of the row's two choices.
    const QString stored = "[[], [['I2C0_SDA', 0, 2]], [], [], [], [], []]";
    QCOMPARE(group("I2C0"), 1);
    gol.face_cfg->setStrCfgValue("PINS_CFG_SEL", stored);
    reopenTab();
    QCOMPARE(dlg->model().data().pins_cfg_sel.value(1), (GroupCfg{{"I2C0_SDA", 0, 2}}));
    // Reopening must neither change nor rewrite the out-of-choice value in the settings.
    QCOMPARE(setting("PINS_CFG_SEL"), stored);
    QVERIFY(PinoutOutputs::overlayText(dlg->model().data(), 2026).text.contains("bias-pull-down"));
    chooseGroup("I2C0");
    QListWidget* rows = config()->cfgList(group("I2C0"));
    GpioCfgWidget* sda = nullptr;
    for (int i = 0; i < rows->count(); ++i) {
        auto* g = qobject_cast<GpioCfgWidget*>(rows->itemWidget(rows->item(i)));
        if (g && g->name() == "I2C0_SDA")
            sda = g;
    }
    QVERIFY(sda);
    // The box gains a third entry for the stored value and shows it as current.
    QCOMPARE(sda->pullBox->count(), 3);
    QCOMPARE(sda->pullBox->currentText(), QString("Pull-down"));
    QCOMPARE(sda->pull(), 2);
    QCOMPARE(dlg->model().data().pins_cfg_sel.value(1), (GroupCfg{{"I2C0_SDA", 0, 2}}));
    // The user picks a choice of the row: the stored value's entry goes.
    sda->pullBox->setCurrentIndex(1);
    QCOMPARE(sda->pullBox->count(), 2);
    QCOMPARE(dlg->model().data().pins_cfg_sel.value(1), (GroupCfg{{"I2C0_SDA", 0, 1}}));
    QCOMPARE(setting("PINS_CFG_SEL"), QString("[[], [['I2C0_SDA', 0, 1]], [], [], [], [], []]"));
}

// Every text the configuration pane shows, on every page, with settings
// rows of each kind on show (port, input, I2C with a stored pull-down, timer
// output). Chinese leaves no English word: only names (pins, functions,
// groups, types: capitals and digits) and the unit Hz are Latin. The boxes'
// texts change with the language; the stored values do not.
void TestPointoutDlg::configurationPaneLanguage() {
    openTab();
    // Putting functions on pins 2, 3, 6 and 8 directly gives the pane a port row, an I2C row, a
    // timer row and an input row.
    dlg->paintPinSelectionUpdated(1, "P0.0");
    dlg->paintPinSelectionUpdated(2, "I2C0_SDA");
    dlg->paintPinSelectionUpdated(5, "TIMER0_OUT");
    dlg->paintPinSelectionUpdated(7, "ADC_CH0");
    // The I2C0_SDA entry is switched from pull-up (1) to pull-down (2) in the stored text, and the
    // tab is reopened on it.
    const QString stored = setting("PINS_CFG_SEL").replace("['I2C0_SDA', 0, 1]", "['I2C0_SDA', 0, 2]");
    QVERIFY(stored.contains("['I2C0_SDA', 0, 2]"));
    gol.face_cfg->setStrCfgValue("PINS_CFG_SEL", stored);
    reopenTab();
    QCOMPARE(setting("PINS_CFG_SEL"), stored);
    const QString overlay = PinoutOutputs::overlayText(dlg->model().data(), 2026).text;

    // The English words among the pane's texts, page by page.
    auto englishWords = [this] {
        // Rows of the pages built before go at the next turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList texts;
        for (int g = 0; g < config()->pageCount(); ++g) {
            // Choosing every group in turn builds and shows each page before its texts are
            // gathered.
            chooseGroup(dlg->model().data().group_list[g]);
            QTreeWidget* tree = config()->modeTree(g);
            for (int c = 0; c < tree->columnCount(); ++c)
                texts << tree->headerItem()->text(c);
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                for (int c = 0; c < tree->columnCount(); ++c)
                    texts << (*it)->text(c);
            for (QWidget* w : config()->findChildren<QWidget*>()) {
                if (auto* label = qobject_cast<QLabel*>(w))
                    texts << label->text();
                if (auto* box = qobject_cast<QComboBox*>(w))
                    for (int i = 0; i < box->count(); ++i)
                        texts << box->itemText(i);
                if (auto* edit = qobject_cast<QLineEdit*>(w))
                    texts << edit->text() << edit->placeholderText();
            }
        }
        QStringList words;
        const QRegularExpression word("[A-Za-z]+");
        for (const QString& text : texts) {
            for (auto m = word.globalMatch(text); m.hasNext();) {
                const QString w = m.next().captured();
                // Words written only in capitals, such as UART in "UART0", are taken as names and
                // skipped, as is the unit Hz. Any word with a lower-case letter counts as English.
                if (w != w.toUpper() && w != "Hz" && !words.contains(w))
                    words << w;
            }
        }
        return words;
    };
    auto sda = [this] {
        QListWidget* rows = config()->cfgList(group("I2C0"));
        for (int i = 0; i < rows->count(); ++i) {
            auto* g = qobject_cast<GpioCfgWidget*>(rows->itemWidget(rows->item(i)));
            if (g && g->name() == "I2C0_SDA")
                return g;
        }
        return static_cast<GpioCfgWidget*>(nullptr);
    };
    // The walk sees the rows: in English it finds their words.
    const QStringList english = englishWords();
    // These words prove the walk reaches the row widgets; without them an empty result in Chinese
    // would prove nothing.
    for (const char* w : {"Output", "Input", "Pull", "down", "Freq", "function"})
        QVERIFY2(english.contains(w), qPrintable(english.join(' ')));
    QVERIFY(sda());
    QCOMPARE(sda()->pullBox->currentText(), QString("Pull-down"));

    gol.language->setModel(LGM_CN);
    dlg->reflashView();
    QVERIFY2(englishWords().isEmpty(), qPrintable(englishWords().join(' ')));
    // With LMQ_SHOT_DIR set, the pane with each kind of row is kept there.
    const QString shots = qEnvironmentVariable("LMQ_SHOT_DIR");
    // Each page is chosen even without a shot directory, so the same pages are built either way.
    for (const char* g : {"P0", "TIMER0", "ADC"}) {
        chooseGroup(g);
        if (!shots.isEmpty())
            config()->grab().save(QString("%1/pane_cn_%2.png").arg(shots, g));
    }
    chooseGroup("I2C0");
    QCOMPARE(sda()->modeBox->currentText(), QString::fromUtf8(u8"输出模式"));
    QCOMPARE(sda()->pullBox->currentText(), QString::fromUtf8(u8"下拉"));
    QCOMPARE(sda()->pull(), 2);
    // The language changes only the texts shown. The stored setting and the overlay text must stay
    // exactly as before.
    QCOMPARE(setting("PINS_CFG_SEL"), stored);
    QCOMPARE(PinoutOutputs::overlayText(dlg->model().data(), 2026).text, overlay);

    gol.language->setModel(LGM_EN);
    dlg->reflashView();
    chooseGroup("I2C0");
    QCOMPARE(sda()->pullBox->currentText(), QString("Pull-down"));
    QCOMPARE(setting("PINS_CFG_SEL"), stored);
    // Picking a choice in Chinese stores its value.
    gol.language->setModel(LGM_CN);
    dlg->reflashView();
    chooseGroup("I2C0");
    // Choice index 1 is pull-up, stored as 1. It replaces the stored 2 in the settings.
    sda()->pullBox->setCurrentIndex(1);
    QCOMPARE(sda()->pullBox->currentText(), QString::fromUtf8(u8"上拉"));
    QCOMPARE(setting("PINS_CFG_SEL"), QString(stored).replace("['I2C0_SDA', 0, 2]", "['I2C0_SDA', 0, 1]"));
}

// The library folder search runs on a worker thread while the tab shows it
// is busy and the window keeps running its event loop.
void TestPointoutDlg::librarySearchOffTheGuiThread() {
    openTab();
    QThread* ran_on = nullptr;
    // ticked is set on the GUI thread and read by the worker, hence the atomic.
    std::atomic<bool> ticked{false};
    bool busy_seen = false;
    // The timer can only fire if the event loop runs while the search is going. It records whether
    // the tab was then disabled with a busy cursor.
    QTimer::singleShot(0, [&] {
        busy_seen = !dlg->isEnabled() && QApplication::overrideCursor() != nullptr;
        ticked = true;
    });
    // The worker spins until the GUI thread has ticked, for at most 10 s. runSearch is expected to
    // return only after the worker is done, and the test checks that it ran off the GUI thread.
    dlg->model().runSearch([&] {
        ran_on = QThread::currentThread();
        QDeadlineTimer limit(10000);
        while (!ticked && !limit.hasExpired())
            QThread::msleep(5);
    });
    QVERIFY(ran_on && ran_on != QThread::currentThread());
    QVERIFY(ticked);
    QVERIFY(busy_seen);
    // Once the search is done, the tab is enabled again and the override cursor is removed.
    QVERIFY(dlg->isEnabled());
    QVERIFY(!QApplication::overrideCursor());
    // A configuration file naming a library folder takes the same path.
    QVERIFY(writeFile("p.ini", ("PIN_CHIP_TYPE=0\nCHIP_RES_DIR=" + dir.path() + "/libs\n").toUtf8()));
    // Loading this file succeeds (1) and reloads the library, leaving the same three chip types.
    QCOMPARE(dlg->loadConfigFromFile("p.ini"), 1);
    QCOMPARE(list()->chipTypeCbox->count(), 3);
    QVERIFY(dlg->isEnabled());
}

void TestPointoutDlg::chipTypeBox() {
    openTab();
    chooseGroup("UART0");
    ExtendedComboBox* box = list()->chipTypeCbox;
    // Chip type 2 is the SMALL chip with three groups. Choosing it saves the type and rewrites the
    // stored selection for that chip.
    box->setCurrentIndex(2);
    QCOMPARE(gol.face_cfg->intCfg("PIN_CHIP_TYPE"), 2);
    QCOMPARE(list()->listWidget->count(), 3);
    QCOMPARE(config()->pageCount(), 3);
    QCOMPARE(paint()->input().chip_name, QString("SMALL"));
    QCOMPARE(setting("PINOUT_SEL"), PinoutModel::toListForm(dlg->model().data().pin_sel_str));
    // Typed text that matches nothing is not added and changes nothing.
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "NOSUCHCHIP");
    // Text that matches no chip must neither add an entry nor change the stored type.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    QCOMPARE(box->count(), 3);
    QCOMPARE(gol.face_cfg->intCfg("PIN_CHIP_TYPE"), 2);
    // An index the library cannot make current is refused; the box shows
    // the chip that is drawn.
    box->addItem("STALE");
    box->setCurrentIndex(3);
    // The box returns to the drawn chip later rather than within setCurrentIndex, so the
    // comparison polls. The stray entry is removed again.
    QTRY_COMPARE(box->currentIndex(), 2);
    QCOMPARE(box->count(), 3);
    QCOMPARE(gol.face_cfg->intCfg("PIN_CHIP_TYPE"), 2);
    box->setCurrentIndex(0);
    QCOMPARE(config()->pageCount(), 7);
    expectSelection(kBigDefault);
}

void TestPointoutDlg::undoRedoAndZoomKeys() {
    openTab();
    // Two changes in a row, which leave UART0_TX on pin 4 after starting on pin 2.
    dlg->paintPinSelectionUpdated(1, "UART0_TX");
    dlg->paintPinSelectionUpdated(3, "UART0_TX");
    expectSelection(sel({{3, "UART0_TX"}}));
    paint()->setFocus();
    // Ctrl+Z steps back to pin 2 and Ctrl+Shift+Z steps forward again.
    QTest::keyClick(paint(), Qt::Key_Z, Qt::ControlModifier);
    expectSelection(sel({{1, "UART0_TX"}}));
    QTest::keyClick(paint(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    expectSelection(sel({{3, "UART0_TX"}}));
    // Ctrl+= zooms in by 1.1, two Ctrl+- steps take the scale below 1, and Ctrl+0 resets it to
    // exactly 1.
    QTest::keyClick(paint(), Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY(std::abs(paint()->scale() - 1.1) < 1e-9);
    QTest::keyClick(paint(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(paint(), Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(paint()->scale() < 1);
    QTest::keyClick(paint(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(paint()->scale(), 1.0);
    // One right turn gives 90. Two left turns from there give -90, so the angle is not wrapped to
    // 270.
    dlg->paint_dlg->rightRota90Bt->click();
    QCOMPARE(paint()->rotate(), 90);
    dlg->paint_dlg->leftRota90Bt->click();
    dlg->paint_dlg->leftRota90Bt->click();
    QCOMPARE(paint()->rotate(), -90);
    QCOMPARE(PinoutPaintDlg::buttonTip(0, false), QString("Zoom in (Ctrl+=)"));
    QCOMPARE(dlg->paint_dlg->ampBt->toolTip(), QString("Zoom in (Ctrl+=)"));
}

void TestPointoutDlg::groupFilter() {
    openTab();
    // The filter matches function names regardless of case: "scl" leaves only I2C0.
    QTest::keyClicks(list()->filterEdit, "scl");
    QStringList shown;
    for (int i = 0; i < list()->listWidget->count(); ++i) {
        if (!list()->listWidget->item(i)->isHidden())
            shown << list()->listWidget->item(i)->text();
    }
    QCOMPARE(shown, QStringList{"I2C0"});
    // It also matches pin names: "p0.4" shows every group that has a function on that pin.
    list()->filterEdit->setText("p0.4"); // a pin name
    shown.clear();
    for (int i = 0; i < list()->listWidget->count(); ++i) {
        if (!list()->listWidget->item(i)->isHidden())
            shown << list()->listWidget->item(i)->text();
    }
    QCOMPARE(shown, (QStringList{"ADC", "P0", "SWD"}));
    list()->filterEdit->clear();
    // Clearing the filter shows the last of the seven groups again.
    QCOMPARE(list()->listWidget->item(6)->isHidden(), false);
}

void TestPointoutDlg::configFileResetsTheViews() {
    openTab();
    dlg->paintPinSelectionUpdated(2, "I2C0_SDA");
    // The saved file must carry the chip type as well: after switching to the SMALL chip, loading
    // it returns to type 0 with its seven pages and the saved selection.
    QVERIFY(dlg->saveConfigToFile(dir.path() + "/pin.ini"));
    list()->chipTypeCbox->setCurrentIndex(2);
    QCOMPARE(dlg->loadConfigFromFile(dir.path() + "/pin.ini"), 1);
    QCOMPARE(list()->chipTypeCbox->currentIndex(), 0);
    QCOMPARE(config()->pageCount(), 7);
    expectSelection(sel({{2, "I2C0_SDA"}}));
    // A file with no pinout settings is refused with -1, and the selection is left as it was.
    QVERIFY(writeFile(dir.path() + "/bad.ini", "RF_SERIAL_BAUD=9600\n"));
    QCOMPARE(dlg->loadConfigFromFile(dir.path() + "/bad.ini"), -1);
    expectSelection(sel({{2, "I2C0_SDA"}}));
}

void TestPointoutDlg::noLibrary() {
    // With no library the tab is empty. The input events and calls below run on the empty tab, and
    // the drawing must still render.
    openTab(false);
    QCOMPARE(list()->listWidget->count(), 0);
    QCOMPARE(list()->chipTypeCbox->count(), 0);
    QCOMPARE(config()->pageCount(), 0);
    send(paint(), QEvent::MouseMove, QPointF(150, 150));
    send(paint(), QEvent::MouseButtonPress, QPointF(150, 150), Qt::LeftButton);
    send(paint(), QEvent::MouseButtonRelease, QPointF(150, 150), Qt::LeftButton);
    QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(paint(), &up);
    QTest::keyClick(paint(), Qt::Key_Z, Qt::ControlModifier);
    dlg->setChipTypeChanged(0);
    dlg->paintPinSelectionUpdated(0, "");
    QVERIFY(paint()->grab().width() > 0);
    QCOMPARE(dlg->loadConfigFromFile(dir.path() + "/none.ini"), -1);
}

// Renders the tab in both languages, with the conflict question and a
// rotated chip; with LMQ_SHOT_DIR set the pictures are kept there.
void TestPointoutDlg::screenshots() {
    QTemporaryDir scratch;
    QString out = qEnvironmentVariable("LMQ_SHOT_DIR");
    if (out.isEmpty())
        out = scratch.path();
    openTab();
    dlg->paintPinSelectionUpdated(1, "UART0_TX");
    dlg->paintPinSelectionUpdated(2, "I2C0_SDA");
    dlg->paintPinSelectionUpdated(5, "TIMER0_OUT");
    chooseGroup("I2C0");
    for (int lang : {int(LGM_EN), int(LGM_CN)}) {
        gol.language->setModel(lang);
        dlg->reflashView();
        // Hovering pin 3 shows a hovered pin in the tab picture.
        send(paint(), QEvent::MouseMove, pinCentre(2));
        dlg->grab().save(QString("%1/tab_%2.png").arg(out).arg(lang));
        // Armed before the tick below. Ticking UART0_RX on pin 3, which carries I2C0_SDA, asks the
        // conflict question. The picture of the box is saved, then No keeps the pin as it is.
        onModal([out, lang](QWidget* w) {
            w->grab().save(QString("%1/conflict_%2.png").arg(out).arg(lang));
            qobject_cast<QMessageBox*>(w)->button(QMessageBox::No)->click();
        });
        chooseGroup("UART0");
        clickCheck(item("UART0", "UART0_RX", 2));
        chooseGroup("I2C0");
    }
    // Switching back to chip type 0 and then calling setRotate(true) gives the rotated picture.
    list()->chipTypeCbox->setCurrentIndex(0);
    paint()->setRotate(true);
    QVERIFY(dlg->grab().save(out + "/rotated.png"));
    // The English and Chinese pictures, of the tab and of the question, must each be a readable
    // image.
    for (const char* name : {"tab_0.png", "tab_1.png", "conflict_0.png", "conflict_1.png"})
        QVERIFY2(!QImage(out + "/" + name).isNull(), name);
}

QTEST_MAIN(TestPointoutDlg)
#include "test_pointout_dlg.moc"
