#pragma once

// The window's status bar, whose notices keep to its width: a notice longer
// than the bar (the devices connected, with what their clocks mean) shows
// its start ending in "…", and the whole notice in the bar's tooltip while
// it is shortened. A notice keeps its time whatever the menus do: hovering
// a menu's items, whose status tips are empty, would clear it; a tip with a
// text shows over it, and the notice comes back when the tip goes.

#include "core/steady_clock.h"

#include <QStatusBar>
#include <QString>

namespace tovrin::desktop {

class NoticeStatusBar : public QStatusBar {
public:
    // clock: what a notice's time is read on.
    explicit NoticeStatusBar(SteadyClockPtr clock, QWidget* parent = nullptr);

    // Shows text as a notice for ms milliseconds.
    void showNotice(const QString& text, int ms);

    // Watches the window for the status tips of its menus.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Where the bar draws a notice: its width, short of its margins and its
    // size grip.
    QRect noticeRect() const;
    QString shownNotice() const;
    void updateToolTip();

    // A status tip's text: false when the notice still in its time stays
    // in view instead.
    bool letsTipShow(const QString& tip);

    QString noticeToolTip_; // the tooltip this bar set itself, so one set by others is kept
    SteadyClockPtr clock_;
    QString notice_; // the notice in its time; empty once it has gone
    SteadyClock::TimePoint noticeUntil_{};
};

} // namespace tovrin::desktop
