/*
 * Holds a scroll area's minimum height or width at what its widget needs. One object per call, a
 * child of the area, filters the events of area and widget and measures again on a layout request,
 * resize or show. The area must already hold its widget, which the constructor reads at once.
 */
#include "desktop/panels/whole_content_scroll_area.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tovrin::desktop {

namespace {

enum class Whole { Height, Width };

class WholeContent final : public QObject {
public:
    WholeContent(QScrollArea* area, Whole whole) : QObject(area), area_(area), whole_(whole) {
        area->installEventFilter(this);
        area->widget()->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize ||
            event->type() == QEvent::Show) {
            fit();
        }
        return false;
    }

private:
    void fit() {
        if (whole_ == Whole::Width) {
            fitWidth();
            return;
        }
        const QWidget* content = area_->widget();
        int height = content->minimumSizeHint().height();
        const int width = area_->viewport()->width();
        // Wrapped content can need more than its hint: with a hint of 100 and 140 at this width,
        // 140 wins, and a frame of 1 above and below makes 142.
        if (content->hasHeightForWidth() && width > 0) {
            height = std::max(height, content->heightForWidth(width));
        }
        const QMargins frame = area_->contentsMargins();
        const int least = height + frame.top() + frame.bottom();
        // A new minimum can start a layout pass that comes back to this filter, so an equal one is
        // not set again.
        if (area_->minimumHeight() != least) {
            area_->setMinimumHeight(least);
        }
    }

    void fitWidth() {
        // The scroll bar's width is counted whether or not it shows.
        const QMargins frame = area_->contentsMargins();
        const int least = area_->widget()->minimumSizeHint().width() + area_->verticalScrollBar()->sizeHint().width() +
                          frame.left() + frame.right();
        if (area_->minimumWidth() != least) {
            area_->setMinimumWidth(least);
        }
    }

    QScrollArea* area_;
    Whole whole_;
};

} // namespace

void askForWholeContent(QScrollArea* area) {
    new WholeContent(area, Whole::Height);
}

void askForWholeWidth(QScrollArea* area) {
    new WholeContent(area, Whole::Width);
}

} // namespace tovrin::desktop
