#include "desktop/window/notice_status_bar.h"

#include <QPainter>
#include <QSizeGrip>
#include <QStyleOption>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// The margins QStatusBar keeps around a notice.
constexpr int kLeftMargin = 6;
constexpr int kRightMargin = 12;

} // namespace

NoticeStatusBar::NoticeStatusBar(QWidget* parent) : QStatusBar(parent) {
    connect(this, &QStatusBar::messageChanged, this, [this] { updateToolTip(); });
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
    if (toolTip() == noticeToolTip_ && toolTip() != tip) {
        setToolTip(tip);
    }
    noticeToolTip_ = tip;
}

} // namespace tovrin::desktop
