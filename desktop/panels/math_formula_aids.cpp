/*
 * Fills a formula template in one left-to-right pass.
 */
#include "desktop/panels/math_formula_aids.h"

#include <cstring>

namespace tovrin::desktop {

QString fillTemplate(const char* formula, const QString& a, const QString& b) {
    QString result;
    const char* rest = formula;
    while (*rest != '\0') {
        if (std::strncmp(rest, "{A}", 3) == 0 || std::strncmp(rest, "{B}", 3) == 0) {
            result += rest[1] == 'A' ? a : b;
            rest += 3;
            continue;
        }
        // Each byte becomes one Latin-1 character, so formulas must be plain ASCII; UTF-8 text
        // would come out garbled.
        result += QLatin1Char(*rest);
        ++rest;
    }
    return result;
}

} // namespace tovrin::desktop
