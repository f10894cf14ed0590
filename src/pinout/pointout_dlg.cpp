/*
 * Builds the pinout tab and routes every pane request through the PinoutModel, which holds the
 * chip data and selection history and is backed by the pin library controller. A pane calls in
 * with a chip type, group, pin selection or group configuration, and the model decides whether
 * anything changed. Only then are the group states and the other panes refreshed from the model's
 * data. Library loading waits for initFaceView, whose body runs once, and long library searches go
 * to a worker thread through runBusy.
 */
#include "pinout/pointout_dlg.h"

#include "config/config.h"
#include "fun/fun.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_requests.h"
#include "pinout/pinout_config_dlg.h"
#include "pinout/pinout_list_dlg.h"
#include "pinout/pinout_paint_dlg.h"
#include "splitter/splitter.h"

#include <QApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QThread>

PointoutDlg::PointoutDlg(QWidget* parent) : QWidget(parent) {
    // The model keeps a reference to the library controller; the header declares pinout_lib_ctrl
    // first, so it is destroyed after the model.
    pinout_lib_ctrl = std::make_unique<PinoutLibCtrl>(Fun::getRealPath(QStringLiteral("res/file")));
    pinout_model = std::make_unique<PinoutModel>(*pinout_lib_ctrl, *gol.face_cfg);
    // The model hands its library searches to runBusy, so they run off the GUI thread while the
    // tab is blocked.
    pinout_model->setSearchRunner([this](const std::function<void()>& job) { runBusy(job); });
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    splitter = new Splitter(Qt::Horizontal, this);
    splitter->setHandleWidth(10);
    list_dlg = new PinoutListDlg(this, splitter);
    config_dlg = new PinoutConfigDlg(this, splitter);
    paint_dlg = new PinoutPaintDlg(this, splitter);
    splitter->addWidget(list_dlg);
    splitter->setNextAddClick();
    splitter->addWidget(config_dlg);
    splitter->setNextAddClick();
    splitter->addWidget(paint_dlg);
    splitter->setChildrenCollapsible(true);
    layout->addWidget(splitter);
    connect(this, &PointoutDlg::resoure_updated, this, &PointoutDlg::resourceUpdated);

    auto shortcut = [this](const QKeySequence& keys, auto fn) {
        auto* s = new QShortcut(keys, this);
        // WidgetWithChildrenShortcut keeps these keys active only while focus is inside this tab.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, fn);
    };
    shortcut(QKeySequence::Undo, [this] { undoPinSelect(); });
    shortcut(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z), [this] { redoPinSelect(); });
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_Equal), [this] { paint_dlg->paintWidget->setScale(true); });
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_Plus), [this] { paint_dlg->paintWidget->setScale(true); });
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_Minus), [this] { paint_dlg->paintWidget->setScale(false); });
    shortcut(QKeySequence(Qt::CTRL + Qt::Key_0), [this] { paint_dlg->paintWidget->setSuitScole(); });
}

PointoutDlg::~PointoutDlg() = default;

void PointoutDlg::runBusy(const std::function<void()>& job) {
    // The previous enabled state is put back afterwards, so a tab that was already disabled stays
    // disabled.
    const bool was_enabled = isEnabled();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // The unique_ptr owns the thread and deletes it only after wait() below has returned.
    std::unique_ptr<QThread> worker(QThread::create(job));
    worker->setObjectName(QStringLiteral("librarySearchThread"));
    QEventLoop loop;
    connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    worker->start();
    // The local loop keeps painting and timers going while the job runs; user input is held back
    // until the loop ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait(); // also when the application quit the loop early
    QApplication::restoreOverrideCursor();
    setEnabled(was_enabled);
}

QList<int> PointoutDlg::defaultPaneWidths(int total) {
    // The list pane gets a quarter of the width, at most 220, and the configuration pane starts
    // collapsed. For 1000: min(250, 220) = 220, giving [220, 0, 780]; for 600: [150, 0, 450]; zero
    // or less gives [0, 0, 0].
    const int list = total <= 0 ? 0 : std::min(total / 4, 220);
    return {list, 0, std::max(0, total - list)};
}

