#pragma once
#include <QWidget>

#include "pinout/paint_pintout_view.h"

class QPushButton;
class PointoutDlg;

// The drawing pane of the pinout tab: the drawing widget above a row of six
// buttons (zoom in, fit, zoom out, quarter turns, save picture).
class PinoutPaintDlg : public QWidget {
    Q_OBJECT
public:
    explicit PinoutPaintDlg(PointoutDlg* panel, QWidget* parent = nullptr);

    void initCtrlButtton();
    void setChipPaintViewConfig(const QString& name, const QString& packaging, const QList<int>& view,
                                const QList<QList<PinFun>>& funs, const QList<PinSel>& sel);
    void setSelectPinUpdatedView(const QList<PinSel>& sel);
    void reportSelectPinChanged(int idx, const QString& fun);
    void reflashView();
    void savePinoutClicked();
    bool setSaveChipPinoutPictrue(const QString& path);

    PaintPintoutView* paintWidget = nullptr;
    QPushButton* ampBt = nullptr;
    QPushButton* suitBt = nullptr;
    QPushButton* narrBt = nullptr;
    QPushButton* leftRota90Bt = nullptr;
    QPushButton* rightRota90Bt = nullptr;
    QPushButton* savePinoutBt = nullptr;

    // Tool tip of button i (0..5 in the order above) in a language.
    static QString buttonTip(int i, bool chinese);

private:
    PointoutDlg* panel;
    QString last_picture_dir;
    bool buttons_done = false;
};
