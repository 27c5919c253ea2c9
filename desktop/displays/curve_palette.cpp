/*
 * Picks a fixed curve colour by remainder, so every index is valid.
 */
#include "desktop/displays/curve_palette.h"

#include <QString>
#include <iterator>

namespace tovrin::desktop {

QColor defaultCurveColor(std::size_t index) {
    static const char* const palette[] = {"#3876ce", "#33846d", "#c8102e", "#8a4cb5",
                                          "#bf770e", "#16858a", "#ba4884", "#576274"};
    // Index 9 gives 9 % 8 = 1, "#33846d".
    return QColor(QString::fromLatin1(palette[index % std::size(palette)]));
}

} // namespace tovrin::desktop
