#pragma once
#include <QDialog>

#include <atomic>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

struct Ui_UpdateProgress {
    QLabel* labelUpdateMeg = nullptr;
    QLabel* labelProgress = nullptr;
    QProgressBar* progressBar = nullptr;
    QPushButton* cancelButton = nullptr;
    void setupUi(QDialog* dialog);
};

// The frameless progress line of a download. Everything but showDlg only
// emits signals and may be called from any thread.
class UpdateProgressDlg : public QDialog {
    Q_OBJECT
public:
    explicit UpdateProgressDlg(QWidget* parent = nullptr);

    Ui_UpdateProgress ui;

    void showDlg(const QString& title);
    void setProgressView(qint64 maximum, qint64 current);
    void resetProcessView();
    void updateTitleView(const QString& title);
    void updateProgressMegView(const QString& message);
    // Cancel (Esc) ends the download; the owner supplies how.
    void setCancelHandler(std::function<void()> handler) { on_cancel = std::move(handler); }
    int progressValue() const { return progress_value; }

Q_SIGNALS:
    void title_updated(const QString& text);
    void meg_updated(const QString& text);
    void progress_updated(int value);

protected:
    void reject() override;

private:
    std::atomic_int progress_value{0};
    std::function<void()> on_cancel;
};
