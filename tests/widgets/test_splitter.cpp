// Arrow splitter: the collapse/restore rules as a table, then the real
// widget driven by mouse clicks on its handles.
#include "splitter/splitter.h"

#include <QtTest>

using Sizes = QList<int>;

class TestSplitter : public QObject {
    Q_OBJECT
private slots:
    // Handle i sits between pane i-1 and pane i. A left arrow folds pane i-1 into pane i and
    // stores its size at remembered[i-1]; a right arrow folds pane i into pane i-1 and stores
    // remembered[i]. The opposite arrow gives back the stored size. So {300,400,500} with the left
    // arrow of 1 becomes {0,700,500}, and restoring takes 300 back out of 700.
    void arrows_data() {
        QTest::addColumn<bool>("left");
        QTest::addColumn<int>("handle");
        QTest::addColumn<Sizes>("sizes");
        QTest::addColumn<Sizes>("remembered");
        QTest::addColumn<Sizes>("expected_sizes");
        QTest::addColumn<Sizes>("expected_remembered");
        const Sizes none{0, 0, 0};
        QTest::newRow("left arrow of 1 collapses pane 0")
            << true << 1 << Sizes{300, 400, 500} << none << Sizes{0, 700, 500} << Sizes{300, 0, 0};
        QTest::newRow("right arrow of 1 restores pane 0")
            << false << 1 << Sizes{0, 700, 500} << Sizes{300, 0, 0} << Sizes{300, 400, 500}
            << Sizes{300, 0, 0};
        QTest::newRow("right arrow of 2 collapses pane 2")
            << false << 2 << Sizes{300, 400, 500} << none << Sizes{300, 900, 0} << Sizes{0, 0, 500};
        QTest::newRow("left arrow of 2 restores pane 2")
            << true << 2 << Sizes{300, 900, 0} << Sizes{0, 0, 500} << Sizes{300, 400, 500}
            << Sizes{0, 0, 500};
        // A remembered 300 is not smaller than the neighbour's 200, so the neighbour is split in
        // half, 100 and 100. An equal remembered 300 likewise gives 150 and 150.
        QTest::newRow("remembered not smaller than neighbour: half")
            << false << 1 << Sizes{0, 200, 500} << Sizes{300, 0, 0} << Sizes{100, 100, 500}
            << Sizes{300, 0, 0};
        QTest::newRow("remembered equal to neighbour: half")
            << true << 1 << Sizes{300, 0, 500} << Sizes{0, 300, 0} << Sizes{150, 150, 500}
            << Sizes{0, 300, 0};
        // With nothing remembered the neighbour is halved: 701/2 truncates to 350 for the restored
        // pane, and the neighbour keeps 351.
        QTest::newRow("nothing remembered: half, truncated")
            << false << 1 << Sizes{0, 701, 500} << none << Sizes{350, 351, 500} << none;
        QTest::newRow("left arrow, left pane already collapsed: no change")
            << true << 1 << Sizes{0, 700, 500} << Sizes{300, 0, 0} << Sizes{0, 700, 500} << Sizes{300, 0, 0};
        QTest::newRow("right arrow, right pane already collapsed: no change")
            << false << 2 << Sizes{300, 900, 0} << none << Sizes{300, 900, 0} << none;
        QTest::newRow("both panes empty: no change")
            << true << 1 << Sizes{0, 0, 500} << none << Sizes{0, 0, 500} << none;
        // Collapsing stores the current 250 over the 300 remembered before.
        QTest::newRow("collapse replaces the remembered size")
            << true << 1 << Sizes{250, 450, 500} << Sizes{300, 0, 0} << Sizes{0, 700, 500}
            << Sizes{250, 0, 0};
        // Handle 0 has no pane on its left, and handle 3 is past the last pane; neither changes
        // anything.
        QTest::newRow("handle 0 (hidden first handle): no change")
            << true << 0 << Sizes{300, 400, 500} << none << Sizes{300, 400, 500} << none;
        QTest::newRow("handle past the end: no change")
            << false << 3 << Sizes{300, 400, 500} << none << Sizes{300, 400, 500} << none;
    }
    void arrows() {
        QFETCH(bool, left);
        QFETCH(int, handle);
        QFETCH(Sizes, sizes);
        QFETCH(Sizes, remembered);
        QFETCH(Sizes, expected_sizes);
        QFETCH(Sizes, expected_remembered);
        const SplitterArrowResult r = left ? splitterLeftArrow(sizes, remembered, handle)
                                           : splitterRightArrow(sizes, remembered, handle);
        QCOMPARE(r.sizes, expected_sizes);
        QCOMPARE(r.remembered, expected_remembered);
        // changed has to be true exactly when the returned sizes differ from the input.
        QCOMPARE(r.changed, expected_sizes != sizes);
    }

