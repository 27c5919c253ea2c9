/*
 * Expands style sheet templates in one left-to-right scan. Ordinary characters are copied, a "$"
 * followed by letters and digits is looked up in a constant table of colours and image paths, and
 * a "$(" pair is cut at its bar, with the chosen half put through the same expansion again.
 * Nothing is kept between calls, and a malformed token ends the call with an exception instead of
 * a partly expanded sheet.
 */
#include "desktop/displays/style_tokens.h"

#include <array>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

struct Role {
    const char* name;
    const char* light;
    const char* dark;
};

// The colour set both themes draw their sheets from (light: blue accent and
// navy device sidebar; dark: amber accent on near-black surfaces), and the
// theme's images.
constexpr std::array kRoles{
    Role{"window", "#f2f5fa", "#111317"},
    Role{"text", "#17253d", "#f3f4f6"},
    Role{"muted", "#5f6c80", "#8b93a1"},
    Role{"secondary", "#52627b", "#a1a9b8"},
    Role{"surface", "#ffffff", "#191c22"},
    Role{"input", "#ffffff", "#13161b"},
    Role{"control", "#ffffff", "#21252e"},
    Role{"spinButton", "#f8f9fb", "#21252e"},
    Role{"dropDown", "#e9edf2", "#21252e"},
    Role{"bar", "#ffffff", "#171a20"},
    Role{"border", "#e5ebf3", "#2c313c"},
    Role{"controlBorder", "#e5ebf3", "#333946"},
    Role{"dropDownBorder", "#b8c2cf", "#333946"},
    Role{"rowLine", "#edf0f4", "#232730"},
    Role{"accent", "#2f61e8", "#f59e0b"},
    Role{"strongAccent", "#244dc0", "#d97706"},
    Role{"accentText", "#2f61e8", "#fbbf24"},
    Role{"accentTint", "#eaf0ff", "#332611"},
    Role{"disabledText", "#9da5af", "#5c6473"},
    Role{"disabledFill", "#f8f9fb", "#171a20"},
    Role{"disabledButtonFill", "#f8f9fa", "#171a20"},
    Role{"errorText", "#c62828", "#f87171"},
    Role{"sidebar", "#14223b", "#14171c"},
    Role{"sidebarText", "#dce6f5", "#eceff4"},
    Role{"check", ":/ui/check.png", ":/ui/check.png"},
    Role{"checkMixed", ":/ui/check-mixed.png", ":/ui/check-mixed.png"},
    Role{"arrowDown", ":/ui/arrow-down.png", ":/ui/arrow-down-dark.png"},
    Role{"arrowDownDisabled", ":/ui/arrow-down-disabled.png", ":/ui/arrow-down-dark-disabled.png"},
    Role{"arrowUp", ":/ui/arrow-up.png", ":/ui/arrow-up-dark.png"},
    Role{"arrowUpDisabled", ":/ui/arrow-up-disabled.png", ":/ui/arrow-up-dark-disabled.png"},
};

// Searches the table from the top and compares whole names, case included, so "accent" does not
// match "accentText".
QString roleValue(QStringView name, Theme theme) {
    for (const Role& role : kRoles) {
        if (name == QLatin1String(role.name)) {
            return QLatin1String(theme == Theme::Dark ? role.dark : role.light);
        }
    }
    throw std::logic_error("Unknown style role: " + name.toString().toStdString());
}

// Only ASCII letters and digits count, so a hyphen, semicolon or space ends a role name. A role
// whose name held any other character could not be reached from a template.
bool isRoleCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

} // namespace

QString resolveStyleTokens(QStringView styleTemplate, Theme theme) {
    QString out;
    out.reserve(styleTemplate.size());
    qsizetype i = 0;
    while (i < styleTemplate.size()) {
        const QChar c = styleTemplate[i];
        if (c != u'$') {
            out.append(c);
            ++i;
            continue;
        }
        if (i + 1 < styleTemplate.size() && styleTemplate[i + 1] == u'(') {
            // The first ")" ends the pair, so neither text may contain one: rgb(...) or a nested
            // pair would be cut short.
            const qsizetype close = styleTemplate.indexOf(u')', i + 2);
            if (close < 0) {
                throw std::logic_error("Unclosed theme pair in a style template");
            }
            // For "$(a|b)" at i = 0, close is 5, so the body starts at 2 and has 5 - 0 - 2 = 3
            // characters, "a|b".
            const QStringView body = styleTemplate.sliced(i + 2, close - i - 2);
            const qsizetype bar = body.indexOf(u'|');
            if (bar < 0) {
                throw std::logic_error("Theme pair without '|' in a style template");
            }
            // The first bar splits the pair and any later one stays in the dark text. Either side
            // may be empty.
            const QStringView picked = theme == Theme::Dark ? body.sliced(bar + 1) : body.first(bar);
            out += resolveStyleTokens(picked, theme);
            i = close + 1;
            continue;
        }
        qsizetype end = i + 1;
        // Takes the longest run, so "$accentText" is not read as "$accent" plus "Text". Text that
        // directly follows a role must therefore begin with another kind of character.
        while (end < styleTemplate.size() && isRoleCharacter(styleTemplate[end])) {
            ++end;
        }
        // Also reached by a "$" at the very end. There is no escape for a literal dollar sign.
        if (end == i + 1) {
            throw std::logic_error("Empty style role in a style template");
        }
        out += roleValue(styleTemplate.sliced(i + 1, end - i - 1), theme);
        i = end;
    }
    return out;
}

} // namespace tovrin::desktop
