// Checks of a laid-out window that a user reads as "cut" or "overlapping":
// a label or button narrower than its text, two controls side by side that
// cover each other, a card of values showing only part of itself. Each
// returns one line per fault, empty when there is none.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace testsupport {

inline QString describe(const QWidget& widget) {
    const QString name = widget.objectName().isEmpty() ? QString::fromLatin1(widget.metaObject()->className())
                                                       : widget.objectName();
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(name)
        .arg(widget.x())
        .arg(widget.y())
        .arg(widget.width())
        .arg(widget.height());
}

// A label's or button's text, as the user reads it, wider than the room the
// widget has for it; a text ending in "…" with a tooltip counts as whole.
inline QStringList cutTexts(const QWidget& root) {
    QStringList cut;
    const auto elidedWithTip = [](const QString& text, const QWidget& widget) {
        return text.contains(QChar(0x2026)) && !widget.toolTip().isEmpty();
    };
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->wordWrap() || label->text().isEmpty() ||
            label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
            continue;
        }
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        if (needed > label->contentsRect().width() && !elidedWithTip(label->text(), *label)) {
            cut << QStringLiteral("label \"%1\" needs %2 px: %3").arg(label->text()).arg(needed).arg(describe(*label));
        }
    }
    for (const QPushButton* button : root.findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&root) || button->text().isEmpty()) {
            continue;
        }
        // A push button's size hint is its text and icon with the style's
        // padding around them.
        const int needed = button->sizeHint().width();
        if (needed > button->width() && !elidedWithTip(button->text(), *button)) {
            cut << QStringLiteral("button \"%1\" needs %2 px: %3").arg(button->text()).arg(needed).arg(describe(*button));
        }
    }
    return cut;
}

// Where a control draws, in its parent's coordinates: a label of one line
// of plain text draws only its text, placed by its alignment, so a label
// laid into another's blank margin (a sign before right-aligned digits)
// covers nothing; a blank label draws nothing at all.
inline QRect drawnArea(const QWidget& widget) {
    const auto* label = qobject_cast<const QLabel*>(&widget);
    if (label == nullptr || !label->pixmap().isNull() || label->wordWrap() || label->text().contains(u'\n') ||
        label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text())) {
        return widget.geometry();
    }
    if (label->text().trimmed().isEmpty()) {
        return {};
    }
    const QFontMetrics metrics = label->fontMetrics();
    const QSize text(metrics.horizontalAdvance(label->text()), metrics.height());
    const QRect inside = QStyle::alignedRect(label->layoutDirection(), label->alignment(), text, label->contentsRect());
    return inside.translated(label->pos());
}

// Two visible sibling controls (labels, buttons, combo boxes) that cover
// each other.
inline QStringList overlappingControls(const QWidget& root) {
    QStringList overlaps;
    const auto isControl = [](const QWidget* widget) {
        return qobject_cast<const QLabel*>(widget) != nullptr || qobject_cast<const QAbstractButton*>(widget) != nullptr ||
               qobject_cast<const QComboBox*>(widget) != nullptr;
    };
    QList<const QWidget*> parents = {&root};
    for (const QWidget* child : root.findChildren<QWidget*>()) {
        parents << child;
    }
    for (const QWidget* parent : parents) {
        QList<const QWidget*> controls;
        for (const QObject* object : parent->children()) {
            const auto* widget = qobject_cast<const QWidget*>(object);
            if (widget != nullptr && !widget->isWindow() && widget->isVisibleTo(&root) && isControl(widget) &&
                !widget->size().isEmpty()) {
                controls << widget;
            }
        }
        for (int a = 0; a < controls.size(); ++a) {
            for (int b = a + 1; b < controls.size(); ++b) {
                if (drawnArea(*controls[a]).intersects(drawnArea(*controls[b]))) {
                    overlaps << QStringLiteral("%1 overlaps %2").arg(describe(*controls[a]), describe(*controls[b]));
                }
            }
        }
    }
    return overlaps;
}

// Children of a scroll area's content shown only in part by its viewport:
// each is wholly in view or wholly out of it.
inline QStringList partlyShown(const QAbstractScrollArea& area, const QList<QWidget*>& items) {
    QStringList partly;
    const QRect view = area.viewport()->rect();
    for (const QWidget* item : items) {
        if (item == nullptr || !item->isVisibleTo(area.viewport())) {
            continue;
        }
        const QRect shown(area.viewport()->mapFromGlobal(item->mapToGlobal(QPoint(0, 0))), item->size());
        if (shown.intersects(view) && !view.contains(shown)) {
            partly << QStringLiteral("%1 shown as %2,%3 %4x%5 in a %6x%7 view")
                          .arg(describe(*item))
                          .arg(shown.x())
                          .arg(shown.y())
                          .arg(shown.width())
                          .arg(shown.height())
                          .arg(view.width())
                          .arg(view.height());
        }
    }
    return partly;
}

// The widget's rectangle that an ancestor, up to the window, cuts off: one
// line per ancestor whose visible rectangle does not hold the whole widget.
inline QStringList clippedByAncestors(const QWidget& widget) {
    QStringList clipped;
    const QWidget* window = widget.window();
    const QRect whole(widget.mapTo(window, QPoint(0, 0)), widget.size());
    for (const QWidget* ancestor = widget.parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        const QRect room(ancestor == window ? QPoint(0, 0) : ancestor->mapTo(window, QPoint(0, 0)), ancestor->size());
        if (!room.contains(whole)) {
            clipped << QStringLiteral("%1 cut by %2").arg(describe(widget), describe(*ancestor));
        }
        if (ancestor == window) {
            break;
        }
    }
    return clipped;
}

// Where the window has not the height for a whole measurement page, the
// page scrolls: brings part of widget (all of it when part is empty) into
// view, as the user would with the wheel. A widget on no scrolling page
// stays where it is.
inline void scrollPageToShow(const QWidget& widget, QRect part = {}) {
    if (part.isEmpty()) {
        part = widget.rect();
    }
    for (QWidget* holder = widget.parentWidget(); holder != nullptr; holder = holder->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(holder);
        if (area != nullptr && area->objectName().endsWith(QStringLiteral("PageScrollArea"))) {
            const QPoint centre = widget.mapTo(area->widget(), part.center());
            area->ensureVisible(centre.x(), centre.y(), part.width() / 2 + 1, part.height() / 2 + 1);
            return;
        }
    }
}

// Saves what the window looks like under TOVRIN_TEST_GRABS (a folder), for
// a person to look at; nothing is saved when it is unset.
inline void keepGrabWhenAsked(QWidget& window, const QString& name) {
    const QString folder = qEnvironmentVariable("TOVRIN_TEST_GRABS");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    QString file = name;
    file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("-"));
    window.grab().save(QDir(folder).filePath(file + QStringLiteral(".png")));
}

} // namespace testsupport
