/*
 * Shows, for the selected peripheral group, a tree of its functions with their candidate pins and
 * a list of settings rows for the functions that currently hold a pin. Each group has one page in
 * each of two stacks; the pages are created on a chip or data change but filled only when first
 * shown (ensurePage). A user's check goes through onItemChanged and checkModeSelectAndDeal to
 * reportPin, which hands the pin to the panel and takes back its selection. Then resetSelectView
 * recolours every page, and setConfigViewHidden brings groups_cfgs in line with the selection and
 * sends changed groups to the panel. The updating counter brackets every change the program makes
 * to the trees so that onItemChanged ignores them.
 */
#include "pinout/pinout_config_dlg.h"

#include "gol.h"
#include "language/languge.h"
#include "main_face/main_requests.h"
#include "pinout/pinout_cfg_widgets.h"
#include "pinout/pointout_dlg.h"
#include "res/font.h"
#include "res/icon.h"
#include "splitter/splitter.h"

#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// kPinRole holds the zero-based pin index on pin items and -1 on function items; kViewRole holds
// the item's view: 0 free, 1 selected for this function, 2 held by another function.
constexpr int kPinRole = Qt::UserRole;
constexpr int kViewRole = Qt::UserRole + 1;

// Colours of view 1 and view 2.
const QColor kGreen(0, 200, 0);
const QColor kRed(PinoutConfigDlg::MODE_UNABLE_RED, 0, 0);

// Groups whose functions have settings rows: both parts are shown.
bool hasCfgPart(const QString& group) {
    // Matched as substrings, so "UART0" or "TIMER1" qualify; a group without a match gets the
    // whole splitter for its mode part.
    static const char* texts[] = {"ADC", "CLKTRIM", "I2C", "I2S",  "KS",  "P0",    "P1",  "P2",
                                  "P3",  "P4",      "P5",  "QDEC", "SPI", "TIMER", "UART"};
    for (const char* t : texts) {
        if (group.contains(QLatin1String(t)))
            return true;
    }
    return false;
}

QLabel* titleLabel(QWidget* parent, const QString& style) {
    auto* l = new QLabel(parent);
    QFont f(QStringLiteral("Times New Roman"), 12);
    f.setBold(true);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(style);
    return l;
}

// Moves the label and the stack into one column container; the stack takes the spare height.
QWidget* part(QWidget* parent, QLabel* label, QStackedWidget* stack) {
    auto* w = new QWidget(parent);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    label->setParent(w);
    stack->setParent(w);
    v->addWidget(label);
    v->addWidget(stack, 1);
    return w;
}

} // namespace

PinoutConfigDlg::PinoutConfigDlg(PointoutDlg* panel_, QWidget* parent) : QWidget(parent), panel(panel_) {
    setFont(QFont(QStringLiteral("Times New Roman"), 10));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    titlelabel = titleLabel(this, QStringLiteral("color: rgb(170, 170, 127);"));
    titlelabel->setObjectName(QStringLiteral("titlelabel"));
    layout->addWidget(titlelabel);
    vSplitter = new Splitter(Qt::Vertical, this);
    vSplitter->setHandleWidth(10);
    modeTitleLabel = titleLabel(this, QStringLiteral("color: white; background-color: rgb(170, 85, 255);"));
    configTitleLabel =
        titleLabel(this, QStringLiteral("color: white; background-color: rgb(170, 170, 255);"));
    modeStack = new QStackedWidget(this);
    cfgStack = new QStackedWidget(this);
    // Set once on the stacks, the pages inherit it.
    modeStack->setStyleSheet(Font::scroll_bar_content);
    cfgStack->setStyleSheet(Font::scroll_bar_content);
    modeWidget = part(vSplitter, modeTitleLabel, modeStack);
    modeWidget->setObjectName(QStringLiteral("modeWidget"));
    cfgWidget = part(vSplitter, configTitleLabel, cfgStack);
    cfgWidget->setObjectName(QStringLiteral("cfgWidget"));
    vSplitter->addWidget(modeWidget);
    vSplitter->addWidget(cfgWidget);
    // The mode part gets two thirds and the configuration part one third of extra height.
    vSplitter->setStretchFactor(0, 2);
    vSplitter->setStretchFactor(1, 1);
    layout->addWidget(vSplitter, 1);
    // Group choices arrive through this signal and are handled in onSelectGroupUpdated.
    connect(this, &PinoutConfigDlg::select_group_updated, this, &PinoutConfigDlg::onSelectGroupUpdated);
    setTitles();
}

