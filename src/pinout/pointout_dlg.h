#pragma once
#include <QWidget>

// Tool panel; filled by its own module.
class PointoutDlg : public QWidget {
    Q_OBJECT
public:
    explicit PointoutDlg(QWidget* parent = nullptr) : QWidget(parent) {}
    void initFaceView() {}
    void reflashView() {}
};
