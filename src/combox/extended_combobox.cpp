#include "combox/extended_combobox.h"
#include "combox/my_qcombobox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSortFilterProxyModel>

int extendedComboEnterIndex(const QStringList& entries, const QStringList& matched, int current) {
    if (matched.isEmpty())
        return current;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries[i].contains(matched.first(), Qt::CaseSensitive))
            return i;
    }
    return current;
}

ExtendedComboBox::ExtendedComboBox(QWidget* parent, int font_pixel_size, QComboBox* tmpl, QLayout* layout)
    : QComboBox(parent), metrics(font()) {
    if (tmpl) {
        font_ = adoptComboTemplate(this, tmpl);
        replaceWidgetInLayout(tmpl, this, layout);
    } else {
        font_ = QFont(QStringLiteral("Times New Roman"));
        font_.setPixelSize(font_pixel_size);
        setFont(font_);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    metrics = QFontMetrics(font_);
    initFilter();
}

void ExtendedComboBox::useFont(const QFont& font) {
    font_ = font;
    metrics = QFontMetrics(font_);
    setFont(font_);
}

void ExtendedComboBox::initFilter() {
    setFocusPolicy(Qt::StrongFocus);
    setEditable(true);
    // The edit only filters: a typed text never becomes an entry, so the
    // index a panel stores always points into its fixed list.
    setInsertPolicy(QComboBox::NoInsert);
    filter_model = new QSortFilterProxyModel(this);
    filter_model->setFilterCaseSensitivity(Qt::CaseInsensitive);
    filter_model->setSourceModel(model());
    watchSource(model());
    // The completer lists exactly the proxy's rows, so the filtering is the
    // proxy's (substring), not the completer's (prefix).
    completer_ = new QCompleter(filter_model, this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    setCompleter(completer_);
    connect(lineEdit(), &QLineEdit::textChanged, this, &ExtendedComboBox::findTextChanged);
    // Enter may also reach the edit itself (passed on by the completer's
    // list): the same rule holds there.
    connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (findText(lineEdit()->text(), Qt::MatchExactly) < 0)
            applyEnterRule();
    });
    connect(completer_, QOverload<const QString&>::of(&QCompleter::activated), this,
            &ExtendedComboBox::on_completer_activated);
}

void ExtendedComboBox::watchSource(QAbstractItemModel* source) {
    // Connected after the filter's own connections, so these run after the
    // filter has taken each change in.
    auto begin = [this] { ++source_changing; };
    auto done = [this] { sourceChangeDone(); };
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, begin);
    connect(source, &QAbstractItemModel::rowsInserted, this, done);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this, begin);
    connect(source, &QAbstractItemModel::rowsRemoved, this, done);
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, begin);
    connect(source, &QAbstractItemModel::modelReset, this, done);
}

void ExtendedComboBox::sourceChangeDone() {
    source_changing = qMax(0, source_changing - 1);
    if (source_changing == 0 && filter_pending) {
        filter_pending = false;
        applyFilter(pending_filter);
    }
}

void ExtendedComboBox::findTextChanged(const QString& text) {
    if (source_changing > 0) {
        pending_filter = text;
        filter_pending = true;
        return;
    }
    applyFilter(text);
}

void ExtendedComboBox::applyFilter(const QString& text) {
    filter_model->setFilterFixedString(text);
    if (text.isEmpty())
        return;
    find_list_item.clear();
    for (int row = 0; row < filter_model->rowCount(); ++row)
        find_list_item << filter_model->index(row, 0).data().toString();
}

void ExtendedComboBox::on_completer_activated(const QString& text) {
    if (text.isEmpty())
        return;
    const int index = findText(text, Qt::MatchExactly);
    setCurrentIndex(index);
    emit textActivated(itemText(index));
}

void ExtendedComboBox::setModel(QAbstractItemModel* model) {
    if (QAbstractItemModel* old = this->model())
        disconnect(old, nullptr, this, nullptr);
    source_changing = 0;
    QComboBox::setModel(model);
    filter_model->setSourceModel(model);
    watchSource(model);
    completer_->setModel(filter_model);
}

void ExtendedComboBox::setModelColumn(int column) {
    completer_->setCompletionColumn(column);
    filter_model->setFilterKeyColumn(column);
    QComboBox::setModelColumn(column);
}

int ExtendedComboBox::calcDropDownFitWidth() const {
    return comboFitWidth(this, metrics);
}

void ExtendedComboBox::showPopup() {
    setFont(font_);
    emit clicked();
    showPopupWidened(this, calcDropDownFitWidth());
}

void ExtendedComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        applyEnterRule();
        // Both lists: the box's own and the completer's filtered one.
        hidePopup();
        completer_->popup()->hide();
    }
    QComboBox::keyPressEvent(event);
}

void ExtendedComboBox::applyEnterRule() {
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries << itemText(i);
    setCurrentIndex(extendedComboEnterIndex(entries, find_list_item, currentIndex()));
    // Text that matched nothing is dropped: the edit shows the entry that
    // stays current.
    if (currentIndex() >= 0)
        setEditText(itemText(currentIndex()));
}