// False without a loaded language, so the English description column is shown.
bool PinoutConfigDlg::chinese() const {
    return gol.language && gol.language->isChineseModel();
}

void PinoutConfigDlg::setTitles() {
    auto str = [](int id, const char* en) { return gol.language ? gol.language->getStr(id) : QString(en); };
    const QString mc = str(MODE_AND_CFG_STR, "Mode and Configuration");
    // Example: group "UART0" gives "UART0 Mode and Configuration"; no group gives the bare text.
    titlelabel->setText(group_str.isEmpty() ? mc : group_str + QLatin1Char(' ') + mc);
    modeTitleLabel->setText(str(MODE_VIEW_STR, "Mode"));
    configTitleLabel->setText(str(CFG_VIEW_STR, "Configuration"));
}

// Stores the panel's group names, function rows, per-pin selection and per-group settings, then
// rebuilds all pages.
void PinoutConfigDlg::setInitFaceView(const QStringList& groups,
                                      const QList<PinStateRules::GroupRows>& group_fun,
                                      const QStringList& select, const PinsCfg& cfg) {
    group_items = groups;
    groups_fun = group_fun;
    pin_select = select;
    groups_cfgs = cfg;
    icons_loaded = gol.icon != nullptr;
    reflashView();
}

void PinoutConfigDlg::setConfigView(const QStringList& groups,
                                    const QList<PinStateRules::GroupRows>& group_fun,
                                    const QStringList& select, const PinsCfg& cfg) {
    group_items = groups;
    groups_fun = group_fun;
    pin_select = select;
    groups_cfgs = cfg;
    setChipTypeConfigView();
}

// Only the selection changed: pages stay, their colours and visible settings rows follow the new
// selection.
void PinoutConfigDlg::setConfigPinSelectView(const QStringList& select) {
    pin_select = select;
    resetSelectView();
    setConfigReflashView();
}

void PinoutConfigDlg::reflashView() {
    setChipTypeConfigView();
}

void PinoutConfigDlg::onSelectGroupUpdated(int idx) {
    group_idx = idx;
    // Builds the page first, so the stacks switch to a filled page.
    ensurePage(idx);
    // An index out of range gives an empty name and the plain title.
    group_str = group_items.value(idx);
    setTitles();
    // Out of range, both stacks are hidden.
    const bool valid = idx >= 0 && idx < pageCount();
    modeStack->setVisible(valid);
    cfgStack->setVisible(valid);
    if (valid) {
        modeStack->setCurrentIndex(idx);
        cfgStack->setCurrentIndex(idx);
    }
    QList<int> sizes = vSplitter->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // A collapsed pane is reopened at two thirds to one third: total 600 gives 400 and 200; a pane
    // the user sized is left alone.
    if (hasCfgPart(group_str)) {
        if (sizes.value(0) == 0 || sizes.value(1) == 0)
            vSplitter->setSizes({total - total / 3, total / 3});
    } else {
        vSplitter->setSizes({total, 0});
    }
}

int PinoutConfigDlg::pageCount() const {
    return modeStack->count();
}

QTreeWidget* PinoutConfigDlg::modeTree(int page) const {
    return qobject_cast<QTreeWidget*>(modeStack->widget(page));
}

QListWidget* PinoutConfigDlg::cfgList(int page) const {
    return qobject_cast<QListWidget*>(cfgStack->widget(page));
}

