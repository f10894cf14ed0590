/*
 * Builds the firmware download tab's widget tree in code and fills the widget pointers of
 * Ui_dfuFace. setupUi puts a content widget inside a frameless scroll area, creates mainLayout on
 * it, and then runs four helpers that each append one block to mainLayout: USB settings, program
 * image, device functions, and the run area with log and progress bar. The helpers only create and
 * lay out widgets. Most labels and buttons get no text here and stay empty until their text is
 * set. Every widget is created through make, so each has a parent that owns it and an object name.
 */
#include "dfu/dfu_face_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Returns Times New Roman at the given point size, bold on request; only the edits, buttons and
// result label that ask for it differ from the form's regular 10-point font.
QFont timesFont(int points, bool bold = false) {
    QFont font(QStringLiteral("Times New Roman"), points);
    font.setBold(bold);
    return font;
}

// Creates a W owned by parent and gives it the object name, so the widget can be found by name
// later; the caller never deletes it.
template <typename W> W* make(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Right-aligns and vertically centres the text, with a minimum width of 80 px so labels stacked in
// the grid line up; without text the label stays blank.
QLabel* rightLabel(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* label = make<QLabel>(parent, name);
    label->setText(text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(80);
    return label;
}

// Bold 10-point edit, used for the ID, filter and title fields that hold the values the user
// types.
QLineEdit* boldEdit(QWidget* parent, const char* name) {
    auto* edit = make<QLineEdit>(parent, name);
    edit->setFont(timesFont(10, true));
    return edit;
}

// Lays out a grid in three rows: row 0 holds the VID/PID pair in column 0 and the buffer size in
// columns 1–3; row 1 holds the filter in column 0 and the interval in columns 1–3; row 2 holds the
// device list across all four columns.
void setupUsb(Ui_dfuFace& ui, QWidget* form) {
    ui.usbSettingBox = make<QGroupBox>(form, "usbSettingBox");
    ui.usbGridLayout = new QGridLayout(ui.usbSettingBox);
    ui.usbIdLayout = new QHBoxLayout();
    ui.usbVidlabel = rightLabel(ui.usbSettingBox, "usbVidlabel", QStringLiteral("USB VID 0x"));
    ui.usbVidLineEdit = boldEdit(ui.usbSettingBox, "usbVidLineEdit");
    ui.usbPidLabel = rightLabel(ui.usbSettingBox, "usbPidLabel", QStringLiteral("USB PID 0x"));
    ui.usbPidLineEdit = boldEdit(ui.usbSettingBox, "usbPidLineEdit");
    ui.usbFilterLabel = rightLabel(ui.usbSettingBox, "usbFilterLabel");
    ui.usbFilterLineEdit = boldEdit(ui.usbSettingBox, "usbFilterLineEdit");
    // Three rows that fit the smallest window: identity and buffer size,
    // filter and interval, then the device list across the whole box.
    for (QLineEdit* id : {ui.usbVidLineEdit, ui.usbPidLineEdit})
        id->setMinimumWidth(id->fontMetrics().horizontalAdvance(QStringLiteral("DDDD")) + 16);
    // The casts give the initializer list one element type, QWidget*, because a braced list of
    // label and edit pointers cannot deduce a single type.
    for (QWidget* w : {static_cast<QWidget*>(ui.usbVidlabel), static_cast<QWidget*>(ui.usbVidLineEdit),
                       static_cast<QWidget*>(ui.usbPidLabel), static_cast<QWidget*>(ui.usbPidLineEdit)})
        ui.usbIdLayout->addWidget(w);
    ui.usbGridLayout->addLayout(ui.usbIdLayout, 0, 0);
    ui.devBuffSizeLabel = rightLabel(ui.usbSettingBox, "devBuffSizeLabel");
    ui.devBuffSizeCBox = make<QComboBox>(ui.usbSettingBox, "devBuffSizeCBox");
    // Capped at 80 px like the interval edit, so column 2 stays narrow and column 0 gets the extra
    // width.
    ui.devBuffSizeCBox->setMaximumWidth(80);
    ui.bytesLabel = make<QLabel>(ui.usbSettingBox, "bytesLabel");
    ui.bytesLabel->setText(QStringLiteral("Bytes"));
    ui.usbGridLayout->addWidget(ui.devBuffSizeLabel, 0, 1);
    ui.usbGridLayout->addWidget(ui.devBuffSizeCBox, 0, 2);
    ui.usbGridLayout->addWidget(ui.bytesLabel, 0, 3);

    auto* filter_row = new QHBoxLayout();
    filter_row->addWidget(ui.usbFilterLabel);
    filter_row->addWidget(ui.usbFilterLineEdit, 1);
    ui.usbGridLayout->addLayout(filter_row, 1, 0);
    ui.transWaitLabel = rightLabel(ui.usbSettingBox, "transWaitLabel");
    ui.transWaitLineEdit = make<QLineEdit>(ui.usbSettingBox, "transWaitLineEdit");
    ui.transWaitLineEdit->setMaximumWidth(80);
    ui.msLabel = make<QLabel>(ui.usbSettingBox, "msLabel");
    ui.msLabel->setText(QStringLiteral("ms"));
    ui.usbGridLayout->addWidget(ui.transWaitLabel, 1, 1);
    ui.usbGridLayout->addWidget(ui.transWaitLineEdit, 1, 2);
    ui.usbGridLayout->addWidget(ui.msLabel, 1, 3);

    ui.usbDeviceLayout = new QHBoxLayout();
    ui.usbDeviceLabel = rightLabel(ui.usbSettingBox, "usbDeviceLabel");
    ui.usbDeviceCBox = make<QComboBox>(ui.usbSettingBox, "usbDeviceCBox");
    ui.usbDeviceCBox->setFont(timesFont(10, true));
    // Grows with the layout; a long device path must not squeeze the rest.
    ui.usbDeviceCBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The size hint is based on 24 characters rather than the longest device path, so opening a
    // device list with long entries does not widen the box.
    ui.usbDeviceCBox->setMinimumContentsLength(24);
    ui.usbDeviceLayout->addWidget(ui.usbDeviceLabel);
    ui.usbDeviceLayout->addWidget(ui.usbDeviceCBox, 1);
    ui.usbGridLayout->addLayout(ui.usbDeviceLayout, 2, 0, 1, 4);
    // Only column 0 stretches, so on a wider tab the VID/PID, filter and device widgets grow while
    // the size and interval fields keep their width.
    ui.usbGridLayout->setColumnStretch(0, 1);
    ui.mainLayout->addWidget(ui.usbSettingBox);
}

// One row with the read-only image path and the load button, and under it a short list of image
// details; the user cannot edit either one.
void setupProgram(Ui_dfuFace& ui, QWidget* form) {
    ui.programGBox = make<QGroupBox>(form, "programGBox");
    auto* column = new QVBoxLayout(ui.programGBox);
    auto* row = new QHBoxLayout();
    ui.programPathLineEdit = make<QLineEdit>(ui.programGBox, "programPathLineEdit");
    ui.programPathLineEdit->setReadOnly(true);
    // Right alignment keeps the end of a long path, the file name, in view when the path is wider
    // than the edit.
    ui.programPathLineEdit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui.loadProgramBt = make<QPushButton>(ui.programGBox, "loadProgramBt");
    ui.loadProgramBt->setFont(timesFont(10, true));
    ui.loadProgramBt->setMinimumWidth(120);
    ui.loadProgramBt->setMaximumWidth(200);
    row->addWidget(ui.programPathLineEdit, 1);
    row->addWidget(ui.loadProgramBt);
    column->addLayout(row);
    ui.programInfoListWidget = make<QListWidget>(ui.programGBox, "programInfoListWidget");
    // A fixed 60 px keeps the list from taking height from the log below it; the list scrolls for
    // longer content.
    ui.programInfoListWidget->setFixedHeight(60);
    ui.programInfoListWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(ui.programInfoListWidget);
    ui.mainLayout->addWidget(ui.programGBox);
}

// Three rows: version and restart; export with its option check box; then the export title label
// and edit.
void setupFunctions(Ui_dfuFace& ui, QWidget* form) {
    ui.funGroupBox = make<QGroupBox>(form, "funGroupBox");
    auto* column = new QVBoxLayout(ui.funGroupBox);
    auto* first = new QHBoxLayout();
    ui.getVersionBt = make<QPushButton>(ui.funGroupBox, "getVersionBt");
    ui.restartDeviceBt = make<QPushButton>(ui.funGroupBox, "restartDeviceBt");
    first->addWidget(ui.getVersionBt);
    first->addWidget(ui.restartDeviceBt);
    column->addLayout(first);
    auto* second = new QHBoxLayout();
    ui.outputDfuExeBt = make<QPushButton>(ui.funGroupBox, "outputDfuExeBt");
    ui.selOutCheckBox = make<QCheckBox>(ui.funGroupBox, "selOutCheckBox");
    ui.outExeTitleLabel = rightLabel(ui.funGroupBox, "outExeTitleLabel");
    ui.outExeTitleLabel->setMinimumWidth(120);
    // The blue colour sets the title label apart from the other labels of the box.
    ui.outExeTitleLabel->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));
    ui.outExeTitleLineEdit = make<QLineEdit>(ui.funGroupBox, "outExeTitleLineEdit");
    // 128 characters; the edit counts UTF-16 units, so room for 128 pairs.
    // The tab's width rule keeps the title to 128 characters.
    ui.outExeTitleLineEdit->setMaxLength(256);
    second->addWidget(ui.outputDfuExeBt);
    second->addWidget(ui.selOutCheckBox);
    second->addStretch(1);
    column->addLayout(second);
    // The title gets a row of its own, so the export button keeps its text.
    auto* third = new QHBoxLayout();
    third->addWidget(ui.outExeTitleLabel);
    third->addWidget(ui.outExeTitleLineEdit, 1);
    column->addLayout(third);
    ui.mainLayout->addWidget(ui.funGroupBox);
}

