/*
 * Recomputes the stack's minimum size from the current page whenever that page changes.
 */
#include "desktop/window/workspace_stack.h"

namespace tovrin::desktop {

WorkspaceStack::WorkspaceStack() {
    setObjectName(QStringLiteral("workspaces"));
    // Layouts cache size hints, so without this the previous page's minimum height would persist.
    connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
}

WorkspaceStack::~WorkspaceStack() = default;

QSize WorkspaceStack::minimumSizeHint() const {
    const QSize all = QStackedWidget::minimumSizeHint();
    const QWidget* page = currentWidget();
    if (page == nullptr) {
        return all;
    }
    const QSize shown = page->minimumSizeHint().expandedTo(page->minimumSize());
    return {all.width(), shown.height() + frameWidth() * 2};
}

} // namespace tovrin::desktop
