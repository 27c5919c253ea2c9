#include "desktop/window/action_flow.h"

#include "desktop/panels/flow_layout.h"

namespace tovrin::desktop {

namespace {

// The gap the window's rows of buttons have always had, across and between lines.
constexpr int kButtonGap = 6;

} // namespace

FlowLayout* actionFlow(QWidget* owner, FlowLayout::Asks asks) {
    auto* flow = new FlowLayout(owner, kButtonGap, kButtonGap, asks);
    flow->setContentsMargins(0, 0, 0, 0);
    return flow;
}

} // namespace tovrin::desktop
