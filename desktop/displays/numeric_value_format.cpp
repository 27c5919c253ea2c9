// The texts of a numeric card's value, caption interval, unit and badge.
#include "desktop/displays/numeric_value_format.h"

#include "core/translation.h"
#include "desktop/displays/display_colours.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace tovrin::desktop {

namespace {

// Turns figures from a channel's status or from window statistics into a card's texts. A pick
// function selects the number for the display type, formatNumericValue splits it into sign and
// magnitude or replaces it with a word, and further functions supply unit, caption interval and
// badge. Types arrive as plain int, and unlisted ones take a default branch, such as the last
// value, the mean or the live label. Nothing is remembered between calls.
const QString kMinusSign = QStringLiteral("\u2212");

// The bounds of a signed 32-bit integer. formatNumericValue checks them before calling rawText,
// because casting a double outside them to int32_t is undefined.
constexpr double kSmallestRaw = -2147483648.0;
constexpr double kLargestRaw = 2147483647.0;
constexpr std::int64_t kMsPerHour = 3600000;

QString twoDigits(std::int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// hh:mm:ss.mmm with at least two digits of hours; empty when the time is too
// large to count in milliseconds.
QString clockText(double seconds) {
    const double ms = std::round(seconds * 1000.0);
    // Written as a negation so that NaN is refused too. The limit lies below the largest int64_t,
    // about 9.22e18, which keeps the cast defined.
    if (!(ms < 9.0e18)) {
        return {};
    }
    const auto total = static_cast<std::int64_t>(ms);
    // 3725.5 s is 3725500 ms and reads 01:02:05.500. Since the total was rounded first, 59.9996 s
    // carries over to 00:01:00.000 instead of showing 60 seconds. Hours do not wrap at 24.
    return QStringLiteral("%1:%2:%3.%4")
        .arg(twoDigits(total / kMsPerHour), twoDigits((total / 60000) % 60), twoDigits((total / 1000) % 60))
        .arg(total % 1000, 3, 10, QLatin1Char('0'));
}

QString rawText(double x, int type) {
    // Going through int32_t yields the two's complement pattern: -1 reads FFFFFFFF in hexadecimal,
    // and in binary two lines of sixteen ones.
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(x));
    if (type == RawHex) {
        return QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0')).toUpper();
    }
    const QString binary = QStringLiteral("%1").arg(bits, 32, 2, QLatin1Char('0'));
    return binary.left(16) + QLatin1Char('\n') + binary.mid(16);
}

} // namespace

double statisticValue(const ChannelLiveStatus& status, int type) {
    switch (type) {
    case Mean: return status.windowMean;
    case Rms: return status.windowRms;
    // The RMS of a signal with its mean removed equals its standard deviation.
    case AcRms: return status.windowStdDev;
    case Minimum: return status.windowMinimum;
    case Maximum: return status.windowMaximum;
    case PeakToPeak: return status.windowMaximum - status.windowMinimum;
    case RunMaximum: return status.maximum;
    case RunMinimum: return status.minimum;
    case AcquisitionTime: return status.lastTime;
    case RawHex:
    case RawBinary: return status.lastRaw;
    default: return status.lastValue;
    }
}

double windowStatisticValue(const WindowStatistics& statistics, int type) {
    switch (type) {
    case Mean: return statistics.mean;
    case Rms: return statistics.rms;
    case AcRms: return statistics.standardDeviation;
    case Minimum: return statistics.minimum;
    case Maximum: return statistics.maximum;
    case PeakToPeak: return statistics.maximum - statistics.minimum;
    default: return statistics.mean;
    }
}

