// The panel's own styles: the cards, the TEDS banner and the raw TEDS bytes.

#include "desktop/panels/calibration_panel.h"

#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/compact_method_tabs.h"

#include <QFontDatabase>
#include <QLabel>

namespace tovrin::desktop {

namespace {

Theme currentTheme() {
    return isDarkTheme() ? Theme::Dark : Theme::Light;
}

QString bannerStyleSheet(bool dark) {
    return QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:6px;padding:7px 10px;"
                          "font-size:12px;}")
        .arg(dark ? QStringLiteral("#86efac") : QStringLiteral("#166534"),
             dark ? QStringLiteral("#132e23") : QStringLiteral("#ecfdf5"),
             dark ? QStringLiteral("#1f513b") : QStringLiteral("#bbf7d0"));
}

// The raw bytes stay in columns only in a fixed-pitch face: the system's own,
// the same family before and after a theme change.
QString rawBytesStyleSheet(bool dark) {
    const QString family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:4px;padding:6px 8px;"
                          "font-size:11px;font-family:\"%4\";}")
        .arg(dark ? QStringLiteral("#9ca3af") : QStringLiteral("#52627b"),
             dark ? QStringLiteral("#111317") : QStringLiteral("#f5f7fb"),
             dark ? QStringLiteral("#2c313c") : QStringLiteral("#dfe7f8"), family);
}

} // namespace

void CalibrationPanel::applyLabelStyles() {
    const bool dark = isDarkTheme();
    tedsBindingBanner_->setStyleSheet(bannerStyleSheet(dark));
    tedsRawInfoLabel_->setStyleSheet(rawBytesStyleSheet(dark));
}

void CalibrationPanel::applyTheme() {
    const Theme theme = currentTheme();
    for (QWidget* widget : findChildren<QWidget*>()) {
        if (widget->property("calibrationCard").toBool()) {
            widget->setStyleSheet(calibrationCardStyleSheet(widget->objectName(), theme));
        }
    }
    applyLabelStyles();
    if (methodTabs_) {
        badgeTab_ = -2;
        refresh();
    }
    update();
}

} // namespace tovrin::desktop
