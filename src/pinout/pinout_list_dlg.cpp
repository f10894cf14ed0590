/*
 * Builds and drives the group list pane: a bold label and chip type combo box on top, a filter
 * field, and the list of the current chip's peripheral groups. The owner calls setInitFaceView
 * once, then setGroupListView, setGroupListItemStateView and setGroupReasons as the chip or pins
 * change. The lists list_items, list_items_state and reasons run in parallel by row, and
 * applyState turns each row's state into its colour, icon and tooltip. User choices go to the
 * PointoutDlg panel through onCurrentItemChanged and onChipIndexChanged, whose connections are
 * switched off while the widgets are refilled.
 */
#include "pinout/pinout_list_dlg.h"

#include "combox/extended_combobox.h"
#include "gol.h"
#include "language/languge.h"
#include "pinout/pointout_dlg.h"
#include "res/font.h"
#include "res/icon.h"
#include "res/pinout_lib_ctrl.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>

// Only lays out the widgets and connects the filter field; the list and box signals are connected
// later, by setInitFaceView.
PinoutListDlg::PinoutListDlg(PointoutDlg* panel_, QWidget* parent) : QWidget(parent), panel(panel_) {
    setFont(QFont(QStringLiteral("Times New Roman"), 10));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 5, 1, 0);
    auto* top = new QHBoxLayout();
    top->setSpacing(0);
    chipTypeLabel = new QLabel(this);
    chipTypeLabel->setObjectName(QStringLiteral("chipTypeLabel"));
    QFont bold(QStringLiteral("Times New Roman"), 10);
    bold.setBold(true);
    chipTypeLabel->setFont(bold);
    chipTypeLabel->setStyleSheet(QStringLiteral("color: rgb(85, 170, 255);"));
    chipTypeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(chipTypeLabel);
    chipTypeCbox = new ExtendedComboBox(this);
    chipTypeCbox->setObjectName(QStringLiteral("chipTypeCbox"));
    chipTypeCbox->setFont(bold);
    chipTypeCbox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    chipTypeCbox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Typed text only filters; it never becomes a chip type.
    chipTypeCbox->setInsertPolicy(QComboBox::NoInsert);
    chipTypeCbox->view()->setStyleSheet(Font::scroll_bar_content);
    top->addWidget(chipTypeCbox, 1);
    layout->addLayout(top);
    filterEdit = new QLineEdit(this);
    filterEdit->setObjectName(QStringLiteral("groupFilterEdit"));
    layout->addWidget(filterEdit);
    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("listWidget"));
    QFont list_font(QStringLiteral("Times New Roman"), 12);
    list_font.setBold(true);
    listWidget->setFont(list_font);
    listWidget->setFrameShape(QFrame::NoFrame);
    listWidget->setStyleSheet(Font::scroll_bar_content);
    layout->addWidget(listWidget, 1);
    connect(filterEdit, &QLineEdit::textChanged, this, &PinoutListDlg::setGroupFilter);
}

// Green for both selected states, red for NONE_SATE, grey for every other value, WARN_NO_SELECT
// among them.
QColor PinoutListDlg::stateColor(int state) {
    switch (state) {
    case PinoutLibCtrl::SELECT_NO_WARN:
    case PinoutLibCtrl::SELECT_AND_WARN:
        return QColor(85, 170, 0);
    case PinoutLibCtrl::NONE_SATE:
        return QColor(230, 6, 17);
    default:
        return QColor(150, 150, 150);
    }
}

// Unlike the colour, a warning gets the same icon whether or not the group is selected; unknown
// values get the blank icon.
int PinoutListDlg::stateIconId(int state) {
    switch (state) {
    case PinoutLibCtrl::SELECT_NO_WARN:
        return ICON_SEL_ID;
    case PinoutLibCtrl::SELECT_AND_WARN:
    case PinoutLibCtrl::WARN_NO_SELECT:
        return ICON_WARN_ID;
    case PinoutLibCtrl::NONE_SATE:
        return ICON_PROHIBIT_ID;
    default:
        return ICON_BLANK_ID;
    }
}

// Qt::UniqueConnection keeps repeated calls with true from connecting the slot twice, which would
// report each row change to the panel twice.
void PinoutListDlg::connectList(bool on) {
    if (on)
        connect(listWidget, &QListWidget::currentItemChanged, this, &PinoutListDlg::onCurrentItemChanged,
                Qt::UniqueConnection);
    else
        disconnect(listWidget, &QListWidget::currentItemChanged, this, &PinoutListDlg::onCurrentItemChanged);
}