QList<int> PointoutDlg::expandConfigWidths(const QList<int>& sizes) {
    // Only a three-pane layout with the configuration pane collapsed is changed; anything else
    // comes back as given.
    if (sizes.size() != 3 || sizes.at(1) != 0)
        return sizes;
    // The third is taken from the drawing pane when it is wider than that, else from the list
    // pane, so the total is kept. [220, 0, 780] gives third 333 and [220, 333, 447]; [800, 0, 100]
    // gives [500, 300, 100].
    const int third = (sizes.at(0) + sizes.at(1) + sizes.at(2)) / 3;
    QList<int> out = sizes;
    out[1] = third;
    if (sizes.at(2) > third)
        out[2] -= third;
    else
        out[0] -= third;
    return out;
}

void PointoutDlg::setSpliterDefaultView() {
    int total = 0;
    for (int s : splitter->sizes())
        total += s;
    // Before the first layout the sizes add up to zero, so the splitter's width less two handles
    // is used as the total.
    if (total <= 0)
        total = splitter->width() - 2 * splitter->handleWidth();
    splitter->setSizes(defaultPaneWidths(total));
}

void PointoutDlg::initFaceView() {
    // Later calls, including the one from loadConfigFromFile, return at once.
    if (init_done)
        return;
    init_done = true;
    setSpliterDefaultView();
    paint_dlg->initCtrlButtton();
    // The libraries are loaded before the model reads its resources and builds its data; the panes
    // are filled only from that data.
    pinout_lib_ctrl->loadLibFromInLibPath();
    pinout_model->loadOutResoure();
    pinout_model->initData();
    const PinoutChipData& d = pinout_model->data();
    list_dlg->setInitFaceView(pinout_model->chipItems(), pinout_model->chipIndex(), d.group_list);
    list_dlg->setGroupSearchTexts(groupSearchTexts());
    showGroupStates();
    config_dlg->setInitFaceView(d.group_list, d.group_fun, d.pin_sel_str, d.pins_cfg_sel);
    paint_dlg->setChipPaintViewConfig(d.chip_name, d.chip_type, d.chip_view, d.pins_fun, d.pin_sel_idx);
}

void PointoutDlg::reflashView() {
    const int lang = gol.language ? gol.language->getIntModel() : 0;
    // Panes are redrawn only when the language number differs from the one last applied, which
    // starts at -1.
    if (lang == applied_language)
        return;
    applied_language = lang;
    list_dlg->refalshView();
    config_dlg->reflashView();
    paint_dlg->reflashView();
}

void PointoutDlg::setStatusView(const QString& txt, int color) {
    requestStatusView(color, txt);
}

void PointoutDlg::setChipTypeChanged(int idx) {
    switch (pinout_model->setChipTypeChanged(idx)) {
    case PinoutModel::CHIP_SAME:
        return;
    case PinoutModel::CHIP_REFUSED:
        // Typed text or a chip type a reload removed: the box goes back to
        // the chip that is shown, once the box has finished its own signal.
        QMetaObject::invokeMethod(
            this,
            [this] { list_dlg->setChipTypeItemView(pinout_model->chipItems(), pinout_model->chipIndex()); },
            Qt::QueuedConnection);
        return;
    case PinoutModel::CHIP_CHANGED:
        // value() yields an empty status text if idx lies outside the chip list.
        setStatusView(pinout_model->chipItems().value(idx));
        setChildFaceResetView();
        return;
    }
}

void PointoutDlg::setChipSelectGroupChanged(int idx) {
    emit config_dlg->select_group_updated(idx);
}

void PointoutDlg::setExpandConfigSizesView() {
    const QList<int> now = splitter->sizes();
    const QList<int> next = expandConfigWidths(now);
    if (next != now)
        splitter->setSizes(next);
}

bool PointoutDlg::pinSelectUpdated(int idx, const QString& fun) {
    // When the model does not take the change, false comes back and no pane is refreshed.
    if (!pinout_model->pinSelectUpdated(idx, fun))
        return false;
    showGroupStates();
    return true;
}

