#include "desktop/panels/whole_content_scroll_area.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>

#include <algorithm>

namespace tovrin::desktop {

namespace {

class WholeContent final : public QObject {
public:
    explicit WholeContent(QScrollArea* area) : QObject(area), area_(area) {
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
        const QWidget* content = area_->widget();
        int height = content->minimumSizeHint().height();
        const int width = area_->viewport()->width();
        if (content->hasHeightForWidth() && width > 0) {
            height = std::max(height, content->heightForWidth(width));
        }
        const QMargins frame = area_->contentsMargins();
        const int least = height + frame.top() + frame.bottom();
        if (area_->minimumHeight() != least) {
            area_->setMinimumHeight(least);
        }
    }

    QScrollArea* area_;
};

} // namespace

void askForWholeContent(QScrollArea* area) {
    new WholeContent(area);
}

} // namespace tovrin::desktop
