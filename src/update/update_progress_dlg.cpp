/*
 * Shows a frameless fixed-size line with a title label, a message label, a cancel button and a
 * progress bar. The public setters only emit signals, which the constructor wires to the widgets.
 * Calls from a worker thread therefore reach the widgets through Qt's queued delivery. The atomic
 * progress_value lets a repeated percentage be dropped before a signal is sent, and reject hands
 * cancel to the owner's handler.
 */
#include "update/update_progress_dlg.h"

#include "gol.h"
#include "language/languge.h"
#include "res/icon.h"
#include "update/update_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
QFont timesFont() {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    return font;
}
} // namespace

void Ui_UpdateProgress::setupUi(QDialog* dialog) {
    dialog->setObjectName(QStringLiteral("UpdateProgress"));
    // Minimum and maximum are equal, so the line cannot be resized from 800 by 50.
    dialog->setMinimumSize(800, 50);
    dialog->setMaximumSize(800, 50);
    dialog->resize(800, 50);
    auto* outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(5);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    labelUpdateMeg = new QLabel(dialog);
    labelUpdateMeg->setObjectName(QStringLiteral("labelUpdateMeg"));
    labelUpdateMeg->setFont(timesFont());
    labelUpdateMeg->setStyleSheet(QStringLiteral("color: rgb(255, 85, 0);"));
    labelProgress = new QLabel(dialog);
    labelProgress->setObjectName(QStringLiteral("labelProgress"));
    labelProgress->setFont(timesFont());
    labelProgress->setStyleSheet(QStringLiteral("color: rgb(0, 0, 255);"));
    row->addWidget(labelUpdateMeg);
    row->addWidget(labelProgress);
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Ends the download; the only way out of the frameless line besides Esc.
    cancelButton = new QPushButton(dialog);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setFlat(true);
    // Without focus the button cannot be pressed from the keyboard; Esc reaches reject instead.
    cancelButton->setFocusPolicy(Qt::NoFocus);
    row->addWidget(cancelButton);
    outer->addLayout(row);
    progressBar = new QProgressBar(dialog);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    outer->addWidget(progressBar);
}

UpdateProgressDlg::UpdateProgressDlg(QWidget* parent) : QDialog(parent) {
    ui.setupUi(this);
    // Setting flags after setupUi replaces the window flags wholesale with a frameless
    // splash-screen window.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    connect(this, &UpdateProgressDlg::title_updated, ui.labelUpdateMeg, &QLabel::setText);
    connect(this, &UpdateProgressDlg::meg_updated, ui.labelProgress, &QLabel::setText);
    connect(this, &UpdateProgressDlg::progress_updated, ui.progressBar, &QProgressBar::setValue);
    // The button goes through the overridden reject, as Esc does.
    connect(ui.cancelButton, &QPushButton::clicked, this, &UpdateProgressDlg::reject);
}

void UpdateProgressDlg::showDlg(const QString& title) {
    // Icon and language are each optional; a missing one leaves the default icon or the button
    // text unchanged.
    if (gol.icon)
        setWindowIcon(gol.icon->getIcon(ICON_LOGO_ID));
    setWindowModality(Qt::ApplicationModal);
    ui.labelUpdateMeg->setText(title);
    if (gol.language)
        ui.cancelButton->setText(gol.language->getStr(CANCEL_STR));
    ui.labelProgress->clear();
    // This is reset together with the bar, so the next setProgressView with a non-zero percent
    // always emits.
    progress_value = 0;
    ui.progressBar->setValue(0);
    show();
}

void UpdateProgressDlg::setProgressView(qint64 maximum, qint64 current) {
    const int value = update_rules::progressPercent(maximum, current);
    // exchange stores the new percent and returns the old one; two calls that map to the same
    // percent emit only once.
    if (progress_value.exchange(value) != value)
        Q_EMIT progress_updated(value);
}

void UpdateProgressDlg::resetProcessView() {
    progress_value = 0;
    // Emits even if the value is already 0, so the bar is reset whatever it shows.
    Q_EMIT progress_updated(0);
}

void UpdateProgressDlg::updateTitleView(const QString& title) {
    Q_EMIT title_updated(title);
}

void UpdateProgressDlg::updateProgressMegView(const QString& message) {
    Q_EMIT meg_updated(message);
}

void UpdateProgressDlg::reject() {
    // QDialog::reject is not called, so the dialog stays open until the owner closes it; with no
    // handler, cancel does nothing.
    if (on_cancel)
        on_cancel();
}
