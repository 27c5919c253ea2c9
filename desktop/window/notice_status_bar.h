#pragma once

// The window's status bar, whose notices keep to its width: a notice longer
// than the bar (the devices connected, with what their clocks mean) shows
// its start ending in "…", and the whole notice in the bar's tooltip while
// it is shortened.

#include <QStatusBar>

namespace tovrin::desktop {

class NoticeStatusBar : public QStatusBar {
public:
    explicit NoticeStatusBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the bar draws a notice: its width, short of its margins and its
    // size grip.
    QRect noticeRect() const;
    QString shownNotice() const;
    void updateToolTip();

    QString noticeToolTip_; // the tooltip this bar set itself, so one set by others is kept
};

} // namespace tovrin::desktop
