/*
 * Converts sample rates and calibration points to and from JSON and composes revision texts. The
 * readers are strict: one bad field or point throws and nothing partial is returned. Writers and
 * readers share the same keys, so a change on one side must be made on the other.
 */
#include "desktop/controller/calibration_fragments.h"

#include <QJsonValue>

#include <charconv>
#include <stdexcept>

namespace tovrin::desktop {
namespace {

[[noreturn]] void invalidRate() {
    throw std::runtime_error("Invalid exact sample rate metadata");
}

[[noreturn]] void invalidPoints() {
    throw std::runtime_error("Invalid calibration point metadata");
}

} // namespace

QJsonObject exactRateJson(const SampleRate& rate) {
    return QJsonObject{{QStringLiteral("numerator"), QString::number(rate.numerator)},
                       {QStringLiteral("denominator"), QString::number(rate.denominator)}};
}

std::uint64_t readExactRateField(const QJsonObject& rate, QStringView key) {
    const QJsonValue value = rate.value(key);
    // A missing key gives an undefined value and is refused here as well.
    if (!value.isString()) {
        invalidRate();
    }
    const QByteArray text = value.toString().toUtf8();
    const char* const end = text.constData() + text.size();
    std::uint64_t parsed = 0;
    const auto [stop, error] = std::from_chars(text.constData(), end, parsed);
    // The whole text must be digits: "25600 " stops before the end, "-1" and "" don't parse, and
    // 18446744073709551616 is out of range. Zero is refused too, which keeps the denominator
    // usable for division.
    if (error != std::errc() || stop != end || parsed == 0) {
        invalidRate();
    }
    return parsed;
}

SampleRate readExactRate(const QJsonObject& rate) {
    return SampleRate{readExactRateField(rate, u"numerator"), readExactRateField(rate, u"denominator")};
}

QJsonArray calibrationPointsJson(const CalibrationPoints& points, QStringView abscissaKey) {
    QJsonArray array;
    for (const auto& [x, value] : points) {
        array.append(QJsonObject{{abscissaKey.toString(), x}, {QStringLiteral("value"), value}});
    }
    return array;
}

CalibrationPoints parseCalibrationPoints(const QJsonArray& points, QStringView abscissaKey) {
    CalibrationPoints parsed;
    parsed.reserve(static_cast<std::size_t>(points.size()));
    for (const QJsonValue& element : points) {
        // A non-object element gives an empty object, so the lookups below are harmless until the
        // check refuses it.
        const QJsonObject point = element.toObject();
        const QJsonValue x = point.value(abscissaKey);
        const QJsonValue value = point.value(QStringLiteral("value"));
        // The size test refuses extra members, so {"raw": 1, "value": 2, "note": 3} fails. Order
        // and duplicate abscissas are not checked.
        if (!element.isObject() || point.size() != 2 || !x.isDouble() || !value.isDouble()) {
            invalidPoints();
        }
        parsed.emplace_back(x.toDouble(), value.toDouble());
    }
    return parsed;
}

QString calibrationRevision(QStringView method, const QDateTime& time) {
    // Converting to UTC first makes the text independent of the local zone: 10:00 at UTC+2 is
    // written as 08:00:00.000Z.
    return method.toString() + QLatin1Char('/') + time.toUTC().toString(Qt::ISODateWithMs);
}

QString firmwareElectricalRevision(std::uint32_t tableSequence) {
    return kFirmwareElectricalMethod.toString() + QLatin1Char('/') + QString::number(tableSequence);
}

bool isMultipointRevision(const QJsonObject& document) {
    // The slash belongs to the prefix, so a longer method name that merely starts with
    // "multipoint" doesn't match. A missing revision reads as empty text and gives false.
    return document.value(QStringLiteral("revision")).toString().startsWith(QStringLiteral("multipoint/"));
}

} // namespace tovrin::desktop
