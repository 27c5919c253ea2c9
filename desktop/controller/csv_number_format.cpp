/*
 * Writes numbers and text in the forms a CSV row needs, independent of the user's locale.
 */
#include "desktop/controller/csv_number_format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace tovrin::desktop {

void appendCsvNumber(std::string& out, double x) {
    if (std::isnan(x)) {
        out += "nan";
        return;
    }
    if (std::isinf(x)) {
        out += x < 0 ? "-inf" : "inf";
        return;
    }
    // The general format with a precision is specified as printf's %.*g.
    char buffer[32];
    // Seventeen significant digits let a double be read back exactly; the longest results, such as
    // -1.7976931348623157e+308, take 24 characters and fit the buffer.
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 17);
    out.append(buffer, result.ptr);
}

QString quoteCsvField(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    // The text "-5" comes out as "'-5", wrapped in double quotes.
    if (!text.isEmpty() && formulaStarts.contains(text.front())) {
        quoted.prepend(QLatin1Char('\''));
    }
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace tovrin::desktop
