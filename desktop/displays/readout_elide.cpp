/*
 * Shortens a reading by measuring ever shorter candidates and returning the first that fits.
 * elideKeepingValue gives up text at the front, then hands what is left to elideAtFields, which
 * cuts from the end. The last resort, a lone ellipsis, is returned without being measured.
 */
#include "desktop/displays/readout_elide.h"

#include <QFontMetrics>

#include <array>

namespace tovrin::desktop {

QString elideAtFields(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const QString ellipsis = QStringLiteral("…");
    static const std::array<QString, 2> separators{QStringLiteral(" · "), QStringLiteral(" / ")};
    // The end of every field with its separator, searched from the last.
    qsizetype end = text.size();
    // "12 s · 3 V / 4 A" is tried as "12 s · 3 V / …", then as "12 s · …".
    while (end > 0) {
        qsizetype cut = -1;
        qsizetype length = 0;
        for (const QString& separator : separators) {
            const qsizetype at = text.lastIndexOf(separator, end - 1);
            // A match must end by the previous cut, since two separators can share a space.
            if (at >= 0 && at + separator.size() <= end && at > cut) {
                cut = at;
                length = separator.size();
            }
        }
        if (cut < 0) {
            break;
        }
        const QString shortened = text.left(cut + length) + ellipsis;
        if (metrics.horizontalAdvance(shortened) <= width) {
            return shortened;
        }
        end = cut;
    }
    return ellipsis;
}

QString elideKeepingValue(const QString& text, const QFontMetrics& metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width) {
        return text;
    }
    const QString separator = QStringLiteral(" · ");
    const qsizetype firstEnd = text.indexOf(separator);
    if (firstEnd < 0) {
        return elideAtFields(text, metrics, width);
    }
    // The first field without its words before the first digit: the time.
    const QString first = text.left(firstEnd);
    qsizetype digit = 0;
    // In "Cursor 12.5 s · 3 V" this stops at index 7, giving "12.5 s · 3 V".
    while (digit < first.size() && !first.at(digit).isDigit()) {
        ++digit;
    }
    // With no words before the digit, or no digit, there is no label to drop.
    if (digit > 0 && digit < first.size()) {
        const QString timeFirst = text.mid(digit);
        if (metrics.horizontalAdvance(timeFirst) <= width) {
            return timeFirst;
        }
    }
    return elideAtFields(text.mid(firstEnd + separator.size()), metrics, width);
}

} // namespace tovrin::desktop
