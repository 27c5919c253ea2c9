/*
 * Filters the events of watched widgets and acts only on disabled ones while the reason callback
 * returns a text. A tooltip request then shows that text, and a left click runs the show callback;
 * other events pass on untouched.
 */
#include "desktop/window/pending_settings_way.h"

#include "core/translation.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>

#include <utility>

namespace tovrin::desktop {

PendingSettingsWay::PendingSettingsWay(std::function<QString()> reason, std::function<void()> show, QObject* parent)
    : QObject(parent), reason_(std::move(reason)), show_(std::move(show)) {}

void PendingSettingsWay::watch(QWidget* control) {
    if (control != nullptr) {
        control->installEventFilter(this);
    }
}

bool PendingSettingsWay::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ToolTip && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) {
        return false;
    }
    auto* control = qobject_cast<QWidget*>(watched);
    if (control == nullptr || control->isEnabled()) {
        return false;
    }
    // Asked anew at each of these events, so the way closes as soon as the reason is empty.
    const QString reason = reason_();
    if (reason.isEmpty()) {
        return false;
    }
    if (type == QEvent::ToolTip) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           reason + QLatin1Char('\n') + desktop::tr("单击前往该通道"), control);
        return true;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) {
        return false;
    }
    // Released over the control, as a click of an enabled one.
    if (type == QEvent::MouseButtonRelease && control->rect().contains(mouse->position().toPoint())) {
        show_();
    }
    // The press is consumed as well, and so is a release outside the control, which leads nowhere.
    return true;
}

} // namespace tovrin::desktop
