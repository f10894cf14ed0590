/*
 * Builds and runs an options page for the chip resource library folder. setupUi lays out a
 * read-only path field and a "..." browse button, with a row of set-default and reload buttons
 * below them. The constructor reads the CHIP_RES_DIR configuration value into res_path. Every
 * later path change writes back through storeResPath, which also redraws the field. The stored
 * value is kept relative to the working folder where possible, while the field shows it resolved
 * to an absolute path.
 */
#include "settings/pinout_setting_dlg.h"

#include "config/config.h"
#include "fun/fun_ui.h"
#include "gol.h"
#include "language/languge.h"
#include "main_face/main_requests.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
const QString kResDirKey = QStringLiteral("CHIP_RES_DIR");
const QString kDefaultResDir = QStringLiteral("LUMIQOR");
constexpr int kBoxCritical = 3;

QFont timesFont(int points) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(points);
    return font;
}
} // namespace

void Ui_pinoutSettingWidget::setupUi(QWidget* widget) {
    widget->setObjectName(QStringLiteral("pinoutSettingWidget"));
    widget->resize(446, 210);
    widget->setFont(timesFont(10));
    pinoutSettingWidgetLayout = new QVBoxLayout(widget);
    pinoutSettingWidgetLayout->setObjectName(QStringLiteral("pinoutSettingWidgetLayout"));
    pinoutSettingWidgetLayout->setContentsMargins(5, 5, 5, 5);
    pinoutSettingWidgetLayout->setSpacing(5);

    resGroupBox = new QGroupBox(widget);
    resGroupBox->setObjectName(QStringLiteral("resGroupBox"));
    resGroupBoxLayout = new QHBoxLayout(resGroupBox);
    resGroupBoxLayout->setObjectName(QStringLiteral("resGroupBoxLayout"));
    resGroupBoxLayout->setContentsMargins(5, 5, 5, 5);
    resGroupBoxLayout->setSpacing(5);
    resPathLineEdit = new QLineEdit(resGroupBox);
    resPathLineEdit->setObjectName(QStringLiteral("resPathLineEdit"));
    // Read-only, so the path changes only through the browse and default buttons; both go through
    // storeResPath, which keeps the configuration and the field in step.
    resPathLineEdit->setReadOnly(true);
    resPathLineEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resLoadBt = new QPushButton(QStringLiteral("..."), resGroupBox);
    resLoadBt->setObjectName(QStringLiteral("resLoadBt"));
    resGroupBoxLayout->addWidget(resPathLineEdit);
    resGroupBoxLayout->addWidget(resLoadBt);
    pinoutSettingWidgetLayout->addWidget(resGroupBox);

    settingFunLayout = new QHBoxLayout();
    settingFunLayout->setObjectName(QStringLiteral("settingFunLayout"));
    setDefaultBt = new QPushButton(widget);
    setDefaultBt->setObjectName(QStringLiteral("setDefaultBt"));
    reloadBt = new QPushButton(widget);
    reloadBt->setObjectName(QStringLiteral("reloadBt"));
    settingFunLayout->addWidget(setDefaultBt);
    settingFunLayout->addWidget(reloadBt);
    // The expanding spacer pushes both buttons to the left; the vertical spacer below keeps the
    // rows at the top when the page grows.
    settingFunLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pinoutSettingWidgetLayout->addLayout(settingFunLayout);
    pinoutSettingWidgetLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

PinoutSettingDlg::PinoutSettingDlg(QWidget* parent, QObject* target)
    : QWidget(parent), reload_target(target) {
    ui.setupUi(this);
    // res_path must be loaded before setResPathView runs, because that method only renders it.
    res_path = gol.face_cfg->strCfg(kResDirKey);
    setResPathView();
    reflashView();
    connect(ui.resLoadBt, &QPushButton::clicked, this, &PinoutSettingDlg::loadBtClicked);
    connect(ui.setDefaultBt, &QPushButton::clicked, this, &PinoutSettingDlg::setDefaultBtClicked);
    connect(ui.reloadBt, &QPushButton::clicked, this, &PinoutSettingDlg::reloadBtClicked);
}

void PinoutSettingDlg::reflashView() {
    const LanguageControl& lang = *gol.language;
    // Labels come from the language table; calling this again picks up the current language's
    // strings.
    ui.resGroupBox->setTitle(lang.getStr(PINOUT_RES_DIR_STR));
    ui.setDefaultBt->setText(lang.getStr(SET_PINOUT_RES_DEF_STR));
    ui.reloadBt->setText(lang.getStr(SET_RESOURCE_UPDATE_STR));
}

void PinoutSettingDlg::setResPathView() {
    // A relative stored path is resolved against the current working folder and cleaned, e.g.
    // "../res" with working folder /opt/app shows as /opt/res; an absolute one is only cleaned.
    ui.resPathLineEdit->setText(QDir::cleanPath(QDir::current().absoluteFilePath(res_path)));
}

QString PinoutSettingDlg::storedForm(const QString& folder) {
    const QString abs = QFileInfo(folder).absoluteFilePath();
    const QString rel = QDir::current().relativeFilePath(abs);
    // On one file system a relative form always exists; "." is the working
    // folder itself.
    return rel.isEmpty() ? QStringLiteral(".") : rel;
}

void PinoutSettingDlg::storeResPath(const QString& path) {
    // Member, configuration value and field are updated in the same order each time, so the field
    // always shows what was just saved.
    res_path = path;
    gol.face_cfg->setStrCfgValue(kResDirKey, res_path);
    setResPathView();
}

void PinoutSettingDlg::loadBtClicked() {
    // The folder picker lives on FunUi; with any other kind of gol.fun the click does nothing.
    auto* fun = dynamic_cast<FunUi*>(gol.fun.get());
    if (!fun)
        return;
    const QString title = gol.language->getStr(SET_DIR_PATH_STR);
    // The picker starts from the value now in the configuration, not from the resolved field text.
    const QString chosen = fun->getDirPath(title, gol.face_cfg->strCfg(kResDirKey));
    // A cancelled picker gives an empty string; a path that is not an existing folder is dropped
    // as well.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir())
        return;
    const QString stored = storedForm(chosen);
    // The settings file holds one key per line.
    if (stored.contains(QLatin1Char('\n')) || stored.contains(QLatin1Char('\r'))) {
        requestMessageView(title, 0, kBoxCritical, chosen, gol.language->getStr(DIR_NAME_REFUSED_STR), {},
                           this);
        return;
    }
    storeResPath(stored);
}

void PinoutSettingDlg::setDefaultBtClicked() {
    // The default is stored as given, so it too is read relative to the working folder.
    storeResPath(kDefaultResDir);
}

void PinoutSettingDlg::reloadBtClicked() {
    // The slot is invoked by name through the meta-object system; if the target has no method of
    // that name, the call returns false and nothing is reloaded.
    if (reload_target)
        QMetaObject::invokeMethod(reload_target, "resoure_updated");
}
