/*
 * Builds the settings rows of the configuration pane: one row type for a port pin or input
 * function (mode box and pull box) and one for a timer output (disabled output box and a frequency
 * field). Each row reports the user's choices through its signal with the row's function name,
 * while setValues and setFreq only show stored values and report nothing. A stored value that the
 * boxes do not offer gets a temporary entry of its own, which disappears once the user picks a
 * regular choice. Rows size their list item from their minimum width, and stop doing so after
 * detachItem.
 */
#include "pinout/pinout_cfg_widgets.h"

#include "combox/my_qcombobox.h"
#include "gol.h"
#include "language/languge.h"
#include "pinout/pinout_model.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>

namespace {

// The boxes show texts of the current language; only their indices (the
// mode and pull values) are stored and written to the files. The pane
// builds its rows again after a language change.
QString str(int id) {
    // Without a loaded language the English texts are used.
    return gol.language ? gol.language->getStr(id) : EnglishLanguage().getStr(id);
}

// The name label sits in row 0, column 0; callers put their boxes and fields in column 1.
QGridLayout* rowGrid(QWidget* w, const QString& name) {
    auto* grid = new QGridLayout(w);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setHorizontalSpacing(5);
    grid->setVerticalSpacing(7);
    auto* label = new QLabel(name, w);
    QFont f(QStringLiteral("Times New Roman"));
    f.setBold(true);
    label->setFont(f);
    grid->addWidget(label, 0, 0);
    return grid;
}

// Entry 0 is output and entry 1 input, so the index equals the stored mode (0 output, 1 input).
MyQComboBox* modeCombo(QWidget* parent, bool input_choice) {
    auto* box = new MyQComboBox(parent);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box->addItem(str(PIN_OUTPUT_MODE_STR));
    if (input_choice)
        box->addItem(str(PIN_INPUT_MODE_STR));
    return box;
}

// Only input has a text of its own here; any other out-of-range mode is shown as its number.
QString modeText(int mode) {
    return mode == 1 ? str(PIN_INPUT_MODE_STR) : QString::number(mode);
}

// Pull-down is the only pull a box can lack (when the row offers no pull-down); any other value is
// shown as its number.
QString pullText(int pull) {
    return pull == 2 ? str(PIN_PULL_DOWN_STR) : QString::number(pull);
}

// Selects value in box; a value beyond the first choices entries gets one
// entry of its own (replacing an earlier one), holding the value as data.
void showValue(MyQComboBox* box, int choices, int value, const QString& text) {
    // Drops any extra entry from an earlier call, so at most one extra entry exists.
    while (box->count() > choices)
        box->removeItem(choices);
    if (value >= 0 && value < choices) {
        box->setCurrentIndex(value);
        return;
    }
    // Example: pull choices 2 (none, pull-up), stored pull 2: entry 2 "pull-down" with data 2 is
    // added and selected.
    box->addItem(text, value);
    box->setCurrentIndex(choices);
}

// The value of entry i; picking one of the choices drops the stored value's
// own entry.
int pickedValue(MyQComboBox* box, int choices, int i) {
    // The extra entry keeps the stored value as its data, so choosing it again reports that value
    // unchanged.
    if (i >= choices)
        return box->itemData(i).toInt();
    // The removal runs with the box's signals blocked, so it cannot re-enter this handler.
    const QSignalBlocker block(box);
    while (box->count() > choices)
        box->removeItem(choices);
    return i;
}

void fitItem(QWidget* w, QListWidgetItem* item) {
    // A detached row has no item, so resizing it changes nothing.
    if (item)
        item->setSizeHint(QSize(w->minimumSizeHint().width(), 60));
}

} // namespace

