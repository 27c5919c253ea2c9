/*
 * Follows the keyboard focus and remembers the one editor whose next click should select
 * everything. A focus change arms that editor, the event filter then watches its press, movement
 * and release, and a release without a drag queues the selection. Any left release, double-click,
 * key press or loss of focus disarms, so the effect comes at most once per arming. The filter
 * stays installed on editors it has seen; the remembered editor decides whether their events
 * count.
 */
#include "app/event_filters/numeric_select_all_filter.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QIntValidator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTimer>

namespace tovrin::desktop {

namespace {

bool isNumericSpinBox(const QWidget* widget) {
    return qobject_cast<const QDoubleSpinBox*>(widget) != nullptr || qobject_cast<const QSpinBox*>(widget) != nullptr;
}

bool hasNumericValidator(const QLineEdit* lineEdit) {
    // Without a validator the pointer is null, both casts give null, and the editor does not count
    // as numeric.
    const QValidator* validator = lineEdit->validator();
    return qobject_cast<const QDoubleValidator*>(validator) != nullptr ||
           qobject_cast<const QIntValidator*>(validator) != nullptr;
}

bool isWatchedEvent(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::FocusOut:
        return true;
    default:
        return false;
    }
}

// Selects the whole number once the click that placed the cursor is over.
void selectAllLater(QPointer<QLineEdit> editor, QPointer<QAbstractSpinBox> spinBox, bool inSpinBox) {
    // The filter sees the release before the editor does, so selecting at once could be undone by
    // the editor's own handling. A zero timer waits until control returns to the event loop, and
    // with the editor as its context it is dropped if the editor is destroyed first.
    QTimer::singleShot(0, editor.data(), [editor, spinBox, inSpinBox] {
        if (editor == nullptr || editor->isReadOnly()) {
            return;
        }
        // The flag is kept apart from the pointer because the pointer becomes null when the spin
        // box is destroyed, which would otherwise look like a plain line edit.
        if (inSpinBox && spinBox != nullptr) {
            // Focus and the read-only state may have changed since the release, so both are
            // checked again.
            if (spinBox->hasFocus() && !spinBox->isReadOnly()) {
                spinBox->selectAll(); // leaves prefix and suffix out
            }
            return;
        }
        if (editor->hasFocus()) {
            editor->selectAll();
        }
    });
}

} // namespace

NumericSelectAllFilter::NumericSelectAllFilter(QApplication* application) : QObject(application) {
    setObjectName(QString::fromLatin1(kObjectName));
    connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { armFor(now); });
}

void NumericSelectAllFilter::armFor(QWidget* widget) {
    // Cleared before any early return, so that focus on some other widget leaves nothing armed.
    editor_.clear();
    spinBox_.clear();
    pressed_ = false;
    dragged_ = false;
    if (widget == nullptr || !widget->isEnabled()) {
        return;
    }
    if (isNumericSpinBox(widget)) {
        auto* spinBox = static_cast<QAbstractSpinBox*>(widget);
        if (spinBox->isReadOnly()) {
            return;
        }
        // Clicks on the number go to the line edit inside the spin box, so that is where the
        // filter must sit.
        auto* lineEdit = spinBox->findChild<QLineEdit*>();
        if (lineEdit != nullptr && !lineEdit->isReadOnly()) {
            install(lineEdit);
            editor_ = lineEdit;
            spinBox_ = spinBox;
        }
        return;
    }
    auto* lineEdit = qobject_cast<QLineEdit*>(widget);
    if (lineEdit != nullptr && !lineEdit->isReadOnly() && hasNumericValidator(lineEdit)) {
        install(lineEdit);
        editor_ = lineEdit;
    }
}

void NumericSelectAllFilter::install(QLineEdit* lineEdit) {
    // The mark is not removed on disarming, so an editor that regains the focus is armed again
    // without a second installation.
    if (lineEdit->property(kInstalledProperty).toBool()) {
        return;
    }
    lineEdit->setProperty(kInstalledProperty, true);
    lineEdit->installEventFilter(this);
}

void NumericSelectAllFilter::disarm() {
    editor_.clear();
    spinBox_.clear();
    pressed_ = false;
    dragged_ = false;
}

bool NumericSelectAllFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event == nullptr || !isWatchedEvent(event->type())) {
        return QObject::eventFilter(watched, event);
    }
    auto* lineEdit = qobject_cast<QLineEdit*>(watched);
    // Editors armed earlier still send their events here; only the one armed now passes.
    if (lineEdit == nullptr || lineEdit->isReadOnly() || !lineEdit->isEnabled() || editor_ != lineEdit) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            pressPosition_ = mouse->position().toPoint();
            pressed_ = true;
            dragged_ = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The distance is the sum of both axes: from (10, 5) to (14, 12) it is 4 + 7 = 11, a drag
        // if the platform's threshold is 10. Moving back afterwards does not undo it.
        if (pressed_ && (mouse->buttons() & Qt::LeftButton) != 0 &&
            (mouse->position().toPoint() - pressPosition_).manhattanLength() > QApplication::startDragDistance()) {
            dragged_ = true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
            break;
        }
        // Copied first, because disarm clears all of these.
        const bool dragged = dragged_;
        const QPointer<QLineEdit> editor = editor_;
        const QPointer<QAbstractSpinBox> spinBox = spinBox_;
        const bool inSpinBox = spinBox != nullptr;
        disarm();
        if (!dragged) {
            selectAllLater(editor, spinBox, inSpinBox);
        }
        break;
    }
    default: // double-click, key press, focus out
        disarm();
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ensureNumericSelectAllFilter(QApplication& application) {
    // The constructor sets this name and makes the application the parent; both are needed for the
    // search to find the filter on a later call.
    if (application.findChild<QObject*>(QString::fromLatin1(NumericSelectAllFilter::kObjectName)) == nullptr) {
        new NumericSelectAllFilter(&application);
    }
}

} // namespace tovrin::desktop
