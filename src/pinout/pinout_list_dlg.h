#pragma once
#include <QList>
#include <QStringList>
#include <QWidget>

#include "pinout/pin_state_rules.h"

class ExtendedComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class PointoutDlg;

// The group list pane of the pinout tab: the chip type box above the
// current chip's peripheral groups, each coloured by its state, with a
// filter field over the groups.
class PinoutListDlg : public QWidget {
    Q_OBJECT
public:
    explicit PinoutListDlg(PointoutDlg* panel, QWidget* parent = nullptr);

    void setInitFaceView(const QStringList& chip, int chip_type, const QStringList& items);
    void setGroupListView(const QStringList& items);
    void setGroupListItemStateView(const QList<int>& states);
    template <typename E> void setGroupListItemStateView(const QList<E>& states) {
        QList<int> v;
        for (E s : states)
            v.append(static_cast<int>(s));
        setGroupListItemStateView(v);
    }
    // Why each group has its state: the tooltip of its entry names the pins
    // and functions in the way. Ignored when the count differs from the list.
    void setGroupReasons(const QList<PinStateRules::GroupReason>& reasons);
    // The tooltip text for one group's reason, in the tool's language.
    static QString reasonText(const PinStateRules::GroupReason& reason);
    void setChipTypeItemView(const QStringList& items, int idx);
    void refalshView();
    // Per group the texts the filter searches (name, functions, pins).
    void setGroupSearchTexts(const QStringList& texts);
    void setGroupFilter(const QString& text);

    static QColor stateColor(int state);
    static int stateIconId(int state);

    QStringList chip_type_items;
    int chip_type_idx = 0;
    int select_item_idx = -1;
    QStringList list_items;
    QList<int> list_items_state;

    QLabel* chipTypeLabel = nullptr;
    ExtendedComboBox* chipTypeCbox = nullptr;
    QLineEdit* filterEdit = nullptr;
    QListWidget* listWidget = nullptr;

private:
    void fitChipTypeBox();
    void fillList();
    void applyState(int row);
    void onCurrentItemChanged(QListWidgetItem* item);
    void onChipIndexChanged(int idx);
    void connectList(bool on);
    void connectBox(bool on);

    PointoutDlg* panel;
    QStringList search_texts;
    QList<PinStateRules::GroupReason> reasons;
};
