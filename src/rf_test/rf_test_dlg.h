#pragma once
#include <QWidget>

// Tool panel; filled by its own module.
class RfTestDlg : public QWidget {
    Q_OBJECT
public:
    explicit RfTestDlg(QWidget* parent = nullptr) : QWidget(parent) {}
    void initFaceView() {}
    void reflashView() {}
    void setToCurrentFaceView() {}
};