void PinoutListDlg::connectBox(bool on) {
    // QOverload picks the int form of the signal so the member pointer is unambiguous where a text
    // overload also exists.
    auto sig = QOverload<int>::of(&QComboBox::currentIndexChanged);
    if (on)
        connect(chipTypeCbox, sig, this, &PinoutListDlg::onChipIndexChanged, Qt::UniqueConnection);
    else
        disconnect(chipTypeCbox, sig, this, &PinoutListDlg::onChipIndexChanged);
}

// Every row starts at state 0, and the list is filled before its signal is connected, so filling
// reports no selection to the panel. The box is filled inside setChipTypeItemView with its own
// signal off.
void PinoutListDlg::setInitFaceView(const QStringList& chip, int chip_type, const QStringList& items) {
    chip_type_items = chip;
    chip_type_idx = chip_type;
    list_items = items;
    list_items_state = QList<int>();
    for (int i = 0; i < items.size(); ++i)
        list_items_state.append(0);
    fillList();
    connectList(true);
    setChipTypeItemView(chip, chip_type);
    connectBox(true);
    // Here, when the tab first shows, not at start-up: the button's icon is
    // looked up in the desktop's icon theme, which costs more than the
    // whole tab on an X display.
    filterEdit->setClearButtonEnabled(true);
    refalshView();
}

// The list signal is off while refilling, since clearing and adding items would otherwise report
// current-item changes to the panel. Reasons are not cleared here; applyState shows a stored
// reason only while its state matches the row's.
void PinoutListDlg::setGroupListView(const QStringList& items) {
    list_items = items;
    list_items_state.clear();
    for (int i = 0; i < items.size(); ++i)
        list_items_state.append(0);
    connectList(false);
    fillList();
    connectList(true);
}

void PinoutListDlg::fillList() {
    listWidget->clear();
    // Back to -1 so the first row picked afterwards is reported even if it has the old row number.
    select_item_idx = -1;
    for (int i = 0; i < list_items.size(); ++i) {
        listWidget->addItem(list_items.at(i));
        applyState(i);
    }
    // New items start visible, so the current filter text is applied again.
    setGroupFilter(filterEdit->text());
}

void PinoutListDlg::applyState(int row) {
    QListWidgetItem* item = listWidget->item(row);
    if (!item)
        return;
    // value() reads a row beyond list_items_state as 0.
    const int state = list_items_state.value(row);
    item->setForeground(stateColor(state));
    // Icons are set only when the icon resource exists.
    if (gol.icon)
        item->setIcon(gol.icon->getIcon(stateIconId(state)));
    // A reason of an older state (before the new reasons arrive) says nothing.
    const bool current = row < reasons.size() && int(reasons.at(row).state) == state;
    item->setToolTip(current ? reasonText(reasons.at(row)) : QString());
}

void PinoutListDlg::setGroupReasons(const QList<PinStateRules::GroupReason>& list) {
    // Reasons come only as a full set, one per row in order; a list of another length is dropped
    // whole.
    if (list.size() != list_items.size())
        return;
    reasons = list;
    for (int i = 0; i < list_items.size(); ++i)
        applyState(i);
}

QString PinoutListDlg::reasonText(const PinStateRules::GroupReason& reason) {
    using S = PinStateRules;
    // Each text is looked up by id in the language object, falling back to the English literal
    // when there is none.
    auto str = [](int id, const char* en) { return gol.language ? gol.language->getStr(id) : QString(en); };
    QStringList lines;
    // Free and selected states return one line at once; NONE_SATE first lists the signals with no
    // pin, and every other state opens with the warning line; both then go on to the taken pins
    // below.
    switch (reason.state) {
    case S::NO_SELECT:
        return str(PIN_STATE_FREE_TIP_STR, "Not used; nothing stands in its way.");
    case S::SELECT_NO_WARN:
        return str(PIN_STATE_SEL_TIP_STR, "In use, without conflicts.");
    case S::NONE_SATE:
        lines << str(PIN_STATE_NONE_TIP_STR, "Cannot be used with the present choices:");
        for (const QString& signal : reason.no_candidate)
            lines << QStringLiteral("• ") +
                         str(PIN_NO_CANDIDATE_STR, "%1: this chip has no pin for it").arg(signal);
        break;
    default:
        lines << str(PIN_STATE_WARN_TIP_STR, "Some of its pins are used by other functions:");
        break;
    }
    // A long list would cover the window: the first few say enough.
    constexpr int kMaxLines = 8;
    // Example: eleven taken pins give eight bullet lines, then one "• …" line, then the hint on
    // freeing a pin.
    for (int i = 0; i < reason.taken.size() && i < kMaxLines; ++i) {
        const S::TakenPin& t = reason.taken.at(i);
        const QString pin = str(PIN_NUMBER_NAME_STR, "Pin %1 (%2)").arg(t.pin).arg(t.pin_name);
        lines << QStringLiteral("• ") +
                     str(PIN_TAKEN_BY_STR, "%1: %2 is used for %3").arg(t.function, pin, t.used_for);
    }
    if (reason.taken.size() > kMaxLines)
        lines << QStringLiteral("• …");
    if (!reason.taken.isEmpty())
        lines << str(PIN_STATE_FIX_TIP_STR, "Untick the other function on that pin to free it.");
    return lines.join(QLatin1Char('\n'));
}

