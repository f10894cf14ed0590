#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// Looks at every visible widget under root (a shown top-level window) and
// lists what a user would see as broken: visible siblings that overlap,
// texts of labels, buttons, check boxes, group boxes, tabs, combo boxes and
// edits that do not fit their widget, widgets that stick out of their parent
// (and so out of the window), and tab bars that need scroll buttons.
// Each entry names the widget by its object-name path.
QStringList layoutProblems(QWidget* root);

// Object-name path of a widget below its window, for messages.
QString widgetPath(const QWidget* w);