void PinoutConfigDlg::setChipTypeConfigView() {
    // group_idx is kept across chip changes; a stale index only hides the stacks below.
    group_str = group_items.value(group_idx);
    ++updating;
    // Surplus pages are removed from the end; their row widgets are detached first so they no
    // longer touch their items.
    while (pageCount() > group_items.size()) {
        detachRows(pageCount() - 1);
        QWidget* m = modeStack->widget(pageCount() - 1);
        QWidget* c = cfgStack->widget(pageCount() - 1);
        modeStack->removeWidget(m);
        cfgStack->removeWidget(c);
        delete m;
        delete c;
    }
    // Pages are filled when first shown: a chip with forty groups would
    // otherwise build thousands of widgets on every chip or language change.
    for (int g = 0; g < cfg_rows.size(); ++g)
        detachRows(g);
    cfg_rows.clear();
    page_built.clear();
    // Existing pages are reused and emptied; new ones get a tree connected to onItemChanged and an
    // empty list, in the same order in both stacks.
    for (int g = 0; g < group_items.size(); ++g) {
        if (!modeTree(g)) {
            auto* tree = new QTreeWidget(modeStack);
            tree->setFrameShape(QFrame::NoFrame);
            modeStack->addWidget(tree);
            connect(tree, &QTreeWidget::itemChanged, this, &PinoutConfigDlg::onItemChanged);
            auto* list = new QListWidget(cfgStack);
            list->setFrameShape(QFrame::NoFrame);
            cfgStack->addWidget(list);
        } else {
            modeTree(g)->clear();
            cfgList(g)->clear();
        }
        // Rows are recomputed for each group, and every page is marked unbuilt so ensurePage fills
        // it on its next showing.
        cfg_rows.append(rowsOf(g));
        page_built.append(false);
    }
    --updating;
    const bool valid = group_idx >= 0 && group_idx < pageCount();
    modeStack->setVisible(valid);
    cfgStack->setVisible(valid);
    if (valid) {
        ensurePage(group_idx);
        modeStack->setCurrentIndex(group_idx);
        cfgStack->setCurrentIndex(group_idx);
    }
    setTitles();
    // Colours and settings are applied for the new selection even if no page is visible.
    resetSelectView();
    setConfigReflashView();
}

QList<PinoutConfigDlg::CfgRow> PinoutConfigDlg::rowsOf(int g) const {
    const QString& group = group_items.value(g);
    // Port groups are matched exactly, not as substrings as in hasCfgPart.
    const bool port = group == QLatin1String("P0") || group == QLatin1String("P1") ||
                      group == QLatin1String("P2") || group == QLatin1String("P3") ||
                      group == QLatin1String("P4") || group == QLatin1String("P5");
    QList<CfgRow> rows;
    QStringList seen;
    for (const QStringList& r : groups_fun.value(g)) {
        const QString& name = r.value(0);
        // One settings row per distinct function name, except in port groups where every row of
        // the group gets one.
        if (!port && seen.contains(name))
            continue;
        seen.append(name);
        CfgRow row;
        row.name = name;
        // The spec is chosen from group, function name and the type column; kind NONE means no
        // settings row.
        row.choices = PinoutModel::getCfgRowSpec(group, name, r.value(3));
        if (row.choices.kind != CfgRowSpec::NONE)
            rows.append(row);
    }
    return rows;
}

void PinoutConfigDlg::ensurePage(int g) {
    // Negative, out-of-range or already built pages are left as they are.
    if (g < 0 || g >= page_built.size() || page_built.at(g))
        return;
    // Marked first, so calls that reach ensurePage again while building do nothing.
    page_built[g] = true;
    // Building sets check states, which emit itemChanged; the bracket makes onItemChanged ignore
    // them.
    ++updating;
    setModeWidgetView(modeTree(g), groups_fun.value(g));
    setCfgWidgetView(g);
    --updating;
    resetSelectView();
    setConfigViewHidden(g);
}

void PinoutConfigDlg::detachRows(int g) {
    // The row widgets outlive their items for a moment (deleted later).
    for (const CfgRow& row : cfg_rows.value(g)) {
        if (!row.widget)
            continue;
        // The cast follows the kind, matching the widget type setCfgWidgetView created for it.
        if (row.choices.kind == CfgRowSpec::TIMER_OUT)
            static_cast<TimerOutCfgWidget*>(row.widget.data())->detachItem();
        else
            static_cast<GpioCfgWidget*>(row.widget.data())->detachItem();
    }
}

