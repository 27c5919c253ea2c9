#include "desktop/displays/wrapping_label.h"

#include <QResizeEvent>

#include <algorithm>

namespace tovrin::desktop {

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

WrappingLabel::~WrappingLabel() = default;

QSize WrappingLabel::minimumSizeHint() const {
    QSize size = QLabel::minimumSizeHint();
    if (width() > 0 && !text().isEmpty()) {
        size.setHeight(std::max(size.height(), heightForWidth(width())));
    }
    return size;
}

void WrappingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Narrower or wider, the text takes other lines: the layout asks again.
    if (event->size().width() != event->oldSize().width()) {
        updateGeometry();
    }
}

} // namespace tovrin::desktop
