#pragma once

// The stack of workspace pages. As wide as its widest page, so the docks
// do not move when the page changes, but only as high as the page shown
// needs: a hidden page's height would keep the status dock from opening.

#include <QStackedWidget>

namespace tovrin::desktop {

class WorkspaceStack : public QStackedWidget {
    Q_OBJECT

public:
    WorkspaceStack();
    ~WorkspaceStack() override;

    QSize minimumSizeHint() const override;
};

} // namespace tovrin::desktop
