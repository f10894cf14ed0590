/*
 * Walks a widget tree from a root and collects readable messages about what looks broken.
 * checkTree recurses through visible children: it runs one text-fit check chosen by widget type,
 * checks a scroll area's content against the scroll bars it may not use, flags children that leave
 * their parent's rect, and flags overlapping siblings unless the parent is a compound control.
 * Every check appends to one shared QStringList, and each message names widgets through
 * widgetPath. layoutProblems runs the walk from the root and drops repeated messages.
 */
#include "layout_checks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QtMath>

namespace {

// Falls back to the Qt class name when there is no object name, so an unnamed label still shows up
// in a message as "QLabel".
QString describe(const QWidget* w) {
    const QString name =
        w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return name;
}

// Formats as "x,y wxh": QRect(10, 20, 100, 30) gives "10,20 100x30".
QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Widgets whose children are parts of one control, laid out by Qt itself.
bool isCompound(const QWidget* w) {
    // qobject_cast also matches subclasses, so any QAbstractScrollArea descendant, such as a text
    // edit, counts as compound as well.
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QTabWidget*>(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
           // A chart: its scales are parts of one drawing.
           QByteArray(w->metaObject()->className()).startsWith("Qwt");
}

// Object names starting with "qt_" mark children Qt builds inside its own widgets; these are left
// out of overlap checks and widget paths.
bool isInternal(const QWidget* w) {
    return w->objectName().startsWith(QLatin1String("qt_"));
}

// Only direct widget children count. Windows owned by w are skipped because their geometry is not
// relative to w. isVisible is false under a hidden ancestor, so pages a stack does not show are
// skipped too.
QList<QWidget*> visibleChildren(const QWidget* w) {
    QList<QWidget*> out;
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        // A pane a splitter has collapsed to nothing shows nothing.
        if (c && !c->isWindow() && c->isVisible() && !c->rect().isEmpty())
            out << c;
    }
    return out;
}

QString plain(const QString& text) {
    QString t = text;
    // Removes each mnemonic ampersand that is not followed by another one: "&File" becomes "File",
    // and "a&&b" becomes "a&b".
    t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return t;
}

int textWidth(const QFontMetrics& fm, const QString& text) {
    // Multi-line text needs only the width of its longest line: "ab\nlonger" measures "longer".
    int widest = 0;
    for (const QString& line : plain(text).split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

// A text that is cut on purpose tells the whole of it in its tooltip.
bool elidesOnPurpose(const QWidget* w) {
    return !w->toolTip().isEmpty();
}

void checkLabel(const QLabel* label, QStringList& out) {
    // Word-wrapped labels can trade width for height, so they are not measured.
    if (label->text().isEmpty() || label->wordWrap() || elidesOnPurpose(label))
        return;
    // Text may use the contents rect less the label's margin on every side.
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    QSize need;
    // Rich text is laid out in a marginless document with the label's font. idealWidth gives its
    // width without wrapping, and the document height covers every block.
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        need = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
    } else {
        const QFontMetrics fm = label->fontMetrics();
        // Plain text needs the widest line and one font height per line, so "a\nb" needs two
        // heights.
        need =
            QSize(textWidth(fm, label->text()), fm.height() * (label->text().count(QLatin1Char('\n')) + 1));
    }
    // A lack of room in either direction is reported. Only the first 60 characters of the text go
    // into the message.
    if (need.width() > room.width() || need.height() > room.height())
        out << QStringLiteral("text cut: %1 \"%2\" needs %3x%4, has %5x%6")
                   .arg(widgetPath(label), label->text().left(60))
                   .arg(need.width())
                   .arg(need.height())
                   .arg(room.width())
                   .arg(room.height());
}

void checkButton(const QAbstractButton* button, QStringList& out) {
    if (button->text().isEmpty() || elidesOnPurpose(button))
        return;
    const QFontMetrics fm = button->fontMetrics();
    const int text = textWidth(fm, button->text());
    int room = 0;
    if (auto* push = qobject_cast<const QPushButton*>(button)) {
        QStyleOptionButton opt;
        opt.initFrom(push);
        opt.text = push->text();
        opt.icon = push->icon();
        opt.iconSize = push->iconSize();
        // The style's contents sub-rect is the space left inside the bevel. An icon takes its
        // width plus a 4-pixel gap from it.
        room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push).width();
        if (!push->icon().isNull())
            room -= push->iconSize().width() + 4;
    } else if (qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button)) {
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        const bool check = qobject_cast<const QCheckBox*>(button);
        // The contents rect of a check box or radio button is the part beside the indicator.
        const QRect r = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, button);
        room = r.width();
    } else {
        // Other button kinds, such as tool buttons, are not measured.
        return;
    }
    if (text > room)
        out << QStringLiteral("text cut: %1 \"%2\" needs %3, has %4")
                   .arg(widgetPath(button), button->text())
                   .arg(text)
                   .arg(room);
}

