#pragma once
#include <QWidget>

class MyQComboBox;
class QLineEdit;
class QListWidgetItem;

// A settings row of the configuration pane for a port pin or an input
// function: mode (output / input) and pull resistor.
class GpioCfgWidget : public QWidget {
    Q_OBJECT
public:
    GpioCfgWidget(QListWidgetItem* item, const QString& name, int def_mode = 0, int def_pull = 0,
                  bool mode_v = true, int pull_view = 0, QWidget* parent = nullptr);

    // Shows stored values without reporting them. A value outside the box's
    // choices (a stored pull-down where the row offers only pull-up) is
    // shown as an entry of its own until the user picks another one.
    void setValues(int mode, int pull);
    int mode() const { return mode_; }
    int pull() const { return pull_; }
    const QString& name() const { return name_; }
    QListWidgetItem* item() const { return item_; }
    // The list is about to drop the row: forget its item.
    void detachItem() { item_ = nullptr; }

    MyQComboBox* modeBox = nullptr;
    MyQComboBox* pullBox = nullptr;

signals:
    void gpio_changed(const QString& name, int mode, int pull);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QListWidgetItem* item_;
    QString name_;
    int mode_;
    int pull_;
    int mode_choices = 0; // entries of the boxes before any stored value of
    int pull_choices = 0; // their own
};

// A settings row for a timer output: fixed output mode and the frequency.
class TimerOutCfgWidget : public QWidget {
    Q_OBJECT
public:
    TimerOutCfgWidget(QListWidgetItem* item, const QString& name, int def_freq = 16000000,
                      QWidget* parent = nullptr);

    // Takes a typed text: leading zeros dropped, 1..64000000 accepted and
    // reported, an empty rest ignored, anything else undone.
    void setFreqText(const QString& text);
    // When editing ends without a valid frequency the last one comes back.
    void onEditingFinished();
    // Shows a stored frequency without reporting it.
    void setFreq(int freq);
    int freq() const { return freq_; }
    const QString& name() const { return name_; }
    QListWidgetItem* item() const { return item_; }
    void detachItem() { item_ = nullptr; }

    MyQComboBox* modeBox = nullptr;
    QLineEdit* freqEdit = nullptr;

signals:
    void timer_out_changed(const QString& name, int mode, int freq);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showFreq();
    QListWidgetItem* item_;
    QString name_;
    int freq_;
};