void PointoutDlg::configPinSelectUpdated(int idx, const QString& fun) {
    // The configuration pane made this change itself, so only the drawing is updated.
    if (pinSelectUpdated(idx, fun))
        paint_dlg->setSelectPinUpdatedView(pinout_model->data().pin_sel_idx);
}

void PointoutDlg::paintPinSelectionUpdated(int idx, const QString& fun) {
    // The drawing made this change, yet both panes are pushed, so the configuration pane shows the
    // new selection texts.
    if (pinSelectUpdated(idx, fun))
        pushSelectionToViews(true);
}

void PointoutDlg::pushSelectionToViews(bool to_config) {
    paint_dlg->setSelectPinUpdatedView(pinout_model->data().pin_sel_idx);
    if (to_config)
        config_dlg->setConfigPinSelectView(pinout_model->data().pin_sel_str);
}

bool PointoutDlg::undoPinSelect() {
    // Undo and redo come from neither pane, so the group states and both panes are refreshed.
    if (!pinout_model->undo())
        return false;
    showGroupStates();
    pushSelectionToViews(true);
    return true;
}

bool PointoutDlg::redoPinSelect() {
    if (!pinout_model->redo())
        return false;
    showGroupStates();
    pushSelectionToViews(true);
    return true;
}

void PointoutDlg::configPinConfigUpdated(int idx, const GroupCfg& cfg) {
    // Group configuration is only stored in the model; nothing is pushed to the panes.
    pinout_model->setGroupCfg(idx, cfg);
}

QStringList PointoutDlg::groupSearchTexts() const {
    const PinoutChipData& d = pinout_model->data();
    QStringList texts;
    // One text per group: its name, then the first three columns of each function row, joined by
    // newlines. A group UART0 with the row [TX, PA1, out] gives "UART0\nTX\nPA1\nout"; missing
    // columns add empty lines.
    for (int g = 0; g < d.group_list.size(); ++g) {
        QStringList parts{d.group_list.at(g)};
        for (const QStringList& row : d.group_fun.value(g))
            parts << row.value(0) << row.value(1) << row.value(2);
        texts.append(parts.join(QChar('\n')));
    }
    return texts;
}

void PointoutDlg::setChildFaceResetView() {
    const PinoutChipData& d = pinout_model->data();
    // Refreshes every pane from the model but leaves the chip type box alone; setResetView also
    // rebuilds that box.
    list_dlg->setGroupListView(d.group_list);
    list_dlg->setGroupSearchTexts(groupSearchTexts());
    showGroupStates();
    config_dlg->setConfigView(d.group_list, d.group_fun, d.pin_sel_str, d.pins_cfg_sel);
    paint_dlg->setChipPaintViewConfig(d.chip_name, d.chip_type, d.chip_view, d.pins_fun, d.pin_sel_idx);
}

void PointoutDlg::setResetView() {
    // The model's data is rebuilt before the panes read it.
    pinout_model->initData();
    setChildFaceResetView();
    list_dlg->setChipTypeItemView(pinout_model->chipItems(), pinout_model->chipIndex());
}

void PointoutDlg::resourceUpdated() {
    if (pinout_model->loadOutResoure())
        setResetView();
}

int PointoutDlg::loadConfigFromFile(const QString& path) {
    // The libraries are loaded on the tab's first display.
    initFaceView();
    const int result = pinout_model->loadConfigFromFile(path);
    // Only a result of 1 refreshes the panes and the chip box; every result is returned unchanged.
    if (result == 1) {
        setChildFaceResetView();
        list_dlg->setChipTypeItemView(pinout_model->chipItems(), pinout_model->chipIndex());
    }
    return result;
}

bool PointoutDlg::saveConfigToFile(const QString& path) {
    return pinout_model->saveConfigToFile(path);
}

void PointoutDlg::showGroupStates() {
    list_dlg->setGroupListItemStateView(pinout_model->groupStates());
    list_dlg->setGroupReasons(pinout_model->groupReasons());
}
