/*
 * Turns times and values into the texts of the waveform's axes and header, and picks the spacing
 * of its time ticks. Times are first rounded to whole hundredths of a second, and minutes and
 * seconds are then split off in integers, so no text can show 60 seconds. The duration and the
 * elapsed suffix share one clock form and fall back to seconds below a minute. The functions keep
 * no state and can be called in any order.
 */
#include "desktop/displays/waveform_formats.h"

#include "core/translation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovrin::desktop {

namespace {

QString twoDigits(std::int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Hundredths of a second, rounded; not-a-number and negative times count as 0.
std::int64_t centiseconds(double seconds) {
    const double c = std::round(seconds * 100.0);
    return std::isfinite(c) && c > 0.0 ? static_cast<std::int64_t>(c) : 0;
}

// "hh:mm:ss" from one hour on, else "mm:ss"; empty below one minute.
QString clockText(std::int64_t c) {
    if (c >= 360000) {
        return QStringLiteral("%1:%2:%3")
            .arg(twoDigits(c / 360000), twoDigits((c / 6000) % 60), twoDigits((c / 100) % 60));
    }
    if (c >= 6000) {
        return QStringLiteral("%1:%2").arg(twoDigits(c / 6000), twoDigits((c / 100) % 60));
    }
    return {};
}

} // namespace

QString formatMinutesSeconds(double t) {
    const std::int64_t c = centiseconds(std::abs(t));
    // 59.999 s rounds to 6000 hundredths and reads "01:00.00", not "00:60.00". Minutes are not
    // carried into hours.
    const QString text = QStringLiteral("%1:%2")
                             .arg(twoDigits(c / 6000))
                             .arg(static_cast<double>(c % 6000) / 100.0, 5, 'f', 2, QLatin1Char('0'));
    return t < 0.0 ? QStringLiteral("-") + text : text;
}

QString formatValueLabel(double value) {
    QString text = QString::number(value, 'f', 3);
    // Small negative values such as -0.0004 round to this text.
    if (text == QStringLiteral("-0.000")) {
        text = QStringLiteral("0.000");
    }
    return text;
}

QString formatDuration(double seconds) {
    if (seconds > 0.0 && seconds < 1.0) {
        return desktop::tr("%1 秒").arg(QString::number(seconds, 'g', 4));
    }
    const std::int64_t c = centiseconds(seconds);
    const QString clock = clockText(c);
    if (!clock.isEmpty()) {
        return clock;
    }
    return desktop::tr("%1 秒").arg(QString::number(static_cast<double>(c) / 100.0, 'f', 2));
}

QString formatElapsedSuffix(double seconds) {
    const std::int64_t c = centiseconds(seconds);
    const QString clock = clockText(c);
    if (!clock.isEmpty()) {
        return desktop::tr(" · 已采集 %1").arg(clock);
    }
    return desktop::tr(" · 已采集 %1 秒").arg(QString::number(static_cast<double>(c) / 100.0, 'f', 2));
}

double timeTickStep(double span) {
    // Written as a negated comparison so that not-a-number also ends here.
    if (!(span > 0.0) || !std::isfinite(span)) {
        return 0.0;
    }
    // A span of 12 needs at least 2.4, so 1 and 2 fail and 5 is taken. A span of 40 needs 8, which
    // exceeds 5, so the result is 10.
    const double least = span / 5.0;
    const double c = std::pow(10.0, std::floor(std::log10(least)));
    for (const double step : {c, 2.0 * c, 5.0 * c}) {
        if (step >= least) {
            return step;
        }
    }
    return 10.0 * c;
}

} // namespace tovrin::desktop