    // The arrow block is 4 handle widths tall: its top sits at 0, centred at (300-20)/2 = 140, or
    // at the bottom, 300-20 = 280.
    void arrowTop() {
        QCOMPARE(splitterArrowTop(0, 300, 5), 0);
        QCOMPARE(splitterArrowTop(1, 300, 5), 140);
        QCOMPARE(splitterArrowTop(2, 300, 5), 280);
    }

    // Three panes, arrows on handles 1 (top) and 2 (centred); clicks on the
    // arrows collapse and restore with the remembered sizes.
    void clicksOnHandles() {
        // setNextAddClick applies to the handle created by the next addWidget. Handle 1 gets top
        // arrows and handle 2 centred ones; the fourth pane's handle is plain. The total width of
        // 1200 plus three handles leaves 1200 pixels for the panes.
        Splitter splitter(Qt::Horizontal);
        splitter.addWidget(new QWidget);
        splitter.setNextAddClick(0, Qt::red);
        splitter.addWidget(new QWidget);
        splitter.setNextAddClick(1);
        splitter.addWidget(new QWidget);
        splitter.addWidget(new QWidget); // the flag is used up: a plain handle
        const int hw = splitter.handleWidth();
        splitter.resize(1200 + 3 * hw, 300);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        splitter.setSizes({300, 400, 500, 0});
        QCOMPARE(splitter.sizes(), (Sizes{300, 400, 500, 0}));

        QCOMPARE(splitter.itemsHandle().size(), 4);
        // handlesSize holds the remembered sizes, all zero before any collapse.
        QCOMPARE(splitter.handlesSize(), (Sizes{0, 0, 0, 0}));
        QVERIFY(!qobject_cast<SplitterHandle*>(splitter.handle(0)));
        QVERIFY(!qobject_cast<SplitterHandle*>(splitter.handle(3)));
        auto* h1 = qobject_cast<SplitterHandle*>(splitter.handle(1));
        auto* h2 = qobject_cast<SplitterHandle*>(splitter.handle(2));
        QVERIFY(h1 && h2);
        QCOMPARE(h1->index(), 1);
        QCOMPARE(h2->index(), 2);

        // The upper arrow covers y up to 2*hw and the lower arrow starts at 2*hw+1. Upper means
        // left, so it collapses pane 0; lower means right, so it restores pane 0.
        const int y1_upper = 1, y1_lower = 2 * hw + 1;
        QTest::mouseClick(h1, Qt::LeftButton, {}, QPoint(1, y1_upper));
        QCOMPARE(splitter.sizes(), (Sizes{0, 700, 500, 0}));
        QTest::mouseClick(h1, Qt::LeftButton, {}, QPoint(1, y1_lower));
        QCOMPARE(splitter.sizes(), (Sizes{300, 400, 500, 0}));

        // Handle 2's arrows start at the centred top: top2+3*hw lies in the lower (right) arrow
        // and collapses pane 2, and top2+hw lies in the upper arrow and restores it.
        const int top2 = splitterArrowTop(1, h2->height(), hw);
        QTest::mouseClick(h2, Qt::LeftButton, {}, QPoint(1, top2 + 3 * hw));
        QCOMPARE(splitter.sizes(), (Sizes{300, 900, 0, 0}));
        QTest::mouseClick(h2, Qt::LeftButton, {}, QPoint(1, top2 + hw));
        QCOMPARE(splitter.sizes(), (Sizes{300, 400, 500, 0}));
        // Restoring keeps the remembered 300 at index 0 and 500 at index 2.
        QCOMPARE(splitter.handlesSize(), (Sizes{300, 0, 500, 0}));

        // Below the arrows the handle is a plain grip: no arrow click.
        QTest::mouseClick(h1, Qt::LeftButton, {}, QPoint(1, 4 * hw + 5));
        // 4*hw+5 lies past the lower arrow's end at 4*hw, so the sizes stay as they were.
        QCOMPARE(splitter.sizes(), (Sizes{300, 400, 500, 0}));
    }

