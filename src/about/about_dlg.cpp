/*
 * Builds the About dialog's widgets in code and fills them when it is shown: a logo beside a
 * selectable label with the tool's name and build time, above a right-aligned OK button. The
 * constructor lays out the widgets once. show() reads the global version, icon and language each
 * time, so the texts follow the current language.
 */
#include "about/about_dlg.h"

#include "gol.h"
#include "language/languge.h"
#include "res/font.h"
#include "res/icon.h"
#include "version/version.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QFont timesFont(int points) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(points);
    return font;
}
} // namespace

void Ui_about::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("about"));
    // Starting size only: the constructor caps the width and the layout sets the height.
    dialog->resize(400, 138);
    dialog->setFont(timesFont(10));
    auto* outer = new QVBoxLayout(dialog);

    imageLayout = new QHBoxLayout();
    imageLayout->setObjectName(QStringLiteral("imageLayout"));
    imageLayout->setContentsMargins(10, 10, 10, 10);
    imageLayout->setSpacing(10);
    logoLabel = new QLabel(dialog);
    logoLabel->setObjectName(QStringLiteral("logoLabel"));
    logoLabel->setMinimumSize(64, 64);
    imageLabel = new QLabel(dialog);
    imageLabel->setObjectName(QStringLiteral("imageLabel"));
    // Expanding lets the text label take the room the logo leaves.
    imageLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    imageLayout->addWidget(logoLabel);
    imageLayout->addWidget(imageLabel);
    outer->addLayout(imageLayout);

    btLayout = new QHBoxLayout();
    btLayout->setObjectName(QStringLiteral("btLayout"));
    btLayout->setSpacing(0);
    // The expanding spacer pushes the OK button to the right edge.
    btLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    okButton = new QPushButton(dialog);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setFont(timesFont(10));
    btLayout->addWidget(okButton);
    outer->addLayout(btLayout);
}

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    // The width stays within 400 px; the layout sets the height, which must
    // hold the 64 px logo, the margins and the button row.
    setMaximumWidth(400);
    // The version can be copied into a bug report.
    ui.imageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(ui.okButton, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDlg::show() {
    // gol.version is used without a check, so it must be set before show(). The icon is optional
    // and is skipped when absent.
    const Version& ver = *gol.version;
    setWindowModality(Qt::ApplicationModal);
    if (gol.icon) {
        setWindowIcon(gol.icon->getIcon(ICON_LOGO_ID));
        ui.logoLabel->setPixmap(gol.icon->getPixMap(ICON_LOGO_ID));
    }
    setWindowTitle(gol.language->getStr(SEE_ABORT_STR) + QLatin1Char(' ') + ver.tool_name);
    // The name is HTML from Font::formatHtml, so the label shows rich text, with two line breaks
    // before the build time.
    ui.imageLabel->setText(Font::formatHtml(ver.tool_name, 5, Rgb{0, 0, 255}, true) +
                           QStringLiteral("<br><br>") + ver.tool_build_time);
    ui.okButton->setText(gol.language->getStr(OK_STR));
    // Calls the base explicitly: this show() hides QDialog::show, and a plain show() here would
    // call itself.
    QDialog::show();
}
