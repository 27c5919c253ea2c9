// The status table lined up with the page above it. Docked under the central
// widget, the content takes the insets of the page's plots and the table's
// scroll bar sits under the plots' scroll bar; floating or at a side it keeps
// 16 px on both sides. The title bar follows the same insets. Positions are
// compared in global screen x, since the widgets live in different parents.
#include "desktop/window/status_dock.h"

#include "desktop/window/window_state.h"

#include <QLayout>
#include <QMainWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>

#include <algorithm>
#include <cstdlib>

namespace tovrin::desktop {

namespace {

// The dock counts as spanning the central widget when both edges are this close.
constexpr int kEdgeTolerance = 8;
// The insets of a dock that does not sit under the pages.
constexpr int kFreeInset = 16;
// The title bar's text starts this far inside the content, its buttons end
// this far inside.
constexpr int kTitleLeftExtra = 16;
constexpr int kTitleRightExtra = 6;

int globalLeft(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(0, 0)).x();
}

int globalRight(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(widget->width(), 0)).x();
}

int globalCentre(const QWidget* widget) {
    return widget->mapToGlobal(QPoint(widget->width() / 2, 0)).x();
}

} // namespace

QScrollArea* StatusDock::currentPageScrollArea() const {
    const int page = surroundings_.windowState != nullptr ? surroundings_.windowState->page
                     : surroundings_.workspaces != nullptr ? surroundings_.workspaces->currentIndex()
                                                            : -1;
    switch (page) {
    case kCalibrationPage: return surroundings_.calibration;
    case kLivePage: return surroundings_.livePlots;
    case kReplayPage: return surroundings_.replayPlots;
    default: return nullptr;
    }
}

bool StatusDock::alignedWithCentralWidget() const {
    const QWidget* central = surroundings_.window != nullptr ? surroundings_.window->centralWidget() : nullptr;
    if (central == nullptr || isFloating() ||
        surroundings_.window->dockWidgetArea(const_cast<StatusDock*>(this)) != Qt::BottomDockWidgetArea) {
        return false;
    }
    return std::abs(globalLeft(this) - globalLeft(central)) <= kEdgeTolerance &&
           std::abs(globalRight(this) - globalRight(central)) <= kEdgeTolerance;
}

void StatusDock::layoutStatusContentInsets() {
    QLayout* layout = channelStatusContent_->layout();
    if (layout == nullptr) {
        return;
    }
    const QWidget* content = channelStatusContent_;
    const QWidget* tableViewport = valuesTable_->viewport();
    const int currentRight = layout->contentsMargins().right();
    const bool aligned = alignedWithCentralWidget();
    const QScrollArea* area = currentPageScrollArea();

    int left = kFreeInset;
    int right = kFreeInset;
    int newRight = kFreeInset;
    if (aligned && area != nullptr && area->isVisible()) {
        const QWidget* areaViewport = area->viewport();
        left = std::max(globalLeft(areaViewport) - globalLeft(content), 0);
        right = std::max(globalRight(content) - globalRight(areaViewport), 0);
        const QScrollBar* tableBar = valuesTable_->verticalScrollBar();
        const QScrollBar* areaBar = area->verticalScrollBar();
        const int shift = tableBar->isVisible() && areaBar->isVisible()
                              ? globalCentre(tableBar) - globalCentre(areaBar)
                              : globalRight(tableViewport) - globalRight(areaViewport);
        newRight = std::max(shift + currentRight, 0);
    } else {
        const QWidget* workspaces = surroundings_.workspaces;
        if (aligned && workspaces != nullptr && workspaces->isVisible()) {
            left = std::max(globalLeft(workspaces) - globalLeft(content), 0);
            right = std::max(globalRight(content) - globalRight(workspaces), 0);
        }
        if (content->isVisible() && tableViewport->isVisible() && tableViewport->width() >= 1) {
            newRight = std::max(right - globalRight(content) + globalRight(tableViewport) + currentRight, 0);
        }
    }

    const QMargins margins(left, 0, newRight, 0);
    if (layout->contentsMargins() != margins) {
        layout->setContentsMargins(margins);
    }
    showContentInsetsInTitleBar(left, right);
}

void StatusDock::showContentInsetsInTitleBar(int left, int right) {
    QWidget* titleBar = titleBarWidget();
    if (titleBar == nullptr) {
        return;
    }
    if (titleBar->property("contentLeftInset") == QVariant(left) &&
        titleBar->property("contentRightInset") == QVariant(right)) {
        return;
    }
    titleBar->setProperty("contentLeftInset", left);
    titleBar->setProperty("contentRightInset", right);
    if (QLayout* titleLayout = titleBar->layout()) {
        titleLayout->setContentsMargins(left + kTitleLeftExtra, 0, right + kTitleRightExtra, 0);
    }
    titleBar->update();
}

} // namespace tovrin::desktop
