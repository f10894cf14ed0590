/*
 * Builds the options dialog. setupUi gives the dialog a zero-margin horizontal layout, and the
 * constructor puts a styled page list beside a stacked widget. Changing the list's current row
 * switches the stack to the page at that index. initUi adds the only entry, the pinout page.
 * reflashView reloads the translated texts and re-sizes the list, and showDlg refreshes the dialog
 * before showing it application-modal.
 */
#include "settings/config_option_dlg.h"

#include "gol.h"
#include "language/languge.h"
#include "res/icon.h"
#include "settings/pinout_setting_dlg.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>

namespace {
const char kListStyle[] = "QListWidget{outline:0px; color:white; background:black;}"
                          "QListWidget::item:selected{color:white; background:rgb(52, 52, 52);"
                          " border-left:2px solid rgb(9, 187, 7);}"
                          "QListWidget::item:unselected{background:black; color:rgb(180, 180, 180);}"
                          "QListWidget::item:hover{background:rgb(100, 100, 100); color:rgb(0, 255, 255);}";
}

void Ui_configOptionFace::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("configOptionFace"));
    dialog->resize(604, 311);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    dialog->setFont(font);
    configOptionFaceLayout = new QHBoxLayout(dialog);
    configOptionFaceLayout->setObjectName(QStringLiteral("configOptionFaceLayout"));
    configOptionFaceLayout->setContentsMargins(0, 0, 0, 0);
    configOptionFaceLayout->setSpacing(0);
}

ConfigOptionDlg::ConfigOptionDlg(QWidget* parent, QObject* target) : QDialog(parent), reload_target(target) {
    ui.setupUi(this);
    setWindowTitle(gol.language->getStr(SETTING_CFG_OPTION_STR));
    if (gol.icon)
        setWindowIcon(gol.icon->getIcon(ICON_SETTING_ICO_ID));
    list_widget = new QListWidget(this);
    list_widget->setFrameShape(QFrame::NoFrame);
    list_widget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_widget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_widget->setStyleSheet(QLatin1String(kListStyle));
    QFont list_font(QStringLiteral("Times New Roman"));
    list_font.setPixelSize(12);
    list_widget->setFont(list_font);
    stack_widget = new QStackedWidget(this);
    ui.configOptionFaceLayout->addWidget(list_widget);
    ui.configOptionFaceLayout->addWidget(stack_widget);
    // Rows and pages are matched by index, so list entries and stack pages must be added in the
    // same order.
    connect(list_widget, &QListWidget::currentRowChanged, stack_widget, &QStackedWidget::setCurrentIndex);
    initUi();
}

void ConfigOptionDlg::initUi() {
    auto* item = new QListWidgetItem(gol.language->getStr(PINOUT_CONFIG_STR), list_widget);
    item->setTextAlignment(Qt::AlignCenter);
    // Runs once the entry exists, so the list width is measured from its text.
    resetListWidgetView();
    // reload_target is passed through unchanged to the pinout page.
    pinout_setting = new PinoutSettingDlg(stack_widget, reload_target);
    stack_widget->addWidget(pinout_setting);
    list_widget->setCurrentRow(0);
}

int ConfigOptionDlg::listWidth(int widest_text) {
    // Adds 20 pixels of padding with a floor of 60: a widest text of 100 gives 120, one of 30
    // gives 60.
    return qMax(widest_text + 20, 60);
}

void ConfigOptionDlg::resetListWidgetView() {
    const QFontMetrics metrics(list_widget->font());
    int widest = 0;
    for (int i = 0; i < list_widget->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(list_widget->item(i)->text()));
    const int width = listWidth(widest);
    // Integer division: a width of 120 gives 40-pixel entries.
    const int height = width / 3;
    for (int i = 0; i < list_widget->count(); ++i)
        list_widget->item(i)->setSizeHint(QSize(width, height));
    // Setting equal minimum and maximum pins the list's width, so the layout gives all remaining
    // width to the page stack.
    list_widget->setMinimumWidth(width);
    list_widget->setMaximumWidth(width);
}

void ConfigOptionDlg::reflashView() {
    setWindowTitle(gol.language->getStr(SETTING_CFG_OPTION_STR));
    // Guards against an empty list, since item(0) would then be null.
    if (list_widget->count() > 0)
        list_widget->item(0)->setText(gol.language->getStr(PINOUT_CONFIG_STR));
    resetListWidgetView();
    pinout_setting->reflashView();
}

void ConfigOptionDlg::showDlg() {
    setWindowModality(Qt::ApplicationModal);
    // Refreshes before showing, so a language change made since the last opening is applied.
    reflashView();
    show();
}
