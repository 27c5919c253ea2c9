#include "desktop/panels/typed_number.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// Exponents beyond this make a value no field holds (or one that needs more
// decimals than any field has); clamping them keeps the arithmetic small.
constexpr qsizetype kLargestExponent = 100000;

} // namespace

std::optional<TypedNumber> readTypedNumber(QStringView text) {
    static const QRegularExpression form(QStringLiteral(R"(^\s*[+-]?(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?\s*$)"));
    const QRegularExpressionMatch match = form.match(text.toString());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QStringView whole = match.capturedView(1);
    const QStringView fraction = match.capturedView(2);
    if (whole.isEmpty() && fraction.isEmpty()) {
        return std::nullopt;
    }
    bool exponentFits = false;
    qsizetype exponent = match.capturedView(3).isEmpty() ? 0 : match.capturedView(3).toLongLong(&exponentFits);
    if (!match.capturedView(3).isEmpty() && !exponentFits) {
        exponent = match.capturedView(3).startsWith(u'-') ? -kLargestExponent : kLargestExponent;
    }
    exponent = std::clamp(exponent, -kLargestExponent, kLargestExponent);

    // The digits without their trailing zeros, and where the point stands
    // among them once the exponent moved it.
    const QString digits = whole.toString() + fraction.toString();
    qsizetype significant = digits.size();
    while (significant > 0 && digits.at(significant - 1) == u'0') {
        --significant;
    }
    const qsizetype point = whole.size() + exponent;
    TypedNumber number;
    number.decimals = static_cast<int>(std::max<qsizetype>(0, significant - point));
    // Read in a form the C locale reads whatever the system writes: "2."
    // and ".5" as "2.0" and "0.5".
    const QString canonical = QStringLiteral("%1%2.%3e%4")
                                  .arg(text.trimmed().startsWith(u'-') ? QStringLiteral("-") : QString(),
                                       whole.isEmpty() ? QStringLiteral("0") : whole.toString(),
                                       fraction.isEmpty() ? QStringLiteral("0") : fraction.toString())
                                  .arg(exponent);
    bool ok = false;
    number.value = QLocale::c().toDouble(canonical, &ok);
    if (!ok) {
        // Beyond a double's range: too large for any field, or too small,
        // which needs more decimals than any field has.
        const double magnitude = significant > 0 && point > 0 ? HUGE_VAL : 0.0;
        number.value = canonical.startsWith(u'-') ? -magnitude : magnitude;
    }
    return number;
}

} // namespace tovrin::desktop
