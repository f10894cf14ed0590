#pragma once
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "pinout/pinout_model.h"

class QLabel;
class QListWidget;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Splitter;
class PointoutDlg;

// The mode and configuration pane of the pinout tab: per group a tree of
// its functions with the pins that can carry each (ticking a pin assigns
// the function), and the settings rows of the functions that are assigned.
class PinoutConfigDlg : public QWidget {
    Q_OBJECT
public:
    explicit PinoutConfigDlg(PointoutDlg* panel, QWidget* parent = nullptr);

    // Child item views: 0 free (unchecked, black), 1 this function (checked,
    // green), 2 another function (partially checked, red).
    enum { MODE_UNABLE_RED = 200 };

    void setInitFaceView(const QStringList& groups, const QList<PinStateRules::GroupRows>& group_fun,
                         const QStringList& select, const PinsCfg& cfg);
    void setConfigView(const QStringList& groups, const QList<PinStateRules::GroupRows>& group_fun,
                       const QStringList& select, const PinsCfg& cfg);
    void setConfigPinSelectView(const QStringList& select);
    void reflashView();
    void onSelectGroupUpdated(int idx);
    void setChipTypeConfigView();
    void resetSelectView();
    void setConfigViewHidden(int page);
    void setConfigReflashView();

    QTreeWidget* modeTree(int page) const;
    QListWidget* cfgList(int page) const;
    int pageCount() const;
    // The child item of a function and pin on a page, or null.
    QTreeWidgetItem* pinItem(int page, const QString& fun, int pin);
    // Fills a page's tree and rows when it is first needed.
    void ensurePage(int g);
    bool pageBuilt(int g) const { return page_built.value(g); }
    static int itemView(const QTreeWidgetItem* item);

    QStringList group_items;
    QList<PinStateRules::GroupRows> groups_fun;
    PinsCfg groups_cfgs;
    QStringList pin_select;
    int group_idx = -1;
    QString group_str;

    QLabel* titlelabel = nullptr;
    QLabel* modeTitleLabel = nullptr;
    QLabel* configTitleLabel = nullptr;
    Splitter* vSplitter = nullptr;
    QWidget* modeWidget = nullptr;
    QWidget* cfgWidget = nullptr;
    QStackedWidget* modeStack = nullptr;
    QStackedWidget* cfgStack = nullptr;

signals:
    void select_group_updated(int idx);

private:
    struct CfgRow {
        QString name;
        CfgRowSpec choices;
        // GpioCfgWidget or TimerOutCfgWidget once the page is built; the list
        // deletes it with its page.
        QPointer<QWidget> widget;
    };
    QList<CfgRow> rowsOf(int g) const;
    void detachRows(int g);
    void setModeWidgetView(QTreeWidget* tree, const PinStateRules::GroupRows& rows);
    void setCfgWidgetView(int g);
    void setItemView(QTreeWidgetItem* item, int view);
    void setParentView(QTreeWidgetItem* parent, int view);
    void onItemChanged(QTreeWidgetItem* item, int column);
    void checkModeSelectAndDeal(QTreeWidgetItem* item, bool checked, int old_view);
    void setModeItemEnable(QTreeWidgetItem* item, bool enable);
    bool askConflict(QTreeWidgetItem* item);
    void reportPin(int pin, const QString& fun);
    void gpioConfigChnaged(int page, const QString& name, int mode, int value);
    void sendCfg(int page);
    void setTitles();
    bool chinese() const;

    PointoutDlg* panel;
    QList<QList<CfgRow>> cfg_rows; // per page
    QList<bool> page_built;
    int updating = 0; // program-made check changes in progress
    bool icons_loaded = false;
};