GpioCfgWidget::GpioCfgWidget(QListWidgetItem* item, const QString& name, int def_mode, int def_pull,
                             bool mode_v, int pull_view, QWidget* parent)
    : QWidget(parent), item_(item), name_(name), mode_(def_mode), pull_(def_pull) {
    QGridLayout* grid = rowGrid(this, name);
    modeBox = modeCombo(this, true);
    modeBox->setCurrentIndex(def_mode);
    modeBox->setEnabled(mode_v);
    grid->addWidget(modeBox, 0, 1);
    pullBox = new MyQComboBox(this);
    pullBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pullBox->addItem(str(PIN_NO_PULL_STR));
    pullBox->addItem(str(PIN_PULL_UP_STR));
    // pull_view 1 leaves out pull-down; for example, a stored pull of 2 then appears through
    // showValue as an extra entry.
    if (pull_view != 1)
        pullBox->addItem(str(PIN_PULL_DOWN_STR));
    pullBox->setCurrentIndex(def_pull);
    grid->addWidget(pullBox, 1, 1);
    // Counted before any extra entry can exist; pickedValue and showValue treat indices from here
    // on as extra.
    mode_choices = modeBox->count();
    pull_choices = pullBox->count();
    auto changed = QOverload<int>::of(&QComboBox::currentIndexChanged);
    // Each change reports both values, the unchanged one as last stored.
    connect(modeBox, changed, this, [this](int i) {
        mode_ = pickedValue(modeBox, mode_choices, i);
        emit gpio_changed(name_, mode_, pull_);
    });
    connect(pullBox, changed, this, [this](int i) {
        pull_ = pickedValue(pullBox, pull_choices, i);
        emit gpio_changed(name_, mode_, pull_);
    });
    fitItem(this, item_);
}

void GpioCfgWidget::setValues(int mode, int pull) {
    // Blocked so that showing stored values emits no gpio_changed.
    const QSignalBlocker a(modeBox), b(pullBox);
    showValue(modeBox, mode_choices, mode, modeText(mode));
    mode_ = mode;
    showValue(pullBox, pull_choices, pull, pullText(pull));
    pull_ = pull;
}

void GpioCfgWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitItem(this, item_);
}

TimerOutCfgWidget::TimerOutCfgWidget(QListWidgetItem* item, const QString& name, int def_freq,
                                     QWidget* parent)
    : QWidget(parent), item_(item), name_(name), freq_(def_freq) {
    QGridLayout* grid = rowGrid(this, name);
    modeBox = modeCombo(this, false);
    modeBox->setEnabled(false);
    grid->addWidget(modeBox, 0, 1);
    auto* label = new QLabel(str(PIN_FREQ_HZ_STR), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, 1, 0);
    freqEdit = new QLineEdit(this);
    grid->addWidget(freqEdit, 1, 1);
    // The text is set before the handlers are connected, so the default is not reported.
    showFreq();
    connect(freqEdit, &QLineEdit::textChanged, this, &TimerOutCfgWidget::setFreqText);
    connect(freqEdit, &QLineEdit::editingFinished, this, &TimerOutCfgWidget::onEditingFinished);
    fitItem(this, item_);
}

void TimerOutCfgWidget::showFreq() {
    const QSignalBlocker block(freqEdit);
    freqEdit->setText(QString::number(freq_));
}

void TimerOutCfgWidget::setFreqText(const QString& text) {
    // Leading zeros are skipped, so "007" is read as 7; all-zero or empty text leaves freq_ and
    // the field as they are until editing finishes.
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    const QString rest = text.mid(i);
    if (rest.isEmpty())
        return;
    // More than nine digits is rejected before conversion, so toLongLong never sees an oversized
    // number.
    bool digits = rest.size() <= 9;
    for (const QChar c : rest)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const long long v = digits ? rest.toLongLong() : 0;
    if (digits && v >= CfgRowSpec::kMinFreq && v <= CfgRowSpec::kMaxFreq) {
        freq_ = static_cast<int>(v);
        emit timer_out_changed(name_, 0, freq_);
        return;
    }
    // Out of range or non-digit text ("12a") is replaced by the last valid frequency.
    showFreq();
}

void TimerOutCfgWidget::onEditingFinished() {
    // "0" or "" leave the field without a frequency: show the last one.
    if (freqEdit->text() != QString::number(freq_))
        showFreq();
}

void TimerOutCfgWidget::setFreq(int freq) {
    // Zero or negative stored values are ignored and the current frequency stays.
    if (freq <= 0)
        return;
    freq_ = freq;
    showFreq();
}

void TimerOutCfgWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitItem(this, item_);
}
