#pragma once

// A frameless scroll area whose view ends above a line of text or controls
// that its bottom edge would cut: half a line reads as underlined by
// whatever lies just below the view (the status dock's handle, the edge of a
// dock), or as a control that is neither there nor gone. The view gives up
// at most a third of itself for this; scrolled to, the line shows whole.

#include <QScrollArea>

namespace tovrin::desktop {

class EdgeKeepingScrollArea : public QScrollArea {
    Q_OBJECT

public:
    explicit EdgeKeepingScrollArea(QWidget* parent = nullptr);

    // Shows content and keeps its cut lines out of view from now on.
    void setEdgeKeptWidget(QWidget* content);

private:
    void endAboveACutLine();
};

} // namespace tovrin::desktop
