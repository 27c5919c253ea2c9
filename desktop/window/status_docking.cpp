/*
 * Builds the docks' custom title bars and keeps their look in step with the theme and the layout
 * lock. addTitleBar() fills one entry per dock, and the theme and lock passes later walk those
 * entries. The status dock's entry has to come first, as the constructor takes the status title
 * bar from the front. The preview and its animation are created before the application-wide filter
 * is installed, and the destructor removes that filter before it touches anything else.
 */
#include "desktop/window/status_docking.h"

#include "core/translation.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/window/status_dock_preview.h"
#include "desktop/window/status_docking_title.h"

#include <QApplication>
#include <QDockWidget>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPropertyAnimation>
#include <QToolButton>

namespace tovrin::desktop {

namespace {

bool isDevicesDock(const QDockWidget& dock) {
    // The dock is recognised by its object name, which must therefore be set before its title bar
    // is built.
    return dock.objectName() == QLatin1String("devicesDock");
}

QToolButton* makeTitleButton(QWidget* titleBar, const QString& objectName) {
    auto* button = new QToolButton(titleBar);
    button->setObjectName(objectName);
    button->setAutoRaise(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(24, 24);
    button->setIconSize(QSize(14, 14));
    return button;
}

} // namespace

StatusDocking::StatusDocking(QObject* parent, QMainWindow* window, QDockWidget* statusDock, ApplyPlacement apply,
                             std::span<QDockWidget* const> otherDocks)
    : QObject(parent), window_(window), statusDock_(statusDock), apply_(std::move(apply)) {
    addTitleBar(statusDock_);
    for (QDockWidget* dock : otherDocks) {
        if (dock != nullptr) {
            addTitleBar(dock);
        }
    }
    statusTitleBar_ = entries_.front().titleBar;

    preview_ = new StatusDockPreview(window_);
    // The preview is a child of the window, so the animated geometry is in window coordinates.
    previewAnimation_ = new QPropertyAnimation(preview_, "geometry", this);
    previewAnimation_->setDuration(kPreviewAnimationMs);
    previewAnimation_->setEasingCurve(QEasingCurve::OutCubic);

    // The framework floats the dock while it is dragged; the preview follows.
    connect(statusDock_, &QDockWidget::topLevelChanged, this, [this] {
        // The signal also comes from the float button, where no preview is wanted.
        if (dragging_) {
            scheduleUpdate();
        }
    });
    // Gives the title bars their cursor and the float buttons their tooltip, which addTitleBar()
    // leaves unset.
    applyLockToTitleBars();
    qApp->installEventFilter(this);
}

StatusDocking::~StatusDocking() {
    // Has to come first: the calls below can cause events that would otherwise still pass through
    // eventFilter().
    qApp->removeEventFilter(this);
    // A native drag the press began ends where the dock is now.
    if (pressedDock_ != nullptr) {
        pressedDock_->setFloating(pressedDock_->isFloating());
    }
    previewAnimation_->stop();
    // The window is the preview's parent, so it would outlive this object if it were not deleted
    // here. The QPointer is null if it is already gone.
    delete preview_;
}

StatusDockPreview* StatusDocking::preview() const {
    return preview_;
}

void StatusDocking::addTitleBar(QDockWidget* dock) {
    const bool status = dock == statusDock_;
    const bool devices = isDevicesDock(*dock);
    DockTitleEntry entry;
    entry.dock = dock;
    entry.titleBar = new StatusDockTitle(dock);
    entry.titleBar->setFixedHeight(devices ? 30 : 40);

    auto* layout = new QHBoxLayout(entry.titleBar);
    layout->setSpacing(6);
    // Starting values for the status dock: StatusDock::showContentInsetsInTitleBar() replaces them
    // with its own insets plus 16 and 6, so free insets of 16 give 32 on the left and 22 on the
    // right.
    layout->setContentsMargins(status ? 32 : 16, devices ? 6 : 0, status ? 24 : (devices ? 10 : 12), 0);
    auto* label = new QLabel(dock->windowTitle(), entry.titleBar);
    // Presses on the text go to the title bar itself, one of the two objects titleBarPressed()
    // matches.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(label, 1);
    if (devices) {
        // The sidebar shows its own heading.
        label->hide();
        // A hidden label takes no room in the layout, so this stretch pushes the buttons to the
        // right.
        layout->addStretch(1);
    }

    entry.floatButton =
        makeTitleButton(entry.titleBar, status ? QStringLiteral("statusDockFloat") : dock->objectName() + QStringLiteral("Float"));
    entry.floatButton->setAccessibleName(desktop::tr("浮动 / 停靠"));
    entry.closeButton =
        makeTitleButton(entry.titleBar, status ? QStringLiteral("statusDockClose") : dock->objectName() + QStringLiteral("Close"));
    entry.closeButton->setProperty("dockClose", true);
    entry.closeButton->setToolTip(desktop::tr("关闭面板"));
    entry.closeButton->setAccessibleName(desktop::tr("关闭面板"));
    layout->addWidget(entry.floatButton, 0, Qt::AlignVCenter);
    layout->addWidget(entry.closeButton, 0, Qt::AlignVCenter);

    connect(entry.floatButton, &QToolButton::clicked, this, [this, dock] {
        if (!locked_) {
            dock->setFloating(!dock->isFloating());
        }
    });
    connect(entry.closeButton, &QToolButton::clicked, dock, &QDockWidget::close);
    dock->setTitleBarWidget(entry.titleBar);
    applyTitleBarTheme(entry);
    // The entry is stored as a copy, so its pointers must all be set by now.
    entries_.push_back(entry);
}

void StatusDocking::applyTitleBarTheme(const DockTitleEntry& entry) const {
    const bool devices = isDevicesDock(*entry.dock);
    const bool dark = isDarkTheme();
    entry.titleBar->setStyleSheet(panelTitleBarStyleSheet(devices, dark ? Theme::Dark : Theme::Light));
    entry.floatButton->setIcon(QIcon(dockTitleIcon(DockTitleIconKind::Float, devices, dark)));
    entry.closeButton->setIcon(QIcon(dockTitleIcon(DockTitleIconKind::Close, devices, dark)));
}

void StatusDocking::applyTheme() {
    for (const DockTitleEntry& entry : entries_) {
        applyTitleBarTheme(entry);
        entry.titleBar->update();
    }
    if (preview_ != nullptr) {
        // The preview reads the theme while painting and needs no new colours set.
        preview_->update();
    }
}

void StatusDocking::setLayoutLocked(bool locked) {
    // Set before the steps below, so that events they cause already meet the new state. A
    // placement still waiting in its timer after a release also checks this flag and is dropped.
    locked_ = locked;
    // This can be a side dock as well as the status dock, since a press on either is recorded.
    if (locked && pressedDock_ != nullptr) {
        // Ends a native drag the press may have begun.
        pressedDock_->setFloating(pressedDock_->isFloating());
    }
    reset();
    applyLockToTitleBars();
}

void StatusDocking::applyLockToTitleBars() {
    for (const DockTitleEntry& entry : entries_) {
        entry.floatButton->setVisible(!locked_);
        entry.floatButton->setEnabled(!locked_);
        entry.floatButton->setToolTip(locked_ ? desktop::tr("布局已锁定，请先解锁") : desktop::tr("浮动 / 停靠"));
        entry.closeButton->setVisible(!locked_);
        entry.titleBar->setCursor(locked_ ? Qt::ArrowCursor : Qt::OpenHandCursor);
    }
}

} // namespace tovrin::desktop
