#pragma once
#include <QWidget>

// Tool panel; filled by its own module.
class RfSignalCollectionDlg : public QWidget {
    Q_OBJECT
public:
    explicit RfSignalCollectionDlg(QWidget* parent = nullptr) : QWidget(parent) {}
    void initFaceView() {}
    void reflashView() {}
    void setStatusView() {}
    void closeStopCollection() {}
};
