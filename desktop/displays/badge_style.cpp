/*
 * Styles a badge for the theme in force at the time of the call; after a theme change it has to be
 * applied again.
 */
#include "desktop/displays/badge_style.h"

#include "desktop/displays/control_style_sheets.h"
#include "desktop/displays/theme.h"

#include <QFont>
#include <QWidget>

namespace tovrin::desktop {

void applyBadgeStyle(QWidget* label) {
    QFont font = label->font();
    font.setWeight(QFont::Normal);
    label->setFont(font);
    label->setStyleSheet(badgeStyleSheet(isDarkTheme() ? Theme::Dark : Theme::Light));
}

} // namespace tovrin::desktop
