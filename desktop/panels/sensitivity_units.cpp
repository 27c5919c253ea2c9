/*
 * Turns an input kind and a sensor unit into the list of units a sensitivity can be shown in, and
 * keeps the chosen one as a plain factor in the settings. A shown value is the stored value
 * divided by that factor. The factor ties the functions together: it is the data of a choice, the
 * number the settings hold, and what scales the editor's limits and decimals.
 */
#include "desktop/panels/sensitivity_units.h"

#include "core/units.h"
#include "desktop/controller/settings_keys.h"
#include "engine/settings_carry_over.h"

#include <QByteArray>
#include <QSettings>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <span>

namespace tovrin::desktop {

namespace {

constexpr QStringView kSensitivityUnitsGroup = u"sensitivityUnits";
constexpr double kSmallestFactor = 0.001;
constexpr double kLargestFactor = 1000000.0;
constexpr double kBridgeLimit = 100.0;        // mV/V
constexpr double kPerUnitLimit = 1000000.0;   // per sensor unit
// What sensitivityUnitLabel puts before the sensor unit: " mV/".
constexpr qsizetype kMillivoltPerPrefix = 4;

struct UnitStep {
    const char* unit;
    double factor;
};

// The first entry of each table is the stored unit, factor 1. The factors lie between
// kSmallestFactor and kLargestFactor; one outside would be stored but read back as 1.
constexpr UnitStep kMillivoltSteps[] = {{"mV", 1.0}, {"µV", 0.001}, {"V", 1000.0}};
constexpr UnitStep kMilliampereSteps[] = {{"mA", 1.0}, {"µA", 0.001}, {"A", 1000.0}};
constexpr UnitStep kPicocoulombSteps[] = {{"pC", 1.0}, {"nC", 1000.0}, {"µC", 1000000.0}};
constexpr UnitStep kPercentSteps[] = {{"%", 1.0}};

QString sensitivityDenominator(InputKind kind, std::uint32_t unitCode) {
    switch (kind) {
    case InputKind::bridge:
        return QStringLiteral("V");
    case InputKind::engineering:
        return nameplateUnitSymbol(kind, unitCode);
    case InputKind::iepe:
    case InputKind::voltage:
        break;
    }
    // Compound symbols keep their parentheses: " mV/(m/s²)" gives "(m/s²)".
    return QString::fromStdString(sensitivityUnitLabel(unitCode)).mid(kMillivoltPerPrefix);
}

// The type counts for engineering inputs alone. An empty one equals no measurement type, so such
// an input gets the percent table.
std::span<const UnitStep> stepsFor(InputKind kind, std::optional<MeasurementType> type) {
    if (kind != InputKind::engineering) {
        return kMillivoltSteps;
    }
    if (type == MeasurementType::current) {
        return kMilliampereSteps;
    }
    if (type == MeasurementType::charge) {
        return kPicocoulombSteps;
    }
    return kPercentSteps;
}

} // namespace

// The type is hashed along with the id, so a channel keeps a separate factor for each input mode,
// and a slash in the id cannot open a further settings group.
QString sensitivityUnitSettingsKey(const ChannelDescriptor& channel) {
    QByteArray bytes = QByteArray::fromStdString(channel.id);
    bytes += '/';
    bytes += QByteArray::number(static_cast<int>(effectiveMeasurementType(channel)));
    return kSensitivityUnitsGroup.toString() + QLatin1Char('/') + sha256Hex(bytes);
}

double storedSensitivityUnitScale(const ChannelDescriptor& channel) {
    const double factor = applicationSettings().value(sensitivityUnitSettingsKey(channel), 1.0).toDouble();
    // Text that is no number converts to 0 and falls below the smallest factor; NaN would pass
    // both comparisons, hence the separate test.
    if (!std::isfinite(factor) || factor < kSmallestFactor || factor > kLargestFactor) {
        return 1.0;
    }
    return factor;
}

void storeSensitivityUnitScale(const ChannelDescriptor& channel, double factor) {
    applicationSettings().setValue(sensitivityUnitSettingsKey(channel), factor);
}

SensitivityEditorRange sensitivityEditorRange(InputKind kind, double factor) {
    SensitivityEditorRange range;
    // The factor must be above 0 for the logarithm. For a bridge, factor 1000 (V/V) gives 9
    // decimals and a limit of 100 / 1000 = 0.1; factor 0.001 (µV/V) stays at 6 decimals with a
    // limit of 100000.
    range.decimals = 6 + std::max(0, static_cast<int>(std::lround(std::log10(factor))));
    const double limit = (kind == InputKind::bridge ? kBridgeLimit : kPerUnitLimit) / factor;
    range.minimum = kind == InputKind::iepe ? 0.0 : -limit;
    range.maximum = limit;
    return range;
}

QString nameplateUnitSymbol(InputKind kind, std::uint32_t unitCode) {
    if (kind == InputKind::bridge) {
        const std::optional<UnitInfo> unit = unitInfo(unitCode);
        return unit ? QString::fromUtf8(unit->symbol.data(), static_cast<qsizetype>(unit->symbol.size())) : QString();
    }
    return QString::fromStdString(unitSymbol(unitCode));
}

void appendUnitChoice(const QString& denominator, QList<ComboOption>& choices, const QString& unit, double factor) {
    const QString text = denominator.isEmpty() ? unit : unit + QLatin1Char('/') + denominator;
    choices.append({text, QVariant(factor)});
}

QList<ComboOption> sensitivityUnitChoices(InputKind kind, std::optional<MeasurementType> type,
                                          std::uint32_t unitCode) {
    const QString denominator = sensitivityDenominator(kind, unitCode);
    QList<ComboOption> choices;
    for (const UnitStep& step : stepsFor(kind, type)) {
        appendUnitChoice(denominator, choices, QString::fromUtf8(step.unit), step.factor);
    }
    return choices;
}

} // namespace tovrin::desktop
