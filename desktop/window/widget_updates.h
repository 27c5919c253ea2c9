#pragma once

// Setters for the parts' share of a refresh: each touches the widget only
// when the value differs from what it holds, so that a steady tick sends no
// style, tool-tip or property event. (QLabel and QAbstractButton compare
// their texts themselves, and setEnabled, setVisible and setChecked return
// at once on an unchanged state; these cover what Qt applies every time.)

#include <QString>
#include <QVariant>
#include <QWidget>

namespace tovrin::desktop {

inline void setStyleSheetIfChanged(QWidget* widget, const QString& styleSheet) {
    if (widget != nullptr && widget->styleSheet() != styleSheet) {
        widget->setStyleSheet(styleSheet);
    }
}

inline void setToolTipIfChanged(QWidget* widget, const QString& toolTip) {
    if (widget != nullptr && widget->toolTip() != toolTip) {
        widget->setToolTip(toolTip);
    }
}

inline void setPropertyIfChanged(QObject* object, const char* name, const QVariant& value) {
    if (object != nullptr && object->property(name) != value) {
        object->setProperty(name, value);
    }
}

} // namespace tovrin::desktop