void PinoutConfigDlg::setModeWidgetView(QTreeWidget* tree, const PinStateRules::GroupRows& rows) {
    tree->setColumnCount(4);
    auto str = [](int id, const char* en) { return gol.language ? gol.language->getStr(id) : QString(en); };
    auto* head = new QTreeWidgetItem();
    const QString heads[] = {str(PIN_NAME_STR, "Name"), str(PIN_INDEX_STR, "Number"),
                             str(PIN_TYPE_STR, "Type"), str(PIN_DES_STR, "Description")};
    QFont head_font(QStringLiteral("Times New Roman"), 10);
    head_font.setBold(true);
    for (int c = 0; c < 4; ++c) {
        head->setText(c, heads[c]);
        head->setForeground(c, QColor(0, 0, 255));
        head->setFont(c, head_font);
        if (c < 3)
            head->setTextAlignment(c, Qt::AlignCenter);
    }
    tree->setHeaderItem(head);
    QFont bold(QStringLiteral("Times New Roman"), 10);
    bold.setBold(true);
    const QFont plain(QStringLiteral("Times New Roman"), 10);
    const bool cn = chinese();
    QHash<QString, QTreeWidgetItem*> parents;
    // Rows with the same function name go under one function item, created at its first row;
    // functions appear in their first-row order.
    for (const QStringList& row : rows) {
        const QString& name = row.value(0);
        QTreeWidgetItem* parent = parents.value(name);
        if (!parent) {
            parent = new QTreeWidgetItem(tree, QStringList{name});
            parent->setFont(0, bold);
            parent->setData(0, kPinRole, -1);
            parent->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            setParentView(parent, 0);
            parent->setExpanded(true);
            parents.insert(name, parent);
        }
        // Columns: pin name, pin number, type, and the Chinese or English description.
        auto* child = new QTreeWidgetItem(
            parent, QStringList{row.value(2), row.value(1), row.value(3), cn ? row.value(5) : row.value(4)});
        for (int c = 0; c < 4; ++c)
            child->setFont(c, plain);
        child->setTextAlignment(1, Qt::AlignCenter);
        child->setTextAlignment(2, Qt::AlignCenter);
        // The number column is from 1 and stored from 0: "3" becomes 2. A text that is not a
        // number gives -1, which resetSelectView skips like a function item.
        child->setData(0, kPinRole, row.value(1).toInt() - 1);
        // Only pin items can be checked; function items carry a view but no check box.
        child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        setItemView(child, 0);
    }
    for (int c = 0; c < 4; ++c)
        tree->resizeColumnToContents(c);
}

void PinoutConfigDlg::setCfgWidgetView(int g) {
    QListWidget* list = cfgList(g);
    // Row i gets list item i; setConfigViewHidden relies on this to find the item of a row.
    for (CfgRow& row : cfg_rows[g]) {
        auto* item = new QListWidgetItem(list);
        const QString& name = row.name;
        if (row.choices.kind == CfgRowSpec::TIMER_OUT) {
            auto* w = new TimerOutCfgWidget(item, name, row.choices.def_value, list);
            connect(w, &TimerOutCfgWidget::timer_out_changed, this,
                    [this, g](const QString& n, int m, int f) { gpioConfigChnaged(g, n, m, f); });
            row.widget = w;
        } else {
            auto* w = new GpioCfgWidget(item, name, row.choices.def_mode, row.choices.def_value,
                                        row.choices.mode_editable, row.choices.pull_count == 2 ? 1 : 0, list);
            connect(w, &GpioCfgWidget::gpio_changed, this,
                    [this, g](const QString& n, int m, int p) { gpioConfigChnaged(g, n, m, p); });
            row.widget = w;
        }
        list->setItemWidget(item, row.widget);
    }
}

int PinoutConfigDlg::itemView(const QTreeWidgetItem* item) {
    // A null item counts as free.
    return item ? item->data(0, kViewRole).toInt() : 0;
}

void PinoutConfigDlg::setItemView(QTreeWidgetItem* item, int view) {
    ++updating;
    item->setData(0, kViewRole, view);
    // Partially checked marks a pin held by another function.
    item->setCheckState(0, view == 1 ? Qt::Checked : view == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    // Setting the check state emits itemChanged, hence the bracket.
    const QColor color = view == 1 ? kGreen : view == 2 ? kRed : QColor(Qt::black);
    for (int c = 0; c < 4; ++c)
        item->setForeground(c, color);
    --updating;
}

void PinoutConfigDlg::setParentView(QTreeWidgetItem* parent, int view) {
    ++updating;
    parent->setData(0, kViewRole, view);
    // Green and the selection icon show that one of the function's pins is selected for it; icons
    // only when an icon source exists.
    parent->setForeground(0, view == 1 ? kGreen : QColor(Qt::black));
    if (gol.icon)
        parent->setIcon(0, gol.icon->getIcon(view == 1 ? ICON_SEL_ID : ICON_BLANK_ID));
    --updating;
}

QTreeWidgetItem* PinoutConfigDlg::pinItem(int page, const QString& fun, int pin) {
    // Builds the page first, so the item exists even if the page was never shown.
    ensurePage(page);
    QTreeWidget* tree = modeTree(page);
    if (!tree)
        return nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* parent = tree->topLevelItem(i);
        if (parent->text(0) != fun)
            continue;
        for (int j = 0; j < parent->childCount(); ++j) {
            if (parent->child(j)->data(0, kPinRole).toInt() == pin)
                return parent->child(j);
        }
    }
    return nullptr;
}

