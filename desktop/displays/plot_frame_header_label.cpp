// The header label's kept picture: when it is still good, and painting it.
#include "desktop/displays/plot_frame_header_label_p.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace tovrin::desktop {

HeaderLabel::HeaderLabel(QWidget* parent) : QLabel(parent) {}

HeaderLabel::~HeaderLabel() = default;

// A label that selects or edits text draws the selection and the cursor,
// which no kept picture follows; one that shows an image or a movie paints
// itself too.
bool HeaderLabel::keepsPicture() const {
    const Qt::TextInteractionFlags interactive =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return (textInteractionFlags() & interactive) == 0 && movie() == nullptr && pixmap().isNull();
}

HeaderLabel::DrawnFrom HeaderLabel::drawnFrom(const WholePixelTarget& target) const {
    DrawnFrom from;
    from.target = target;
    from.text = text();
    from.format = textFormat();
    from.alignment = alignment();
    from.wordWrap = wordWrap();
    from.indent = indent();
    from.margin = margin();
    from.contents = contentsMargins();
    from.font = font();
    from.palette = palette().cacheKey();
    from.enabled = isEnabled();
    from.active = isActiveWindow();
    from.hovered = underMouse();
    from.dpiX = logicalDpiX();
    from.dpiY = logicalDpiY();
    from.changes = changes_;
    return from;
}

void HeaderLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const std::optional<WholePixelTarget> target =
        keepsPicture() ? wholePixelTarget(painter, size()) : std::nullopt;
    if (!target) {
        picture_ = QImage();
        painter.end();
        QLabel::paintEvent(event);
        return;
    }
    DrawnFrom from = drawnFrom(*target);
    if (picture_.isNull() || !(from == pictureFrom_)) {
        painter.end();
        paintPicture(*target, event);
        pictureFrom_ = std::move(from);
        painter.begin(this);
    }
    painter.drawImage(QPointF(0, 0), picture_);
}

// The label paints itself as always, onto a transparent picture in device
// pixels, at the widget's resolution for its text.
void HeaderLabel::paintPicture(const WholePixelTarget& target, QPaintEvent* event) {
    if (picture_.size() != target.pixels) {
        picture_ = QImage(target.pixels, QImage::Format_ARGB32_Premultiplied);
    }
    picture_.setDevicePixelRatio(target.devicePixelRatio);
    picture_.setDotsPerMeterX(static_cast<int>(std::lround(logicalDpiX() / 0.0254)));
    picture_.setDotsPerMeterY(static_cast<int>(std::lround(logicalDpiY() / 0.0254)));
    picture_.fill(Qt::transparent);
    paintingInto_ = &picture_;
    QLabel::paintEvent(event);
    paintingInto_ = nullptr;
}

void HeaderLabel::changeEvent(QEvent* event) {
    ++changes_;
    QLabel::changeEvent(event);
}

QPaintDevice* HeaderLabel::redirected(QPoint* offset) const {
    if (paintingInto_ == nullptr) {
        return QLabel::redirected(offset);
    }
    if (offset != nullptr) {
        *offset = QPoint();
    }
    return paintingInto_;
}

QPainter* HeaderLabel::sharedPainter() const {
    return paintingInto_ == nullptr ? QLabel::sharedPainter() : nullptr;
}

} // namespace tovrin::desktop
