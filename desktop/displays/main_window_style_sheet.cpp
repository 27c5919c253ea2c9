/*
 * Builds the complete main window sheet for one theme from the separate rule templates.
 */
#include "desktop/displays/main_window_style_rules.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/style_tokens.h"

#include "resources/ui_resource.h"

namespace tovrin::desktop {

QString mainWindowStyleSheet(Theme theme) {
    tovrinRegisterUiResource();
    QString sheet;
    // Between equally specific rules Qt takes the later one, so this order decides ties.
    for (const QStringView rules :
         {mainWindowChromeRules(), mainWindowButtonRules(), mainWindowInputRules(), mainWindowViewRules()}) {
        sheet += resolveStyleTokens(rules, theme);
    }
    return sheet;
}

} // namespace tovrin::desktop