void PinoutConfigDlg::resetSelectView() {
    // Unbuilt pages have empty trees and cost nothing here.
    for (int g = 0; g < pageCount(); ++g) {
        QTreeWidget* tree = modeTree(g);
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* parent = tree->topLevelItem(i);
            const QString fun = parent->text(0);
            bool any = false;
            for (int j = 0; j < parent->childCount(); ++j) {
                QTreeWidgetItem* child = parent->child(j);
                const int pin = child->data(0, kPinRole).toInt();
                if (pin < 0 || pin >= pin_select.size())
                    continue;
                const QString& sel = pin_select.at(pin);
                // Free pin 0, pin selected for this very function 1, pin held by any other
                // function 2.
                const int view = sel.isEmpty() ? 0 : sel == fun ? 1 : 2;
                any = any || view == 1;
                // The check state is compared as well: after a refused or reverted click the
                // stored view is right but the box is not.
                if (itemView(child) != view || child->checkState(0) != (view == 1   ? Qt::Checked
                                                                        : view == 2 ? Qt::PartiallyChecked
                                                                                    : Qt::Unchecked))
                    setItemView(child, view);
            }
            // A function item is green when any of its pins is selected for it.
            if (itemView(parent) != (any ? 1 : 0))
                setParentView(parent, any ? 1 : 0);
        }
    }
}

void PinoutConfigDlg::onItemChanged(QTreeWidgetItem* item, int column) {
    // Only the user's own changes (mouse or Space) act; the program's
    // changes run inside an updating bracket.
    if (updating || column != 0 || !item || !item->parent())
        return;
    const int old_view = itemView(item);
    const Qt::CheckState state = item->checkState(0);
    // A click equal to the stored view, such as the program restoring it, needs nothing.
    const int now_view = state == Qt::Checked ? 1 : state == Qt::PartiallyChecked ? 2 : 0;
    if (now_view == old_view)
        return;
    checkModeSelectAndDeal(item, state != Qt::Unchecked, old_view);
}

void PinoutConfigDlg::checkModeSelectAndDeal(QTreeWidgetItem* item, bool checked, int old_view) {
    if (checked) {
        // Taking a pin from another function asks first; on a no, the tree already shows the
        // click, so the views are restored.
        if (old_view == 2 && !askConflict(item)) {
            resetSelectView();
            return;
        }
        setModeItemEnable(item, true);
    } else {
        setModeItemEnable(item, false);
    }
    // A function under two groups (PWM1_CH0 under PWM and PWM1) must read
    // the same on every page.
    resetSelectView();
    setConfigReflashView();
}

bool PinoutConfigDlg::askConflict(QTreeWidgetItem* item) {
    const int pin = item->data(0, kPinRole).toInt();
    auto str = [](int id, const char* en) { return gol.language ? gol.language->getStr(id) : QString(en); };
    const QString title = str(PIN_CONFLICT_STR, "Pin conflict");
    // "Pin 2 (PA1)": the number alone reads like a count.
    const QString pin_label = str(PIN_NUMBER_NAME_STR, "Pin %1 (%2)").arg(pin + 1).arg(item->text(0));
    const QString text = pin_label + QStringLiteral(" - ") +
                         str(PIN_USED_FOR_STR, "The current pin has been used for") + QLatin1Char(' ') +
                         pin_select.value(pin);
    const QString info =
        str(PIN_FUN_ASK_CHANGED_STR, "Are you sure you want to change the pin functionality?");
    // The main window asks on the GUI thread and answers before returning.
    auto answer = std::make_shared<int>(-1);
    if (requestMessageView(
            title, 1, QMessageBox::Warning, text, info, [answer](bool yes) { *answer = yes; }, this))
        return *answer == 1;
    // Without the main window's dialog a local modal box asks.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Yes | QMessageBox::No, this);
    box.setInformativeText(info);
    translateMessageBoxButtons(&box);
    return box.exec() == QMessageBox::Yes;
}

