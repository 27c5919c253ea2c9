/*
 * Re-applies the toolbar header's pictures and switch state after a theme change, skipping widgets
 * that are null. The pixmaps take their theme from `dark`, whereas the workspace icons ask
 * isDarkTheme() when painted, so both must agree by then.
 */
#include "desktop/window/window_toolbar.h"

#include "desktop/displays/brand_wordmark.h"
#include "desktop/displays/theme.h"
#include "desktop/window/settings_icon_engine.h"
#include "desktop/window/theme_switch_button.h"
#include "desktop/window/workspace_icon_engine.h"
#include "desktop/window/workspace_numbering.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

namespace tovrin::desktop {

void WindowToolbar::applyHeaderTheme(bool dark) {
    if (wordmarkLabel_ != nullptr) {
        wordmarkLabel_->setPixmap(brandWordmark(116, 25, dark ? Theme::Dark : Theme::Light));
    }
    if (symbolLabel_ != nullptr) {
        symbolLabel_->setPixmap(brandSymbol(25, 44, dark ? Theme::Dark : Theme::Light));
    }
    if (workspaceTabs_ != nullptr) {
        // Each tab's glyph is the one of its page.
        for (int tab = 0; tab < workspaceTabs_->count() && tab < int(kPageOfTab.size()); ++tab) {
            // Tab and page order differ: tab 1 maps to page 2 and gets the Pulse glyph. The QIcon
            // takes ownership of the engine.
            workspaceTabs_->setTabIcon(tab, QIcon(new WorkspaceIconEngine(pageOfTab(tab))));
        }
        workspaceTabs_->update();
    }
    if (themeSwitch_ != nullptr) {
        themeSwitch_->setDark(dark, true);
    }
    if (settingsButton_ != nullptr) {
        settingsButton_->setIcon(QIcon(new SettingsIconEngine));
    }
}

} // namespace tovrin::desktop
