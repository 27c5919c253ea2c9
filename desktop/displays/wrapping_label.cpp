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
    // Before a layout has given it a width of its own, the width it has is
    // Qt's default for a new widget, far narrower than any place it stands
    // in: its lines there would claim room the label never needs.
    if (testAttribute(Qt::WA_Resized) && width() > 0 && !text().isEmpty()) {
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
