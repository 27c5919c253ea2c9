#include "desktop/window/theme_switch_button.h"

#include "core/translation.h"

namespace tovrin::desktop {

ThemeSwitchButton::ThemeSwitchButton(bool dark, QWidget* parent)
    : QPushButton(parent), progress_(dark ? 1.0 : 0.0), dark_(dark) {
    // The main style sheet makes this button transparent and borderless.
    setObjectName(QStringLiteral("themeToggleButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kWidth, kHeight);
    setToolTip(desktop::tr("切换常规 / 深色主题"));
    setAccessibleName(desktop::tr("切换常规 / 深色主题"));
}

ThemeSwitchButton::~ThemeSwitchButton() = default;

void ThemeSwitchButton::setDark(bool dark, bool /*animate*/) {
    dark_ = dark;
    progress_ = dark ? 1.0 : 0.0;
    update();
}

bool ThemeSwitchButton::isAnimating() const {
    return false;
}

} // namespace tovrin::desktop
