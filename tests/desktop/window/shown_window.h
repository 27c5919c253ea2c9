// The main window on the simulator, shown at its built size offscreen so
// that the docks have pixel sizes, with its docks and actions found by name.
#pragma once

#include "window_rig.h"

#include <QAction>
#include <QCoreApplication>
#include <QDockWidget>
#include <QtTest>

#include <memory>

namespace testsupport {

struct ShownWindow {
    PrivateWindowHome home;
    std::unique_ptr<tovrin::desktop::MainWindow> window = makeWindow();

    // Shows the window and lets its dock layout settle; false when the
    // window never became exposed.
    [[nodiscard]] bool show() {
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get())) {
            return false;
        }
        settle();
        return true;
    }

    static void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    QDockWidget* dock(const char* name) const { return window->findChild<QDockWidget*>(QLatin1String(name)); }
    QDockWidget* devices() const { return dock("devicesDock"); }
    QDockWidget* properties() const { return dock("propertiesDock"); }
    QDockWidget* status() const { return dock("channelStatusDock"); }
    QAction* action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }

    // Triggers the named action and lets the layout settle.
    void trigger(QAction* action) const {
        QVERIFY(action != nullptr);
        action->trigger();
        settle();
    }
};

} // namespace testsupport
