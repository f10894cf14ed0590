/*
 * Builds the collection tab's widgets in code. The left of the tab is a stretching area that the
 * panel fills with the chart. The right is a fixed-width, vertically scrolling settings column
 * holding a port group and a collection group with four inner groups. Small helpers create named
 * labels, boxes, buttons and groups with the shared fonts and tight margins. setupUi must run
 * before the panel casts the boxes to their kinds. fitSettingColumn measures the group titles, so
 * it must run again whenever the titles change.
 */
#include "rf_signal_collection/rf_signal_collection_face.h"

#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {
// Times New Roman at the given point size, bold on request.
QFont timesFont(int points, bool bold = false) {
    QFont font(QStringLiteral("Times New Roman"), points);
    font.setBold(bold);
    return font;
}

// The boxes are built as the kinds the panel uses (a filtering box for the
// collection settings, a box that reports its click for the port), once.
QComboBox* makeBox(QWidget* parent, const char* name, bool bold = false) {
    QComboBox* box = nullptr;
    // Bold selects an ExtendedComboBox with a bold 12 pt font and a fixed height; otherwise a
    // plain QComboBox is built. Both kinds get the object name.
    if (bold) {
        auto* extended = new ExtendedComboBox(parent);
        extended->useFont(timesFont(12, true));
        extended->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        box = extended;
    } else {
        box = new QComboBox(parent);
    }
    box->setObjectName(QLatin1String(name));
    return box;
}

QLabel* makeLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Right alignment lines the labels up against the box column of the grid.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton* makeButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setFont(timesFont(12, true));
    // The buttons are at least 30 px high.
    button->setMinimumHeight(30);
    return button;
}

QGroupBox* makeGroup(QWidget* parent, const char* name) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(QLatin1String(name));
    return group;
}

// The settings column must fit the tab of a 600 px high main window.
void tighten(QLayout* layout) {
    layout->setContentsMargins(6, 0, 6, 3);
    layout->setSpacing(3);
}

QLabel* dashLabel(QWidget* parent) {
    auto* dash = new QLabel(QStringLiteral("-"), parent);
    dash->setAlignment(Qt::AlignCenter);
    return dash;
}
} // namespace

