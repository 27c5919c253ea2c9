/*
 * Paints the change between two device cards: the owner sets both pixmaps and the direction, sizes
 * and shows the widget and starts the animation, whose value repaints it until it hides.
 */
#include "desktop/window/device_status_slide.h"

#include "desktop/displays/theme.h"

#include <QEasingCurve>
#include <QPainter>

#include <cmath>

namespace tovrin::desktop {

namespace {

constexpr int kSlideMs = 180;

} // namespace

DeviceStatusSlide::DeviceStatusSlide(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("deviceStatusSlide"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    animation.setStartValue(0.0);
    animation.setEndValue(1.0);
    animation.setDuration(kSlideMs);
    animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Stopping the animation early does not emit finished, so whoever stops it must also hide the
    // slide.
    connect(&animation, &QVariantAnimation::finished, this, &QWidget::hide);
}

DeviceStatusSlide::~DeviceStatusSlide() = default;

void DeviceStatusSlide::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(isDarkTheme() ? QStringLiteral("#1e222a") : QStringLiteral("#1c304d")));
    const double value = animation.currentValue().toDouble();
    // With width 200, direction 1 and value 0.25 the shift is 50: old card at -50, new one at 150,
    // edge to edge.
    const int shift = static_cast<int>(std::lround(value * width()));
    painter.drawPixmap(-(shift * direction), 0, fromImage);
    painter.drawPixmap(direction * (width() - shift), 0, toImage);
}

} // namespace tovrin::desktop