// Adds four pieces in order: the completion choice radio buttons, a row with the result label and
// start button pushed right, the read-only log, and a thin progress bar without text.
void setupRun(Ui_dfuFace& ui, QWidget* form) {
    auto* row = new QHBoxLayout();
    ui.restartRadioButton = make<QRadioButton>(form, "restartRadioButton");
    ui.exitDldRadioButton = make<QRadioButton>(form, "exitDldRadioButton");
    ui.updateRetLabel = make<QLabel>(form, "updateRetLabel");
    ui.updateRetLabel->setFont(timesFont(12));
    ui.updateRetLabel->setAlignment(Qt::AlignCenter);
    ui.updateRetLabel->setMinimumWidth(120);
    ui.startUpdateBt = make<QPushButton>(form, "startUpdateBt");
    ui.startUpdateBt->setFont(timesFont(14));
    ui.startUpdateBt->setMinimumWidth(160);
    // The completion choice above the start row: side by side they need more
    // than the smallest window has.
    auto* choice = new QHBoxLayout();
    choice->addWidget(ui.restartRadioButton);
    choice->addWidget(ui.exitDldRadioButton);
    choice->addStretch(1);
    ui.mainLayout->addLayout(choice);
    row->addStretch(1);
    row->addWidget(ui.updateRetLabel);
    row->addWidget(ui.startUpdateBt);
    ui.mainLayout->addLayout(row);
    ui.plainTextEdit = make<QPlainTextEdit>(form, "plainTextEdit");
    ui.plainTextEdit->setReadOnly(true);
    ui.plainTextEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Stretch factor 1 gives the log all the spare height, so the other rows keep their size hints
    // when the tab grows.
    ui.mainLayout->addWidget(ui.plainTextEdit, 1);
    ui.progressBar = make<QProgressBar>(form, "progressBar");
    ui.progressBar->setMaximumHeight(15);
    ui.progressBar->setTextVisible(false);
    ui.progressBar->setValue(0);
    ui.mainLayout->addWidget(ui.progressBar);
}

} // namespace

// The resize only sets a starting size. The scroll area, not the form, takes up any shortage of
// space once the form is placed in a tab.
void Ui_dfuFace::setupUi(QWidget* form) {
    form->setObjectName(QStringLiteral("dfuFace"));
    form->resize(1067, 612);
    form->setFont(timesFont(10));
    // The form scrolls when the tab is smaller than the form needs, so
    // nothing is squeezed until its text is cut.
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = make<QScrollArea>(form, "dfuScrollArea");
    scroll->setFrameShape(QFrame::NoFrame);
    // With a resizable widget, the content follows the viewport's size and scroll bars appear only
    // when the viewport is smaller than the content's minimum size.
    scroll->setWidgetResizable(true);
    auto* content = make<QWidget>(scroll, "dfuContent");
    // mainLayout must exist before the helpers run, since each one appends to it. The order of the
    // calls below sets the top-to-bottom order of the blocks.
    mainLayout = new QVBoxLayout(content);
    setupUsb(*this, content);
    setupProgram(*this, content);
    setupFunctions(*this, content);
    setupRun(*this, content);
    scroll->setWidget(content);
    outer->addWidget(scroll);
}