void PinoutListDlg::setGroupListItemStateView(const QList<int>& states) {
    // Only rows whose state differs are repainted. Enum lists reach this through the template
    // overload in the header, converted to int.
    if (states.size() != list_items.size())
        return;
    for (int i = 0; i < states.size(); ++i) {
        if (states.at(i) != list_items_state.value(i)) {
            list_items_state[i] = states.at(i);
            applyState(i);
        }
    }
}

void PinoutListDlg::setChipTypeItemView(const QStringList& items, int idx) {
    // The box signal is off while clearing and refilling, since both change the current index and
    // would otherwise ask the panel to load a chip.
    connectBox(false);
    chip_type_items = items;
    chipTypeCbox->clear();
    chipTypeCbox->addItems(items);
    fitChipTypeBox();
    // An index out of range leaves chip_type_idx as it was, while the box shows the item addItems
    // made current.
    if (idx >= 0 && idx < items.size()) {
        chip_type_idx = idx;
        chipTypeCbox->setCurrentIndex(idx);
    }
    connectBox(true);
}

// The pane may be narrow, but every chip name stays readable in the box.
void PinoutListDlg::fitChipTypeBox() {
    // The widest name in the box's font, padded by 8 pixels, is handed to the style, which adds
    // the frame and arrow; that width becomes the box's minimum.
    int widest = 0;
    for (const QString& item : chip_type_items)
        widest = std::max(widest, chipTypeCbox->fontMetrics().horizontalAdvance(item));
    QStyleOptionComboBox opt;
    opt.initFrom(chipTypeCbox);
    // The style sizes editable and fixed boxes differently, so the option must match the widget.
    opt.editable = chipTypeCbox->isEditable();
    const QSize need = chipTypeCbox->style()->sizeFromContents(
        QStyle::CT_ComboBox, &opt, QSize(widest + 8, chipTypeCbox->fontMetrics().height()), chipTypeCbox);
    chipTypeCbox->setMinimumWidth(need.width());
}

void PinoutListDlg::refalshView() {
    // Run again after a language change: the label, placeholder and every row's tooltip are read
    // anew from the language object.
    chipTypeLabel->setText(gol.language ? gol.language->getStr(CHIP_TYPE_STR) : QStringLiteral("Type"));
    const bool cn = gol.language && gol.language->isChineseModel();
    filterEdit->setPlaceholderText(cn ? QString::fromUtf8(u8"筛选外设组") : QStringLiteral("Filter groups"));
    for (int i = 0; i < list_items.size(); ++i)
        applyState(i); // tooltips in the new language
}

void PinoutListDlg::setGroupSearchTexts(const QStringList& texts) {
    // Matched by row; setGroupFilter falls back to a row's group name where these texts end.
    search_texts = texts;
    setGroupFilter(filterEdit->text());
}

// A case-insensitive substring test on the trimmed text; a blank filter shows every row. Example:
// "i2c" keeps a row whose search text holds "I2C0 SCL".
void PinoutListDlg::setGroupFilter(const QString& text) {
    const QString t = text.trimmed();
    for (int i = 0; i < listWidget->count(); ++i) {
        const QString hay = search_texts.value(i, list_items.value(i));
        listWidget->item(i)->setHidden(!t.isEmpty() && !hay.contains(t, Qt::CaseInsensitive));
    }
}

void PinoutListDlg::onCurrentItemChanged(QListWidgetItem* item) {
    if (!item)
        return;
    const int row = listWidget->row(item);
    // A repeat of the current row is skipped, so the panel changes group only when the row really
    // differs; a null item is ignored.
    if (row == select_item_idx)
        return;
    select_item_idx = row;
    if (panel) {
        // The panel learns the new group first, then gets its size and status updates with the
        // row's text.
        panel->setChipSelectGroupChanged(row);
        panel->setExpandConfigSizesView();
        panel->setStatusView(item->text());
    }
}

void PinoutListDlg::onChipIndexChanged(int idx) {
    // Reaches the panel only on user changes, since setChipTypeItemView disconnects this handler
    // while refilling the box.
    chip_type_idx = idx;
    if (panel)
        panel->setChipTypeChanged(idx);
}