void checkGroupBox(const QGroupBox* box, QStringList& out) {
    if (box->title().isEmpty())
        return;
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    // The style is asked where it would draw the title of this box with a one-pixel frame. A title
    // rect that leaves the box, or is narrower than the text, counts as cut.
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    opt.textAlignment = box->alignment();
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    const int need = textWidth(box->fontMetrics(), box->title());
    if (!box->rect().contains(label) || label.width() < need)
        out << QStringLiteral("title cut: %1 \"%2\" needs %3, box %4")
                   .arg(widgetPath(box), box->title())
                   .arg(need)
                   .arg(box->width());
}

void checkTabBar(const QTabBar* bar, QStringList& out) {
    for (int i = 0; i < bar->count(); ++i) {
        const QRect tab = bar->tabRect(i);
        // A tab partly outside the bar means the bar needs scroll buttons. Only a tab that is
        // fully in sight has its text compared with its width, so each tab gives at most one
        // message.
        if (tab.left() < 0 || tab.right() >= bar->width())
            out << QStringLiteral("tab out of sight: %1 \"%2\" at %3 in a bar %4 wide")
                       .arg(widgetPath(bar), bar->tabText(i), rectText(tab))
                       .arg(bar->width());
        else if (textWidth(bar->fontMetrics(), bar->tabText(i)) > tab.width())
            out << QStringLiteral("tab text cut: %1 \"%2\"").arg(widgetPath(bar), bar->tabText(i));
    }
}

void checkComboBox(const QComboBox* box, QStringList& out) {
    if (elidesOnPurpose(box) || box->count() == 0)
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    // The room is the edit field's width. An editable box loses 4 more pixels.
    const int room =
        box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box).width() -
        (box->isEditable() ? 4 : 0);
    // Every entry, not only the current one: a user picks any of them.
    for (int i = 0; i < box->count(); ++i) {
        // An item with an icon also needs the icon width plus a 4-pixel gap.
        const int need = box->fontMetrics().horizontalAdvance(box->itemText(i)) +
                         (box->itemIcon(i).isNull() ? 0 : box->iconSize().width() + 4);
        if (need > room) {
            out << QStringLiteral("entry cut: %1 \"%2\" needs %3, has %4")
                       .arg(widgetPath(box), box->itemText(i))
                       .arg(need)
                       .arg(room);
            // Stops at the first entry that is too wide, so a combo box gives at most one message.
            return;
        }
    }
}

void checkLineEdit(const QLineEdit* edit, QStringList& out) {
    // The line edit inside a combo box is skipped, because its combo box is measured instead.
    if (edit->text().isEmpty() || elidesOnPurpose(edit) || qobject_cast<const QComboBox*>(edit->parent()))
        return;
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    opt.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QMargins tm = edit->textMargins();
    // The room is the style's contents rect less the text margins and the edit's own side margins.
    const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width() -
                     tm.left() - tm.right() - 4; // the edit's own 2-pixel side margins
    // displayText is measured, so text in password mode counts at its masked width.
    const int need = edit->fontMetrics().horizontalAdvance(edit->displayText());
    if (need > room)
        out << QStringLiteral("text cut: %1 \"%2\" needs %3, has %4")
                   .arg(widgetPath(edit), edit->text())
                   .arg(need)
                   .arg(room);
}