    // The style sheet comes from handleStyle(width), with a border radius of half the width,
    // rounded down: 3 gives 1px and 9 gives 4px. A width of 1 is raised to 3.
    void handleWidthAndStyle() {
        Splitter splitter;
        splitter.addWidget(new QWidget);
        splitter.setNextAddClick();
        splitter.addWidget(new QWidget);
        QCOMPARE(splitter.styleSheet(), Splitter::handleStyle(splitter.handleWidth()));
        splitter.setHandleWidth(1);
        QCOMPARE(splitter.handleWidth(), 3);
        QCOMPARE(splitter.styleSheet(),
                 QStringLiteral("QSplitter::handle{background:rgba(0, 191, 255, 100);border-radius:1px;}"));
        splitter.setHandleWidth(9);
        QCOMPARE(splitter.handleWidth(), 9);
        QCOMPARE(Splitter::handleStyle(9),
                 QStringLiteral("QSplitter::handle{background:rgba(0, 191, 255, 100);border-radius:4px;}"));
        auto* arrows = qobject_cast<SplitterHandle*>(splitter.handle(1));
        QVERIFY(arrows);
        // The arrows follow the width: the lower arrow now spans 18..36.
        QCOMPARE(arrows->arrowAt(18), 1);
        QCOMPARE(arrows->arrowAt(19), 2);
        QCOMPARE(arrows->arrowAt(36), 2);
        QCOMPARE(arrows->arrowAt(37), 0);
    }

    // A pane deleted with its handle leaves no dangling handle behind.
    void paneRemoved() {
        // Deleting the pane removes its handle from itemsHandle, so only the first stays. Clicks
        // on index 1 and an out-of-range 5 must then run without touching a removed handle.
        Splitter splitter;
        splitter.addWidget(new QWidget);
        splitter.setNextAddClick();
        auto* pane = new QWidget;
        splitter.addWidget(pane);
        delete pane;
        QCOMPARE(splitter.itemsHandle().size(), 1);
        splitter.setHandleWidth(6);
        splitter.onLeftClicked(1);
        splitter.onRightClicked(5);
    }

    // Painting runs the arrow drawing in every mode without trouble.
    void paints() {
        // grab() renders the splitter off screen for each mode 0 to 2, which runs the arrow
        // painting each time.
        Splitter splitter;
        splitter.addWidget(new QWidget);
        splitter.setNextAddClick(2, Qt::blue);
        splitter.addWidget(new QWidget);
        splitter.resize(200, 100);
        auto* arrows = qobject_cast<SplitterHandle*>(splitter.handle(1));
        for (int mode : {0, 1, 2}) {
            arrows->setClickView(6, mode);
            QCOMPARE(arrows->mode(), mode);
            QVERIFY(!splitter.grab().isNull());
        }
        // The last pass of the loop left mode 2, and a call with one argument keeps it there.
        arrows->setClickView(6);
        QCOMPARE(arrows->mode(), 2);
    }
};

QTEST_MAIN(TestSplitter)
#include "test_splitter.moc"
