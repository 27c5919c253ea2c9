#pragma once

// Setters for the parts' share of a refresh: each touches the widget only
// when the value differs from what it holds, so that a steady tick sends no
// style, tool-tip or property event. The text, tool-tip, enable and
// visibility setters are the panels' own; these add what the window's parts
// set besides.

#include "desktop/panels/acquisition_task_panel_updates.h"

#include <QString>
#include <QVariant>
#include <QWidget>

namespace tovrin::desktop {

inline void setStyleSheetIfChanged(QWidget* widget, const QString& styleSheet) {
    if (widget != nullptr && widget->styleSheet() != styleSheet) {
        widget->setStyleSheet(styleSheet);
    }
}

inline void setPropertyIfChanged(QObject* object, const char* name, const QVariant& value) {
    if (object != nullptr && object->property(name) != value) {
        object->setProperty(name, value);
    }
}

} // namespace tovrin::desktop
