#include "combox/my_qcombobox.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QTimer>

namespace {

constexpr int kMaxWidth = 16777215; // QWIDGETSIZE_MAX

QFont defaultFont(int pixel_size) {
    QFont font(QStringLiteral("Times New Roman"));
    font.setPixelSize(pixel_size);
    return font;
}

} // namespace

bool replaceWidgetInLayout(QWidget* tmpl, QWidget* replacement, QLayout* layout) {
    if (!tmpl || !replacement || !layout)
        return false;
    const int at = layout->indexOf(tmpl);
    if (at < 0)
        return false;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, row_span = 1, column_span = 1;
        grid->getItemPosition(at, &row, &column, &row_span, &column_span);
        grid->removeWidget(tmpl);
        grid->addWidget(replacement, row, column, row_span, column_span);
    } else if (auto* box = qobject_cast<QBoxLayout*>(layout)) {
        box->removeWidget(tmpl);
        box->insertWidget(at, replacement);
    } else {
        return false;
    }
    // The designer owns no pointer we must keep valid beyond this call;
    // deleteLater lets a caller still holding it finish its statement.
    tmpl->hide();
    tmpl->setParent(nullptr);
    tmpl->deleteLater();
    return true;
}

QFont adoptComboTemplate(QComboBox* box, const QComboBox* tmpl) {
    box->setObjectName(tmpl->objectName());
    box->setMinimumContentsLength(tmpl->minimumContentsLength());
    box->setSizePolicy(tmpl->sizePolicy());
    box->setMaximumSize(tmpl->maximumSize());
    box->setMinimumSize(tmpl->minimumSize());
    box->setStyleSheet(tmpl->styleSheet());
    box->setSizeAdjustPolicy(tmpl->sizeAdjustPolicy());
    // The height the template asks for: its current height may be what a
    // squeezed layout left it.
    box->setFixedHeight(tmpl->sizeHint().height());
    // The template's font as it is: a pixel size of its line height would
    // make the entries a third larger than the labels beside them.
    const QFont font = tmpl->font();
    box->setFont(font);
    return font;
}

int comboFitWidth(const QComboBox* box, const QFontMetrics& metrics) {
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(box->itemText(i) + QStringLiteral("  ")));
    return widest + 20;
}

void showPopupWidened(QComboBox* box, int fit) {
    if (box->width() >= fit) {
        box->QComboBox::showPopup();
        return;
    }
    box->setFixedWidth(fit);
    box->QComboBox::showPopup();
    box->setMinimumWidth(0);
    box->setMaximumWidth(kMaxWidth);
}

MyQComboBox::MyQComboBox(QWidget* parent, QComboBox* tmpl, QLayout* layout)
    : QComboBox(parent), metrics(defaultFont(12)) {
    const bool known_layout = qobject_cast<QGridLayout*>(layout) || qobject_cast<QBoxLayout*>(layout);
    if (tmpl && known_layout) {
        metrics = QFontMetrics(adoptComboTemplate(this, tmpl));
        replaceWidgetInLayout(tmpl, this, layout);
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
}

int MyQComboBox::calcDropDownFitWidth() const {
    return comboFitWidth(this, metrics);
}

// The owner refills the entries in its clicked() slot, so measure after it.
void MyQComboBox::showPopup() {
    emit clicked();
    showPopupWidened(this, calcDropDownFitWidth());
}
