#pragma once

// Setters for widgets refreshed on every controller tick: each touches the
// widget only when the value differs, so that a steady tick repaints,
// relayouts and restyles nothing.

#include <QAbstractButton>
#include <QLabel>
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

inline void setToolTipIfChanged(QWidget* widget, const QString& tip) {
    if (widget->toolTip() != tip) {
        widget->setToolTip(tip);
    }
}

// The widget's own state, whatever its parents' is.
inline void setEnabledIfChanged(QWidget* widget, bool enabled) {
    if (widget->testAttribute(Qt::WA_ForceDisabled) == enabled) {
        widget->setEnabled(enabled);
    }
}

inline void setVisibleIfChanged(QWidget* widget, bool visible) {
    if (widget->isHidden() == visible) {
        widget->setVisible(visible);
    }
}

} // namespace tovrin::desktop
