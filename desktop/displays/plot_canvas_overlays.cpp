// What the canvas draws over and under its frames during a drag: the dashed
// alignment guides a frame snapped to, and the placeholder of a reorder.
#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/theme.h"

#include <QPainter>

namespace tovrin::desktop {

namespace {

QColor accent(bool dark) {
    return dark ? QColor(0xf5, 0x9e, 0x0b) : QColor(0x48, 0x8e, 0xc4);
}

} // namespace

PlotAlignmentGuides::PlotAlignmentGuides(QWidget* canvas) : QWidget(canvas) {
    setObjectName(QStringLiteral("plotAlignmentGuides"));
    // The overlay covers the whole canvas while shown, so without this it would take the pointer
    // events meant for the frames below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

PlotAlignmentGuides::~PlotAlignmentGuides() = default;

// Replaces both sets of lines; two empty lists hide the overlay, which is how reorderStep clears
// guides left by an earlier snap.
void PlotAlignmentGuides::setGuides(std::vector<int> verticalX, std::vector<int> horizontalY) {
    vertical_ = std::move(verticalX);
    horizontal_ = std::move(horizontalY);
    if (vertical_.empty() && horizontal_.empty()) {
        hide();
        return;
    }
    if (parentWidget() != nullptr) {
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    }
    // A pressed frame raises itself above its siblings, so the guides must be put back on top.
    raise();
    show();
    update();
}

void PlotAlignmentGuides::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(accent(isDarkTheme()), 1, Qt::DashLine));
    for (const int x : vertical_) {
        painter.drawLine(x, 0, x, height());
    }
    for (const int y : horizontal_) {
        painter.drawLine(0, y, width(), y);
    }
}

PlotDropSlot::PlotDropSlot(QWidget* canvas) : QWidget(canvas) {
    setObjectName(QStringLiteral("plotDropPlaceholder"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void PlotDropSlot::paintEvent(QPaintEvent* /*event*/) {
    const bool dark = isDarkTheme();
    const QColor colour = accent(dark);
    QColor fill = colour;
    fill.setAlpha(dark ? 28 : 24);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(colour, 2);
    // Dash lengths count in pen widths: at width 2 these are 12 px dashes and 8 px gaps.
    pen.setDashPattern({6, 4});
    painter.setPen(pen);
    painter.setBrush(fill);
    // The pen reaches 1 px either side of the path, so the inset keeps the stroke inside: at width
    // 100 it spans 0.5 to 99.5.
    painter.drawRoundedRect(QRectF(1.5, 1.5, width() - 3, height() - 3), 12, 12);
}

} // namespace tovrin::desktop
