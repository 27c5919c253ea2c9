#pragma once

// A number as a user writes it into a number field: an optional sign, digits
// with an optional decimal point, an optional exponent ("1.5e-3", "2E+4"),
// spaces around it. The decimal separator is the point the window writes
// numbers with; a comma, a thousands separator or anything else makes the
// text no number at all, so that no part of it is read on its own.

#include <QStringView>

#include <optional>

namespace tovrin::desktop {

struct TypedNumber {
    double value = 0.0;
    // The decimal places the number needs to be held exactly: 2 for "2.50",
    // 4 for "1.5e-3", 0 for "1e3".
    int decimals = 0;
};

std::optional<TypedNumber> readTypedNumber(QStringView text);

} // namespace tovrin::desktop
