/*
 * Keeps a timed text in the status bar while empty status tips arrive, and paints it elided to the
 * room beside the size grip. showNotice records the text and its deadline on the given clock; the
 * event filter consults both when a status tip comes and swallows an empty one while time is left.
 * Message changes and resizes recompute the tooltip.
 */
#include "desktop/window/notice_status_bar.h"

#include <QEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStyleOption>

#include <algorithm>
#include <chrono>
#include <utility>

namespace tovrin::desktop {

namespace {

// The margins QStatusBar keeps around a notice.
constexpr int kLeftMargin = 6;
constexpr int kRightMargin = 12;

} // namespace

NoticeStatusBar::NoticeStatusBar(SteadyClockPtr clock, QWidget* parent) : QStatusBar(parent), clock_(std::move(clock)) {
    // A tip with a text also comes through here, but not as an empty message, so notice_ outlives
    // it and can be shown again.
    connect(this, &QStatusBar::messageChanged, this, [this](const QString& message) {
        // Cleared, or its time over.
        if (message.isEmpty()) {
            notice_.clear();
        }
        updateToolTip();
    });
}

void NoticeStatusBar::showNotice(const QString& text, int ms) {
    showMessage(text, ms);
    notice_ = text;
    noticeUntil_ = clock_->now() + std::chrono::milliseconds(ms);
}

bool NoticeStatusBar::letsTipShow(const QString& tip) {
    // A tip with a text shows over the notice, which the tip's end brings
    // back.
    if (!tip.isEmpty() || notice_.isEmpty()) {
        return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(noticeUntil_ - clock_->now()).count();
    // The cast drops fractions, so less than a whole millisecond counts as over. That also keeps 0
    // from reaching showMessage, which would take it as no time limit.
    if (left <= 0) {
        return true;
    }
    // Differs when a tip has covered the notice. Only the rest of its time is given: 5000 ms
    // shown, interrupted until 2000 ms have passed, returns for 3000.
    if (currentMessage() != notice_) {
        showNotice(notice_, static_cast<int>(left));
    }
    return false;
}

bool NoticeStatusBar::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here, so the watched object does not receive the empty tip.
    if (event->type() == QEvent::StatusTip && !letsTipShow(static_cast<QStatusTipEvent*>(event)->tip())) {
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}

QRect NoticeStatusBar::noticeRect() const {
    int right = width() - kRightMargin;
    if (const auto* grip = findChild<QSizeGrip*>(); grip != nullptr && grip->isVisible()) {
        right = std::min(right, grip->x());
    }
    return {kLeftMargin, 0, std::max(0, right - kLeftMargin), height()};
}

QString NoticeStatusBar::shownNotice() const {
    return fontMetrics().elidedText(currentMessage(), Qt::ElideRight, noticeRect().width());
}

void NoticeStatusBar::paintEvent(QPaintEvent* event) {
    if (currentMessage().isEmpty()) {
        QStatusBar::paintEvent(event);
        return;
    }
    // As QStatusBar draws a notice, over its own texts, which it hides
    // meanwhile; only shortened to the room it has.
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);
    painter.setPen(palette().windowText().color());
    painter.drawText(noticeRect(), Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine, shownNotice());
}

void NoticeStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    updateToolTip();
}

void NoticeStatusBar::updateToolTip() {
    const QString notice = currentMessage();
    const QString tip = !notice.isEmpty() && shownNotice() != notice ? notice : QString();
    // Both strings start empty, so the first shortened notice may set the tooltip; once they
    // differ, somebody else's text is in place and stays.
    if (toolTip() == noticeToolTip_ && toolTip() != tip) {
        setToolTip(tip);
    }
    noticeToolTip_ = tip;
}

} // namespace tovrin::desktop