void Ui_rfSignalCollection::setupUi(QWidget* form) {
    form->setObjectName(QStringLiteral("rfSignalCollection"));
    // Only a starting size; the layouts decide the real one.
    form->resize(726, 595);
    form->setFont(timesFont(10));
    mainLayout = new QHBoxLayout(form);
    mainLayout->setContentsMargins(4, 4, 4, 4);
    matplotLayout = new QVBoxLayout();
    matplotLayout->setObjectName(QStringLiteral("matplotLayout"));
    // Stretch 1 gives the chart area all spare width, since the settings column has a fixed width.
    mainLayout->addLayout(matplotLayout, 1);
    // The settings column scrolls when the tab is lower than the column, so
    // it never forces the main window taller than a small screen.
    settingScrollArea = new QScrollArea(form);
    settingScrollArea->setObjectName(QStringLiteral("settingScrollArea"));
    settingScrollArea->setFrameShape(QFrame::NoFrame);
    // Resizable lets the inner widget grow to the area's height, so the collection group's stretch
    // can take up the spare room.
    settingScrollArea->setWidgetResizable(true);
    settingScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The width is fixed by fitSettingColumn; only the height follows the tab.
    settingScrollArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    settingWidget = new QWidget(settingScrollArea);
    settingWidget->setObjectName(QStringLiteral("settingWidget"));
    settingLayout = new QVBoxLayout(settingWidget);
    settingLayout->setObjectName(QStringLiteral("settingLayout"));
    settingLayout->setContentsMargins(0, 0, 0, 0);
    settingLayout->setSpacing(2);
    settingScrollArea->setWidget(settingWidget);
    mainLayout->addWidget(settingScrollArea);

    portGroupBox = makeGroup(settingWidget, "portGroupBox");
    portGroupBox->setMaximumWidth(240);
    auto* port_layout = new QVBoxLayout(portGroupBox);
    tighten(port_layout);
    portGridLayout = new QGridLayout();
    portGridLayout->setObjectName(QStringLiteral("portGridLayout"));
    portNumLabel = makeLabel(portGroupBox, "portNumLabel");
    // Built directly as MyQComboBox rather than through makeBox, because replaceBoxes casts it to
    // that kind.
    portNumCBox = new MyQComboBox(portGroupBox);
    portNumCBox->setObjectName(QStringLiteral("portNumCBox"));
    portNumCBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Wide enough for ten characters of port name.
    portNumCBox->setMinimumContentsLength(10);
    portRateLabel = makeLabel(portGroupBox, "portRateLabel");
    portRateCBox = makeBox(portGroupBox, "portRateCBox");
    // The rate box accepts typed rates; NoInsert keeps a typed rate out of the list.
    portRateCBox->setEditable(true);
    portRateCBox->setInsertPolicy(QComboBox::NoInsert);
    portChcekBitLabel = makeLabel(portGroupBox, "portChcekBitLabel");
    portCheckBitCBox = makeBox(portGroupBox, "portCheckBitCBox");
    portDataBitLabel = makeLabel(portGroupBox, "portDataBitLabel");
    portDataBitCBox = makeBox(portGroupBox, "portDataBitCBox");
    portStopBitLabel = makeLabel(portGroupBox, "portStopBitLabel");
    portStopBitCBox = makeBox(portGroupBox, "portStopBitCBox");
    const QPair<QLabel*, QComboBox*> rows[] = {{portNumLabel, portNumCBox},
                                               {portRateLabel, portRateCBox},
                                               {portChcekBitLabel, portCheckBitCBox},
                                               {portDataBitLabel, portDataBitCBox},
                                               {portStopBitLabel, portStopBitCBox}};
    // Labels go in column 0 and boxes in column 1; the count of 5 matches the rows array.
    for (int r = 0; r < 5; ++r) {
        portGridLayout->addWidget(rows[r].first, r, 0);
        portGridLayout->addWidget(rows[r].second, r, 1);
    }
    // Only the box column stretches, so the labels keep their natural width.
    portGridLayout->setColumnStretch(1, 1);
    portGridLayout->setVerticalSpacing(2);
    port_layout->addLayout(portGridLayout);
    portCtrlButton = makeButton(portGroupBox, "portCtrlButton");
    port_layout->addWidget(portCtrlButton);
    settingLayout->addWidget(portGroupBox);

    collectionGBox = makeGroup(settingWidget, "collectionGBox");
    collectionGBox->setMaximumWidth(240);
    // Expanding vertically, together with stretch 1 where it is added to the column, lets this
    // group take the height the port group leaves.
    collectionGBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* coll_layout = new QVBoxLayout(collectionGBox);
    // Narrow side margins leave the inner titles the whole column width.
    coll_layout->setContentsMargins(3, 2, 3, 4);
    coll_layout->setSpacing(2);

    channelGroupBox = makeGroup(collectionGBox, "channelGroupBox");
    // Inner titles one size down: below their section, and the longest one
    // fits the column.
    channelLayout = new QHBoxLayout(channelGroupBox);
    tighten(channelLayout);
    startChCBox = makeBox(channelGroupBox, "startChCBox", true);
    endChCBox = makeBox(channelGroupBox, "endChCBox", true);
    channelLayout->addWidget(startChCBox, 1);
    channelLayout->addWidget(dashLabel(channelGroupBox));
    channelLayout->addWidget(endChCBox, 1);
    coll_layout->addWidget(channelGroupBox);

    chScanTimeGroupBox = makeGroup(collectionGBox, "chScanTimeGroupBox");
    chScanTimeLayout = new QVBoxLayout(chScanTimeGroupBox);
    tighten(chScanTimeLayout);
    chTimeComboBox = makeBox(chScanTimeGroupBox, "chTimeComboBox", true);
    chScanTimeLayout->addWidget(chTimeComboBox);
    coll_layout->addWidget(chScanTimeGroupBox);

    maxRssiGroupBox = makeGroup(collectionGBox, "maxRssiGroupBox");
    maxRssiLayout = new QVBoxLayout(maxRssiGroupBox);
    tighten(maxRssiLayout);
    maxLastNumCBox = makeBox(maxRssiGroupBox, "maxLastNumCBox", true);
    maxRssiLayout->addWidget(maxLastNumCBox);
    coll_layout->addWidget(maxRssiGroupBox);

    rssiRangeGroupBox = makeGroup(collectionGBox, "rssiRangeGroupBox");
    rssiRangeLayout = new QHBoxLayout(rssiRangeGroupBox);
    tighten(rssiRangeLayout);
    minRssiComboBox = makeBox(rssiRangeGroupBox, "minRssiComboBox", true);
    maxRssiComboBox = makeBox(rssiRangeGroupBox, "maxRssiComboBox", true);
    rssiRangeLayout->addWidget(minRssiComboBox, 1);
    rssiRangeLayout->addWidget(dashLabel(rssiRangeGroupBox));
    rssiRangeLayout->addWidget(maxRssiComboBox, 1);
    coll_layout->addWidget(rssiRangeGroupBox);

    // The four inner groups use 9 pt against the form's 10 pt.
    for (QGroupBox* inner : {channelGroupBox, chScanTimeGroupBox, maxRssiGroupBox, rssiRangeGroupBox})
        inner->setFont(timesFont(9));
    // The stretch pushes the collection button to the bottom of the group.
    coll_layout->addStretch(1);
    collectionCtrlButton = makeButton(collectionGBox, "collectionCtrlButton");
    coll_layout->addWidget(collectionCtrlButton);
    settingLayout->addWidget(collectionGBox, 1);
    // The titles are still empty here, so this first pass sizes the column by its boxes; the panel
    // calls it again once the texts are set.
    fitSettingColumn();
}

void Ui_rfSignalCollection::fitSettingColumn() {
    // The style draws group titles bold, wider than the box measures them:
    // each box is at least as wide as its bold title, and the two outer
    // boxes may pass their usual 240 px for a long title.
    for (QGroupBox* box : {channelGroupBox, chScanTimeGroupBox, maxRssiGroupBox, rssiRangeGroupBox,
                           portGroupBox, collectionGBox}) {
        QFont bold = box->font();
        bold.setBold(true);
        // Example: a bold title 150 px wide, measured with one extra space, sets a minimum of 170
        // px after the 20 px allowance.
        const int title = QFontMetrics(bold).horizontalAdvance(box->title() + QLatin1Char(' ')) + 20;
        box->setMinimumWidth(title);
        // Only the two outer groups have their 240 px cap raised; the inner groups take the width
        // of their outer group.
        if (box == portGroupBox || box == collectionGBox)
            box->setMaximumWidth(qMax(240, title));
    }
    // Wide enough for the column and a vertical scroll bar, so nothing is
    // covered when the bar appears.
    const int bar = settingScrollArea->verticalScrollBar()->sizeHint().width();
    // Example: a column hint of 230 px and a 17 px scroll bar give a fixed width of 247 px.
    settingScrollArea->setFixedWidth(settingWidget->sizeHint().width() + bar);
}