void checkText(const QWidget* w, QStringList& out) {
    // The kinds tested here do not derive from one another, so at most one check runs for each
    // widget.
    if (auto* label = qobject_cast<const QLabel*>(w))
        checkLabel(label, out);
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        checkButton(button, out);
    else if (auto* box = qobject_cast<const QGroupBox*>(w))
        checkGroupBox(box, out);
    else if (auto* bar = qobject_cast<const QTabBar*>(w))
        checkTabBar(bar, out);
    else if (auto* combo = qobject_cast<const QComboBox*>(w))
        checkComboBox(combo, out);
    else if (auto* edit = qobject_cast<const QLineEdit*>(w))
        checkLineEdit(edit, out);
}

// The content widget of a scroll area may be larger than what it shows.
bool scrolls(const QWidget* w) {
    // The content of a scroll area sits in the viewport, and the viewport sits in the area.
    // Content placed there is exempt from the outside-parent check.
    const QWidget* viewport = w->parentWidget();
    return viewport && qobject_cast<const QScrollArea*>(viewport->parentWidget());
}

// A scroll area that may not scroll one way must show its content whole
// that way.
void checkScrollArea(const QScrollArea* area, QStringList& out) {
    const QWidget* content = area->widget();
    // An area with no content widget has nothing to cut.
    if (!content)
        return;
    const QSize view = area->viewport()->size();
    // Only a direction whose scroll bar is forced off must fit. With the bar on, larger content
    // can be scrolled.
    if ((area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && content->width() > view.width()) ||
        (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff && content->height() > view.height()))
        out << QStringLiteral("cut by its scroll area: %1 is %2x%3, shows %4x%5")
                   .arg(widgetPath(content))
                   .arg(content->width())
                   .arg(content->height())
                   .arg(view.width())
                   .arg(view.height());
}

void checkTree(const QWidget* w, QStringList& out) {
    checkText(w, out);
    if (auto* area = qobject_cast<const QScrollArea*>(w))
        checkScrollArea(area, out);
    // The same visible-children list drives the outside, overlap and recursion steps below.
    const QList<QWidget*> kids = visibleChildren(w);
    for (const QWidget* c : kids) {
        // Each visible child must lie wholly inside its parent's own rect, except scroll-area
        // content.
        if (!scrolls(c) && !w->rect().contains(c->geometry()))
            out << QStringLiteral("outside its parent: %1 at %2 in %3")
                       .arg(widgetPath(c), rectText(c->geometry()), rectText(w->rect()));
    }
    // The parts of a compound control may overlap by design, so their pairs are not compared.
    if (!isCompound(w)) {
        for (int i = 0; i < kids.size(); ++i)
            for (int j = i + 1; j < kids.size(); ++j) {
                if (isInternal(kids[i]) || isInternal(kids[j]))
                    continue;
                // QRect::intersects needs a shared pixel. QRect(0,0,10,10) and QRect(10,0,10,10)
                // only touch, so they are not reported.
                if (kids[i]->geometry().intersects(kids[j]->geometry()))
                    out << QStringLiteral("overlap: %1 at %2 and %3 at %4")
                               .arg(widgetPath(kids[i]), rectText(kids[i]->geometry()), describe(kids[j]),
                                    rectText(kids[j]->geometry()));
            }
    }
    // The walk goes into children of non-compound widgets. It also goes into scroll areas and tab
    // widgets, so scrolled content and tab pages are checked. It stops inside combo boxes, spin
    // boxes, line edits, tab bars and charts.
    for (const QWidget* c : kids)
        if (!isCompound(w) || qobject_cast<const QAbstractScrollArea*>(w) ||
            qobject_cast<const QTabWidget*>(w))
            checkTree(c, out);
}

} // namespace

QString widgetPath(const QWidget* w) {
    QStringList parts;
    // Climbs to just below the window, putting each named, non-internal ancestor in front. The
    // window's own name is left out.
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (!p->objectName().isEmpty() && !isInternal(p))
            parts.prepend(p->objectName());
    // An unnamed QLabel in "settingsPage" gives "settingsPage/QLabel". With no named widget at
    // all, the path is the class name alone.
    if (parts.isEmpty() || w->objectName().isEmpty())
        parts << describe(w);
    return parts.join(QLatin1Char('/'));
}

QStringList layoutProblems(QWidget* root) {
    QStringList out;
    checkTree(root, out);
    // A repeated message is kept once, at its first place.
    out.removeDuplicates();
    return out;
}
