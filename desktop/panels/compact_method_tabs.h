#pragma once

// The compact tab widget of the calibration panel's two methods: tabs sized
// to their text (never elided, never scrolled) and painted by hand so that an
// icon, the text and a badge button sit centred as one group.

#include <QTabBar>
#include <QTabWidget>

namespace tovrin::desktop {

class CompactMethodTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit CompactMethodTabBar(QWidget* parent = nullptr);
    ~CompactMethodTabBar() override;
};

class CompactMethodTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit CompactMethodTabWidget(QWidget* parent = nullptr);
    ~CompactMethodTabWidget() override;
};

} // namespace tovrin::desktop
