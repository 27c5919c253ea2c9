#include "desktop/window/theme_switch_button.h"

#include "core/translation.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// A progress this close to the target counts as there.
constexpr double kSameProgress = 1e-4;

} // namespace

ThemeSwitchButton::ThemeSwitchButton(bool dark, QWidget* parent)
    : QPushButton(parent), progress_(dark ? 1.0 : 0.0), dark_(dark) {
    // The main style sheet makes this button transparent and borderless.
    setObjectName(QStringLiteral("themeToggleButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
    setToolTip(desktop::tr("切换常规 / 深色主题"));
    setAccessibleName(desktop::tr("切换常规 / 深色主题"));
    slide_.setDuration(kSlideMs);
    slide_.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        update();
    });
}

// The slide, declared first, is destroyed last of the members but before the
// button itself, so it never reports to a half-destroyed widget.
ThemeSwitchButton::~ThemeSwitchButton() = default;

void ThemeSwitchButton::setDark(bool dark, bool animate) {
    dark_ = dark;
    const double target = dark ? 1.0 : 0.0;
    if (!animate) {
        slide_.stop();
        progress_ = target;
        update();
        return;
    }
    if (std::abs(progress_ - target) < kSameProgress) {
        return;
    }
    // A reversal in mid-slide starts from where the knob is.
    slide_.stop();
    slide_.setStartValue(progress_);
    slide_.setEndValue(target);
    slide_.start();
}

bool ThemeSwitchButton::isAnimating() const {
    return slide_.state() == QAbstractAnimation::Running;
}

QRectF ThemeSwitchButton::knobRect(QSizeF size, double t) {
    const double diameter = size.height() - 8.0;
    return {4.0 + (size.width() - size.height()) * t, 4.0, diameter, diameter};
}

double ThemeSwitchButton::sunOpacity(double t) {
    return std::clamp(1.0 - 1.35 * t, 0.0, 1.0);
}

double ThemeSwitchButton::moonOpacity(double t) {
    return std::clamp((t - 0.25) / 0.75, 0.0, 1.0);
}

} // namespace tovrin::desktop
