#include "desktop/window/toolbar_rows.h"

#include "desktop/window/layout_geometry_observer.h"

#include <QTimer>

#include <algorithm>

namespace tovrin::desktop {

namespace {

constexpr int kGap = 16;
constexpr int kWrapSpace = 8; // kept free below a wrapped trailing widget

// The height a widget takes at a width: a row of buttons that breaks into
// lines where it is narrow is taller there.
int heightAt(const QWidget& widget, int width) {
    const int forWidth = widget.hasHeightForWidth() ? widget.heightForWidth(width) : -1;
    return forWidth >= 0 ? forWidth : widget.sizeHint().height();
}

} // namespace

ToolbarRows::ToolbarRows(QWidget* leading, QWidget* trailing, int minimumHeight, int reservedWidth)
    : leading_(leading), trailing_(trailing), minimumHeight_(minimumHeight), reservedWidth_(reservedWidth) {
    leading_->setParent(this);
    trailing_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setFixedHeight(std::max(leading_->sizeHint().height(), minimumHeight_));
    observer_ = new LayoutGeometryObserver(this, [this] { relayout(); });
    observer_->watch(this);
    observer_->watch(leading_);
    observer_->watch(trailing_);
    QTimer::singleShot(0, this, [this] { relayout(); });
}

ToolbarRows::~ToolbarRows() = default;

QSize ToolbarRows::trailingHint() const {
    return trailing_->isHidden() ? QSize(0, 0) : trailing_->sizeHint();
}

QSize ToolbarRows::sizeHint() const {
    const int trailingWidth = trailing_->isHidden() ? 0 : trailingHint().width() + kGap;
    return {leading_->sizeHint().width() + trailingWidth + reservedWidth_, height()};
}

QSize ToolbarRows::minimumSizeHint() const {
    int width = leading_->minimumSizeHint().width();
    if (!trailing_->isHidden()) {
        width = std::max(width, trailing_->minimumSizeHint().width());
    }
    return {width + reservedWidth_, height()};
}

void ToolbarRows::relayout() {
    const int available = std::max(0, width() - reservedWidth_);
    const QSize leadingHint = leading_->sizeHint();
    const QSize trailing = trailingHint();
    const bool trailingShown = !trailing_->isHidden();
    const int trailingMinimum = trailingShown ? std::min(trailing_->minimumSizeHint().width(), trailing.width()) : 0;
    // Too narrow for both side by side, even with the trailing widget at its
    // smallest: it moves to a second row, right-aligned.
    const bool wrapped = trailingShown && available < leadingHint.width() + trailingMinimum + kGap;
    const int leadingWidth = std::min(available, leadingHint.width());
    const int leadingHeight = heightAt(*leading_, leadingWidth);
    const int room = wrapped ? available : available - leadingHint.width() - kGap;
    const int trailingWidth = trailingShown ? std::min(room, trailing.width()) : 0;
    const int trailingHeight = trailingShown ? heightAt(*trailing_, trailingWidth) : 0;
    // Wrapped, the first row takes only the leading widget's own height: the
    // second row already spends the height a narrow window lacks most.
    const int rowHeight = wrapped ? leadingHeight : std::max({minimumHeight_, leadingHeight, trailingHeight});
    const int totalHeight = wrapped ? rowHeight + trailingHeight + kWrapSpace : rowHeight;
    if (totalHeight != height()) {
        setFixedHeight(totalHeight);
        updateGeometry();
    }
    leading_->setGeometry(0, 0, leadingWidth, rowHeight);
    if (trailingShown) {
        if (wrapped) {
            trailing_->setGeometry(available - trailingWidth, rowHeight, trailingWidth, trailingHeight);
        } else {
            trailing_->setGeometry(available - trailingWidth, 0, trailingWidth, rowHeight);
        }
    }
}

void ToolbarRows::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace tovrin::desktop
