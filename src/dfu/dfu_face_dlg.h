#pragma once
#include <QWidget>

// Tool panel; filled by its own module.
class DfuFaceDlg : public QWidget {
    Q_OBJECT
public:
    explicit DfuFaceDlg(QWidget* parent = nullptr) : QWidget(parent) {}
    void setReflashFaceView() {}
    void reflashFaceView() {}
};
