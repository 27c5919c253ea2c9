// The tab widgets a user sees with more than one tab to choose: the ones a
// sweep over the window opens tab by tab.
#pragma once

#include <QList>
#include <QTabWidget>

namespace testsupport {

inline QList<QTabWidget*> shownTabWidgets(const QWidget& root) {
    QList<QTabWidget*> shown;
    for (QTabWidget* tabs : root.findChildren<QTabWidget*>()) {
        if (tabs->isVisible() && tabs->count() > 1) {
            shown << tabs;
        }
    }
    return shown;
}

} // namespace testsupport