NumericValueText formatNumericValue(double x, int type, int decimals, bool rawAllowed) {
    const QString space = QStringLiteral(" ");
    if (!std::isfinite(x)) {
        return {space, tr("无效"), false};
    }
    // The sign comes from the unrounded value, so -0.001 with two decimals shows a minus before
    // 0.00.
    const QString sign = std::signbit(x) ? kMinusSign : space;
    if (type == AcquisitionTime) {
        // The sign label carries a negative time's sign.
        QString text = clockText(std::abs(x));
        if (text.isEmpty()) {
            return {space, tr("无效"), false};
        }
        return {sign, text};
    }
    if (type == RawHex || type == RawBinary) {
        // Raw codes have to be whole and fit 32 bits: 12.5 and 3000000000 are both shown as not
        // applicable.
        if (!rawAllowed || x < kSmallestRaw || x > kLargestRaw || x != std::trunc(x)) {
            return {space, tr("不适用"), false};
        }
        return {space, rawText(x, type)};
    }
    return {sign, QString::number(std::abs(x), 'f', decimals)};
}

QString intervalCaption(int intervalMs) {
    // The g format drops trailing zeros, so 500 ms reads 0.5 and 1000 ms reads 1.
    return tr(" · %1秒").arg(QString::number(intervalMs / 1000.0, 'g', 6));
}

QString refreshCaption(int intervalMs) {
    return tr(" · 每%1秒").arg(QString::number(intervalMs / 1000.0, 'g', 6));
}

QString numericUnitText(int type, const ChannelDescriptor* channel) {
    if (type == AcquisitionTime) {
        return {};
    }
    if (type == RawHex || type == RawBinary) {
        return QStringLiteral("raw");
    }
    if (channel == nullptr) {
        return {};
    }
    if (channel->scale.valid) {
        return QString::fromStdString(channel->sensor.unit);
    }
    return QStringLiteral("count");
}

QString activityBadgeStyleSheet(CardActivity activity, Theme theme) {
    // Replay and Stopped have no branch below and keep the idle colour.
    DisplayTextRole role = DisplayTextRole::IdleBadge;
    if (activity == CardActivity::Fault) {
        role = DisplayTextRole::FaultBadge;
    } else if (activity == CardActivity::Running) {
        role = DisplayTextRole::RunningBadge;
    }
    return QStringLiteral("color:%1;font-size:11px;").arg(displayTextColor(role, theme).name());
}

ActivityBadge activityBadge(bool failed, bool replay, bool running, bool simulatedChannel) {
    if (failed) {
        return {CardActivity::Fault, tr("● 采集异常")};
    }
    if (replay) {
        return {CardActivity::Replay, tr("记录快照")};
    }
    if (running) {
        return {CardActivity::Running, simulatedChannel ? tr("↗ 模拟采集中") : tr("↗ 采集中")};
    }
    return {CardActivity::Stopped, tr("● 采集停止")};
}

QString numericDisplayTypeName(int type, bool replay) {
    // Types outside the known range count as current, in line with the default label, so in replay
    // they too are named as the value at the cursor.
    const bool current = type <= Current || type >= kNumericDisplayTypeCount;
    if (replay && current) {
        return tr("光标处值");
    }
    const char* label = numericDisplayTypeLabel(type);
    // "RMS" and "AC RMS" read the same in every language.
    return type == Rms || type == AcRms ? QString::fromUtf8(label) : tr(label);
}

QStringList numericDisplayTypeNames(bool replay) {
    QStringList names;
    for (int type = 0; type < kNumericDisplayTypeCount; ++type) {
        names.append(numericDisplayTypeName(type, replay));
    }
    return names;
}

// The Chinese labels are the source texts that numericDisplayTypeName hands to tr, so changing one
// here also changes its translation lookup.
const char* numericDisplayTypeLabel(int type) {
    switch (type) {
    case Mean: return "平均值";
    case Rms: return "RMS";
    case AcRms: return "AC RMS";
    case Minimum: return "最小值";
    case Maximum: return "最大值";
    case PeakToPeak: return "峰峰值";
    case RunMaximum: return "整段最大值";
    case RunMinimum: return "整段最小值";
    case AcquisitionTime: return "采集时间";
    case RawHex: return "十六进制·原始值";
    case RawBinary: return "二进制·原始值";
    default: return "实时值";
    }
}

} // namespace tovrin::desktop
