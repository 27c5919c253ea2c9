#pragma once

// The compact tab widget of the calibration panel's two methods: tabs sized
// to their text (never elided, never scrolled) and painted by hand so that an
// icon, the text and a badge button sit centred as one group. The widget is
// as tall and as wide as its current page, so a short tab does not scroll
// through the room of a long one, nor a narrow one sideways through the
// room of a wide one.

#include <QTabBar>
#include <QTabWidget>

namespace tovrin::desktop {

class CompactMethodTabBar : public QTabBar {
    Q_OBJECT

public:
    explicit CompactMethodTabBar(QWidget* parent = nullptr);
    ~CompactMethodTabBar() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // The text, the icon and the badge with their gaps plus a padding; at
    // least 84 × 36.
    QSize tabSizeHint(int index) const override;

private:
    struct ContentWidths {
        int text = 0;
        int icon = 0;   // icon width and its gap, 0 without an icon
        int button = 0; // badge width and its gap, 0 without a badge
    };
    ContentWidths contentWidths(int index) const;
};

class CompactMethodTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit CompactMethodTabWidget(QWidget* parent = nullptr);
    ~CompactMethodTabWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    // The style's frame around the tab bar and the page.
    QSize framePadding() const;
    // The tab bar and the frame around a page of the given size.
    QSize aroundPage(QSize page) const;
};

} // namespace tovrin::desktop
