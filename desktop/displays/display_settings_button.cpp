// The gear of the edit buttons.
#include "desktop/displays/display_settings_button.h"

#include "core/translation.h"
#include "desktop/displays/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace tovrin::desktop {

namespace {

constexpr int kButtonSize = 22;
constexpr int kGearPoints = 64;
constexpr double kToothRadius = 8.0;
constexpr double kRootRadius = 6.2;
constexpr double kHoleRadius = 3.0;

// Eight teeth: every fourth run of points lies on the inner circle. The hole
// is a second subpath that the odd-even fill leaves empty.
QPainterPath gearPath() {
    QPainterPath path;
    for (int i = 0; i < kGearPoints; ++i) {
        const double angle = i * 2.0 * std::numbers::pi / kGearPoints;
        const double radius = (i & 4) != 0 ? kRootRadius : kToothRadius;
        const QPointF point(radius * std::cos(angle), radius * std::sin(angle));
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    path.closeSubpath();
    path.addEllipse(QPointF(0, 0), kHoleRadius, kHoleRadius);
    return path;
}

} // namespace

DisplaySettingsButton::DisplaySettingsButton(QWidget* parent) : QPushButton(parent) {
    setFixedSize(kButtonSize, kButtonSize);
    setCursor(Qt::PointingHandCursor);
    setToolTip(desktop::tr("编辑显示"));
    setAccessibleName(desktop::tr("编辑显示"));
    setStyleSheet(QStringLiteral("border:0;padding:0;background:transparent;"));
}

void DisplaySettingsButton::paintGear(QPainter& painter, const QColor& colour, bool bright) const {
    static const QPainterPath gear = gearPath();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setOpacity(bright ? 0.9 : 0.5);
    painter.translate((width() - 1) / 2, (height() - 1) / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawPath(gear);
}

// On whole device pixels the kept picture gives the very pixels of a fresh
// paint: the gear's edge pixels hold the fill's colour times its coverage
// over transparency, and drawing them over the background blends them as
// filling over it does.
void DisplaySettingsButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QColor colour = isDarkTheme() ? QColor(0xa1, 0xa9, 0xb8) : QColor(0x59, 0x66, 0x75);
    const bool bright = underMouse() || hasFocus();
    const std::optional<WholePixelTarget> target = wholePixelTarget(painter, size());
    if (!target) {
        picture_ = QImage();
        paintGear(painter, colour, bright);
        return;
    }
    const GearLook look{*target, colour, bright};
    if (picture_.isNull() || !(look == pictureLook_)) {
        picture_ = QImage(target->pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(target->devicePixelRatio);
        picture_.fill(Qt::transparent);
        QPainter gear(&picture_);
        paintGear(gear, colour, bright);
        pictureLook_ = look;
    }
    painter.drawImage(QPointF(0, 0), picture_);
}

} // namespace tovrin::desktop
