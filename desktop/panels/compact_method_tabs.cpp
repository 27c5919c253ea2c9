#include "desktop/panels/compact_method_tabs.h"

namespace tovrin::desktop {

CompactMethodTabBar::CompactMethodTabBar(QWidget* parent) : QTabBar(parent) {}

CompactMethodTabBar::~CompactMethodTabBar() = default;

CompactMethodTabWidget::CompactMethodTabWidget(QWidget* parent) : QTabWidget(parent) {
    auto* bar = new CompactMethodTabBar(this);
    bar->setElideMode(Qt::ElideNone);
    bar->setUsesScrollButtons(false);
    setTabBar(bar);
}

CompactMethodTabWidget::~CompactMethodTabWidget() = default;

} // namespace tovrin::desktop
