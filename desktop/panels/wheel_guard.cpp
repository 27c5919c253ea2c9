#include "desktop/panels/wheel_guard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QObject>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

namespace tovrin::desktop {

namespace {

// A control whose value the wheel turns. A scroll bar is a slider too, but
// the wheel over it is the scrolling the user means.
bool isEditor(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) != nullptr || qobject_cast<const QAbstractSpinBox*>(object) != nullptr ||
           qobject_cast<const QTabBar*>(object) != nullptr ||
           (qobject_cast<const QAbstractSlider*>(object) != nullptr && qobject_cast<const QScrollBar*>(object) == nullptr);
}

// Qt gives a combo or spin box the focus on the first wheel notch over it;
// the user's focus comes from a click or the tab key instead.
void keepFocusFromWheel(QWidget* editor) {
    if (editor->focusPolicy() == Qt::WheelFocus) {
        editor->setFocusPolicy(Qt::StrongFocus);
    }
}

// The wheel, ignored, travels on to the editor's parents.
bool passOn(QEvent* event) {
    event->ignore();
    return true;
}

class EditorsWheelGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Wheel && type != QEvent::Polish) || !isEditor(watched)) {
            return false;
        }
        auto* editor = static_cast<QWidget*>(watched);
        if (type == QEvent::Polish) {
            keepFocusFromWheel(editor);
            return false;
        }
        return editor->hasFocus() ? false : passOn(event);
    }
};

class WheelRefusal final : public QObject {
public:
    explicit WheelRefusal(QWidget* editor) : QObject(editor), editor_(editor) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == editor_ && event->type() == QEvent::Wheel ? passOn(event) : false;
    }

private:
    QWidget* editor_;
};

} // namespace

void guardEditorsFromWheel(QObject* owner) {
    // Editors polished before now are not polished again.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (isEditor(widget)) {
            keepFocusFromWheel(widget);
        }
    }
    QCoreApplication::instance()->installEventFilter(new EditorsWheelGuard(owner));
}

void refuseWheel(QWidget* editor) {
    keepFocusFromWheel(editor);
    editor->installEventFilter(new WheelRefusal(editor));
}

} // namespace tovrin::desktop
