#include "desktop/panels/wheel_guard.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace tovrin::desktop {

namespace {

class WheelGuard final : public QObject {
public:
    WheelGuard(QWidget* editor, WheelUse use) : QObject(editor), editor_(editor), use_(use) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != editor_ || event->type() != QEvent::Wheel) {
            return false;
        }
        if (use_ == WheelUse::whenFocused && editor_->hasFocus()) {
            return false;
        }
        // Ignored, the event travels on to the editor's parents.
        event->ignore();
        return true;
    }

private:
    QWidget* editor_;
    WheelUse use_;
};

} // namespace

void guardWheel(QWidget* editor, WheelUse use) {
    editor->setFocusPolicy(Qt::StrongFocus);
    editor->installEventFilter(new WheelGuard(editor, use));
}

} // namespace tovrin::desktop
