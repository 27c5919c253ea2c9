#pragma once

// A measurement page inside a vertical scroll area. When the window cannot
// give the page the least height it needs, even once the status dock, the
// plots and the spectrum have given way, the page scrolls instead of the
// window growing past its screen. The page is laid out at the least height
// it needs at the view's width (its cards scroll by rows inside it), or at
// the view's height where that is more; the area is as wide as the page
// needs, plus its scroll bar while that shows, so it never scrolls sideways.

#include <QScrollArea>

namespace tovrin::desktop {

class PageScrollArea : public QScrollArea {
    Q_OBJECT

public:
    PageScrollArea(QWidget* page, const QString& objectName);
    ~PageScrollArea() override;

    // The least height the page needs at the view's width.
    int leastPageHeight() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sizes the page to the view's width and the larger of the view's
    // height and the page's least height.
    void placePage();
    int scrollBarRoom() const;
};

} // namespace tovrin::desktop
