#pragma once
#include <QComboBox>
#include <QFontMetrics>
#include <QStringList>

class QAbstractItemModel;
class QCompleter;
class QLayout;
class QSortFilterProxyModel;

// An editable combo box with type-to-filter: the typed text filters the
// entries (any position, any case) and Enter picks the first entry that
// contains the first match.
class ExtendedComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ExtendedComboBox(QWidget* parent = nullptr, int font_pixel_size = 12, QComboBox* tmpl = nullptr,
                              QLayout* layout = nullptr);

    void showPopup() override;
    // Sets the font the box keeps (also when its list opens) and measures
    // with, for a box built without a template.
    void useFont(const QFont& font);
    void setModel(QAbstractItemModel* model);
    void setModelColumn(int column);
    int calcDropDownFitWidth() const;
    // Texts that passed the last non-empty filter text.
    QStringList findListItems() const { return find_list_item; }
    QSortFilterProxyModel* filterModel() const { return filter_model; }
    QCompleter* filterCompleter() const { return completer_; }

signals:
    void clicked();

public slots:
    void on_completer_activated(const QString& text);
    void findTextChanged(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void initFilter();
    // The filter follows the typed text, but never in the middle of a change
    // of the box's entries (clear, new entries): the box reacts to such a
    // change before the filter has seen it, and filtering then would give
    // the filter a picture that does not match its source.
    void watchSource(QAbstractItemModel* source);
    void sourceChangeDone();
    void applyFilter(const QString& text);
    // Enter: select the entry of the filter rule and show its text.
    void applyEnterRule();

    QFont font_;
    QFontMetrics metrics;
    QSortFilterProxyModel* filter_model = nullptr; // child of this
    QCompleter* completer_ = nullptr;              // child of this
    QStringList find_list_item;
    int source_changing = 0;
    bool filter_pending = false;
    QString pending_filter;
};

// The entry Enter selects: the first of `entries` containing the first
// matched text (case-sensitive), else `current`. Pure, for tests.
int extendedComboEnterIndex(const QStringList& entries, const QStringList& matched, int current);
