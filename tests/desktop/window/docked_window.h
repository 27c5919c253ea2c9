// A bare main window with the three docks the application has: "devicesDock"
// on the left, "propertiesDock" on the right and "channelStatusDock" at the
// bottom between them, around a central widget, with or without a status
// bar; and mouse events sent straight to a receiver with exact global
// positions.
#pragma once

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QtTest>

namespace testsupport {

struct DockedWindow {
    QMainWindow window;
    QWidget* central = new QWidget;
    QDockWidget* devices = makeDock(QStringLiteral("devicesDock"), QStringLiteral("设备与通道"));
    QDockWidget* properties = makeDock(QStringLiteral("propertiesDock"), QStringLiteral("通道属性"));
    QDockWidget* status = makeDock(QStringLiteral("channelStatusDock"), QStringLiteral("通道数值与状态"));

    explicit DockedWindow(bool withStatusBar = true) {
        window.setObjectName(QStringLiteral("mainWindow"));
        window.setCentralWidget(central);
        window.setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                              QMainWindow::AllowTabbedDocks | QMainWindow::GroupedDragging);
        window.setCorner(Qt::BottomLeftCorner, Qt::LeftDockWidgetArea);
        window.setCorner(Qt::BottomRightCorner, Qt::RightDockWidgetArea);
        window.addDockWidget(Qt::LeftDockWidgetArea, devices);
        window.addDockWidget(Qt::RightDockWidgetArea, properties);
        window.addDockWidget(Qt::BottomDockWidgetArea, status);
        if (withStatusBar) {
            window.statusBar()->addWidget(new QLabel(QStringLiteral("ready")), 1);
        }
        window.resize(1200, 800);
    }

    // Shows the window and lets the dock layout settle.
    void show() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.resizeDocks({devices, properties}, {236, 270}, Qt::Horizontal);
        window.resizeDocks({status}, {200}, Qt::Vertical);
        settle();
    }

    static void settle() {
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    QPoint global(QPoint inWindow) const { return window.mapToGlobal(inWindow); }
    QRect inWindow(const QWidget* widget) const {
        return {window.mapFromGlobal(widget->mapToGlobal(QPoint(0, 0))), widget->size()};
    }
    // The last row above the status bar, or the window's last row.
    int bottomLimit() const {
        const auto* bar = window.findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        return bar != nullptr && bar->isVisible() ? bar->geometry().top() - 1 : window.height() - 1;
    }

private:
    QDockWidget* makeDock(const QString& name, const QString& title) {
        auto* dock = new QDockWidget(title, &window);
        dock->setObjectName(name);
        auto* content = new QWidget;
        content->setMinimumSize(40, 40);
        dock->setWidget(content);
        return dock;
    }
};

// Sends a mouse event to receiver at a global position; true when accepted
// or consumed on its way.
inline bool sendMouse(QWidget* receiver, QEvent::Type type, QPoint global, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    const QPointF local = receiver->mapFromGlobal(QPointF(global));
    QMouseEvent event(type, local, local, QPointF(global), button, buttons, Qt::NoModifier);
    return QApplication::sendEvent(receiver, &event);
}

inline bool pressLeft(QWidget* receiver, QPoint global) {
    return sendMouse(receiver, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
}
inline void moveWithLeft(QWidget* receiver, QPoint global) {
    sendMouse(receiver, QEvent::MouseMove, global, Qt::NoButton, Qt::LeftButton);
}
inline void releaseLeft(QWidget* receiver, QPoint global) {
    sendMouse(receiver, QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton);
}

} // namespace testsupport
