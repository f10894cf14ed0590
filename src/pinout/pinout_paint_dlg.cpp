/*
 * Builds the drawing pane: a paint view that takes the spare room, above a row of six buttons.
 * Construction only creates widgets. initCtrlButtton, called afterwards, sets the icons, connects
 * each button to the view's zoom, fit, rotate or save action, and sets tool tips through
 * reflashView. Chip data and selections are passed down to the view. Function choices from the
 * view's pin menu go back up to the owning panel through reportSelectPinChanged.
 */
#include "pinout/pinout_paint_dlg.h"

#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "pinout/pointout_dlg.h"
#include "res/icon.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

PinoutPaintDlg::PinoutPaintDlg(PointoutDlg* panel_, QWidget* parent) : QWidget(parent), panel(panel_) {
    setFont(QFont(QStringLiteral("Times New Roman"), 10));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);
    paintWidget = new PaintPintoutView(this);
    paintWidget->setObjectName(QStringLiteral("paintWidget"));
    paintWidget->setMinimumSize(300, 300);
    paintWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    paintWidget->setFocusPolicy(Qt::ClickFocus);
    layout->addWidget(paintWidget, 1);
    auto* row = new QHBoxLayout();
    // These two arrays, buttonTip's texts and reflashView's array must keep the same button order.
    QPushButton** buttons[] = {&ampBt, &suitBt, &narrBt, &leftRota90Bt, &rightRota90Bt, &savePinoutBt};
    const char* names[] = {"ampBt", "suitBt", "narrBt", "leftRota90Bt", "rightRota90Bt", "savePinoutBt"};
    // 6 must equal the arrays' length.
    for (int i = 0; i < 6; ++i) {
        *buttons[i] = new QPushButton(this);
        (*buttons[i])->setObjectName(QLatin1String(names[i]));
        (*buttons[i])->setIconSize(QSize(30, 30));
        row->addWidget(*buttons[i]);
    }
    layout->addLayout(row);
    // Captures this. The view is a child of this widget, so the callback cannot outlive it.
    paintWidget->pin_fun_menu_callback = [this](int idx, const QString& fun) {
        reportSelectPinChanged(idx, fun);
    };
}

QString PinoutPaintDlg::buttonTip(int i, bool chinese) {
    static const char* en[] = {"Zoom in (Ctrl+=)",    "Fit to the pane (Ctrl+0)", "Zoom out (Ctrl+-)",
                               "Turn a quarter left", "Turn a quarter right",     "Save picture"};
    static const char* cn[] = {u8"放大 (Ctrl+=)", u8"适应窗口 (Ctrl+0)", u8"缩小 (Ctrl+-)",
                               u8"向左旋转90度",  u8"向右旋转90度",      u8"保存图片"};
    // Any index outside 0..5 gives an empty tip.
    if (i < 0 || i > 5)
        return QString();
    // The literals are UTF-8 bytes, so they are decoded as such.
    return QString::fromUtf8(chinese ? cn[i] : en[i]);
}

void PinoutPaintDlg::initCtrlButtton() {
    // The guard stops repeated calls from connecting the buttons again, which would run each
    // action once per connection on every click.
    if (buttons_done)
        return;
    buttons_done = true;
    // Without an icon store, five buttons stay without icons. The save button's icon comes from
    // the style either way.
    if (gol.icon) {
        ampBt->setIcon(gol.icon->getIcon(ICON_AMPL_ID));
        suitBt->setIcon(gol.icon->getIcon(ICON_SUIT_ID));
        narrBt->setIcon(gol.icon->getIcon(ICON_NARR_ID));
        leftRota90Bt->setIcon(gol.icon->getIcon(ICON_LEFT_ROTA_ID));
        rightRota90Bt->setIcon(gol.icon->getIcon(ICON_RIGHT_ROTA_ID));
    }
    savePinoutBt->setIcon(FunUi::getQtStdIcon(QStyle::SP_DialogSaveButton));
    connect(ampBt, &QPushButton::clicked, this, [this] { paintWidget->setScale(true); });
    connect(suitBt, &QPushButton::clicked, this, [this] { paintWidget->setSuitScole(); });
    connect(narrBt, &QPushButton::clicked, this, [this] { paintWidget->setScale(false); });
    connect(leftRota90Bt, &QPushButton::clicked, this, [this] { paintWidget->setRotate(false); });
    connect(rightRota90Bt, &QPushButton::clicked, this, [this] { paintWidget->setRotate(true); });
    connect(savePinoutBt, &QPushButton::clicked, this, &PinoutPaintDlg::savePinoutClicked);
    // Sets the tool tips in the current language and repaints.
    reflashView();
}

void PinoutPaintDlg::setChipPaintViewConfig(const QString& name, const QString& packaging,
                                            const QList<int>& view, const QList<QList<PinFun>>& funs,
                                            const QList<PinSel>& sel) {
    // Fields left unset keep ChipPaintInput's defaults, though every one is assigned here.
    ChipPaintInput in;
    in.chip_name = name;
    in.chip_type = packaging;
    in.pin_view = view;
    in.pins_fun = funs;
    in.pin_sel = sel;
    paintWidget->setChip(in);
}

void PinoutPaintDlg::setSelectPinUpdatedView(const QList<PinSel>& sel) {
    paintWidget->setSelection(sel);
}

void PinoutPaintDlg::reportSelectPinChanged(int idx, const QString& fun) {
    // With no panel the choice is dropped.
    if (panel)
        panel->paintPinSelectionUpdated(idx, fun);
}

void PinoutPaintDlg::reflashView() {
    // English unless a language object exists and is in Chinese mode.
    const bool cn = gol.language && gol.language->isChineseModel();
    QPushButton* buttons[] = {ampBt, suitBt, narrBt, leftRota90Bt, rightRota90Bt, savePinoutBt};
    for (int i = 0; i < 6; ++i)
        buttons[i]->setToolTip(buttonTip(i, cn));
    paintWidget->update();
}
