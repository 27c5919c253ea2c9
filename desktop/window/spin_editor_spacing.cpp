/*
 * Watches for show events and sets the text margins of the line edit inside each spin box that
 * descends from root_.
 */
#include "desktop/window/spin_editor_spacing.h"

#include <QAbstractSpinBox>
#include <QEvent>
#include <QLineEdit>

namespace tovrin::desktop {

namespace {

// Unlike QWidget::isAncestorOf, crosses window boundaries: a dialog parented
// to the main window is served too.
bool hasAncestor(const QObject* object, const QObject* ancestor) {
    // Starts at the parent, so an object does not count as its own ancestor.
    for (const QObject* parent = object->parent(); parent != nullptr; parent = parent->parent()) {
        if (parent == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

SpinEditorSpacing::SpinEditorSpacing(QWidget* root) : QObject(root), root_(root) {}

bool SpinEditorSpacing::eventFilter(QObject* watched, QEvent* event) {
    // The QPointer turns null once the root widget is destroyed.
    if (event->type() != QEvent::Show || root_.isNull()) {
        return false;
    }
    auto* spinBox = qobject_cast<QAbstractSpinBox*>(watched);
    if (spinBox == nullptr || !hasAncestor(spinBox, root_)) {
        return false;
    }
    if (auto* editor = spinBox->findChild<QLineEdit*>()) {
        // Replaces the margins rather than adding to them, so showing a spin box repeatedly is
        // harmless.
        editor->setTextMargins(kLeftMargin, 0, 0, 0);
    }
    return false;
}

} // namespace tovrin::desktop
