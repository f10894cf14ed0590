#pragma once
#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPushButton;

struct Ui_about {
    QHBoxLayout* imageLayout = nullptr;
    QLabel* logoLabel = nullptr;
    QLabel* imageLabel = nullptr;
    QHBoxLayout* btLayout = nullptr;
    QPushButton* okButton = nullptr;
    void setupUi(QDialog* dialog);
};

// The About dialog: logo, the tool's name and its build time.
class AboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit AboutDlg(QWidget* parent = nullptr);
    // Fills the texts in the current language and shows the dialog
    // application-modal.
    void show();

    Ui_about ui;
};