void PinoutConfigDlg::reportPin(int pin, const QString& fun) {
    // Pins out of range are not reported.
    if (pin < 0 || pin >= pin_select.size())
        return;
    pin_select[pin] = fun;
    // Without a panel the local selection stands as set.
    if (panel) {
        panel->configPinSelectUpdated(pin, fun);
        // The panel frees the pins that carried the function before and
        // refuses what a pin cannot take; its selection is the one to show.
        pin_select = panel->model().data().pin_sel_str;
    }
}

void PinoutConfigDlg::setModeItemEnable(QTreeWidgetItem* item, bool enable) {
    const int pin = item->data(0, kPinRole).toInt();
    const QString fun = item->parent()->text(0);
    // An empty function frees the pin.
    reportPin(pin, enable ? fun : QString());
}

void PinoutConfigDlg::setConfigReflashView() {
    // Unbuilt pages have rows without widgets, so their entries take the spec defaults.
    for (int g = 0; g < cfg_rows.size(); ++g)
        setConfigViewHidden(g);
}

void PinoutConfigDlg::setConfigViewHidden(int page) {
    if (page < 0 || page >= cfg_rows.size())
        return;
    QListWidget* list = cfgList(page);
    // Pads groups_cfgs so each page has its entry list.
    while (groups_cfgs.size() <= page)
        groups_cfgs.append(GroupCfg());
    GroupCfg& cfg = groups_cfgs[page];
    bool changed = false;
    for (int i = 0; i < cfg_rows.at(page).size(); ++i) {
        const CfgRow& row = cfg_rows.at(page).at(i);
        bool selected = false;
        for (const QStringList& r : groups_fun.value(page)) {
            // A row counts as selected when any of its function's candidate pins is selected for
            // that function.
            if (r.value(0) == row.name && pin_select.value(r.value(1).toInt() - 1) == row.name) {
                selected = true;
                break;
            }
        }
        // A page not yet built has no widgets, so no item is touched.
        QListWidgetItem* item = row.widget ? list->item(i) : nullptr;
        int found = -1;
        for (int e = 0; e < cfg.size(); ++e) {
            if (cfg.at(e).name == row.name) {
                found = e;
                break;
            }
        }
        // A function that lost its pin loses its entry and its visible row.
        if (!selected) {
            if (item)
                item->setHidden(true);
            if (found >= 0) {
                cfg.removeAt(found);
                changed = true;
            }
            continue;
        }
        if (row.choices.kind == CfgRowSpec::TIMER_OUT) {
            auto* w = static_cast<TimerOutCfgWidget*>(row.widget.data());
            if (found < 0) {
                // A new entry takes the widget's current values or, without a widget, the spec
                // defaults.
                cfg.append({row.name, 0, w ? w->freq() : row.choices.def_value});
                changed = true;
            } else if (w) {
                // An existing entry is the stored truth: the widget is set from it without
                // reporting back.
                w->setFreq(cfg.at(found).value);
            }
        } else {
            auto* w = static_cast<GpioCfgWidget*>(row.widget.data());
            if (found < 0) {
                cfg.append(
                    {row.name, w ? w->mode() : row.choices.def_mode, w ? w->pull() : row.choices.def_value});
                changed = true;
            } else if (w) {
                // Every entry of that name is applied, so the last one wins where a port group
                // repeats a name.
                for (const PinCfgEntry& e : cfg) {
                    if (e.name == row.name)
                        w->setValues(e.mode, e.value);
                }
            }
        }
        if (item)
            item->setHidden(false);
    }
    // The group is sent only when entries were added or removed.
    if (changed)
        sendCfg(page);
}

void PinoutConfigDlg::gpioConfigChnaged(int page, const QString& name, int mode, int value) {
    if (page < 0 || page >= groups_cfgs.size())
        return;
    // Each entry with that name gets the new values, then the whole group list is sent.
    for (PinCfgEntry& e : groups_cfgs[page]) {
        if (e.name == name) {
            e.mode = mode;
            e.value = value;
        }
    }
    sendCfg(page);
}

void PinoutConfigDlg::sendCfg(int page) {
    // A page without an entry list sends an empty list.
    if (panel)
        panel->configPinConfigUpdated(page, groups_cfgs.value(page));
}
