#pragma once

// Setters that leave a widget alone when it already shows the value: the
// task panel refreshes on every controller update, and an equal tooltip,
// enable state or visibility set again still sends its change event.

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace tovrin::desktop {

inline void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) {
        label->setText(text);
    }
}

inline void setTextIfChanged(QAbstractButton* button, const QString& text) {
    if (button->text() != text) {
        button->setText(text);
    }
}

inline void setToolTipIfChanged(QWidget* widget, const QString& toolTip) {
    if (widget->toolTip() != toolTip) {
        widget->setToolTip(toolTip);
    }
}

inline void setEnabledIfChanged(QWidget* widget, bool enabled) {
    if (widget->isEnabled() != enabled) {
        widget->setEnabled(enabled);
    }
}

// Explicitly shown or hidden, whatever the parent's state.
inline void setVisibleIfChanged(QWidget* widget, bool visible) {
    if (widget->isHidden() == visible) {
        widget->setVisible(visible);
    }
}

} // namespace tovrin::desktop
