/*
 * Resolves a channel's quantity label, unit symbol and unit code through one constant table, and
 * converts the quantity setting to and from JSON. Labels come from the configured quantity when it
 * is custom or in the table, and otherwise from the unit. Unit questions go through
 * defaultQuantityUnit first: its empty answer means that the sensor's unit stays, and both
 * unit-code functions branch on that before they choose a code. The functions keep no state of
 * their own, so they need no order of calls.
 */
#include "core/physical_quantities.h"

#include "core/translation.h"
#include "core/units.h"

#include <QJsonValue>
#include <QStringView>

#include <array>

namespace tovrin::desktop {
namespace {

// Row order matters, because a lookup by unit takes the first row that lists the symbol. The bars
// at both ends of a unit list are part of the format that listContains searches. The array size
// has to equal the number of rows: with too few rows, the remaining entries would have an empty
// key and a null label.
constexpr std::array<QuantityCategory, 27> kCategories{{
    {"voltage", "电压", "|V|mV|µV|uV|nV|kV|Vrms|", "V"},
    {"current", "电流", "|A|mA|µA|uA|nA|Arms|", "A"},
    {"temperature", "温度", "|K|C|°C|°F|", "°C"},
    {"strain", "应变", "|strain|microstrain|µε|με|", "strain"},
    {"pressure", "压强", "|Pa|kPa|MPa|bar|psi|", "Pa"},
    {"force", "力", "|N|kN|mN|gf|kgf|tf|ozf|lb|lbf|", "N"},
    {"displacement", "位移/距离", "|m|mm|cm|km|µm|um|in|ft|", "mm"},
    {"velocity", "速度", "|m/s|mm/s|km/h|mph|fps|ft/s|", "m/s"},
    {"acceleration", "加速度", "|m/s²|m/s2|m/s^2|g(acc)|", "m/s²"},
    {"sound-pressure", "声压", "", "Pa"},
    {"applied-pressure", "压力", "", "Pa"},
    {"resistance", "电阻", "|Ω|kΩ|MΩ|ohm|", "Ω"},
    {"torque", "扭矩", "|Nm|N·m|oz-in|", "Nm"},
    {"mass", "质量", "|g|kg|mg|t|", "kg"},
    {"angle", "角度", "|rad|deg|°|", "rad"},
    {"frequency", "频率", "|Hz|kHz|MHz|", "Hz"},
    {"angular-acceleration", "角加速度", "|rad/s²|rad/s2|deg/s²|", "rad/s²"},
    {"angular-velocity", "角速度", "|rad/s|deg/s|rpm|", "rad/s"},
    {"mass-flow", "质量流量", "|kg/s|g/s|kg/h|", "kg/s"},
    {"volume-flow", "体积流量", "|m3/s|m3/h|m³/s|m³/h|gpm|cfm|L/min|", "m3/s"},
    {"humidity", "湿度", "|RH|%RH|", "RH"},
    {"power", "功率", "|W|kW|mW|", "W"},
    {"energy", "能量", "|J|kJ|Wh|kWh|", "J"},
    {"charge", "电荷", "|pC|nC|µC|uC|mC|", "pC"},
    {"percentage", "百分比", "|%|", "%"},
    {"logic-level", "逻辑电平", "", "1"},
    {"count", "计数", "|count|", "count"},
}};

// The sound- and applied-pressure categories store no units of their own but
// accept the pressure units when deciding whether a sensor's unit fits.
constexpr std::string_view kPressureUnits = "|Pa|kPa|MPa|bar|psi|";

// Compared with QString::size(), which counts UTF-16 units, so a character outside the basic plane
// uses up two of the 64.
constexpr int kMaxCustomLabelLength = 64;

// Wraps the symbol in bars so that only whole entries match: "m" is searched as "|m|" and is not
// found inside "|mm|cm|". A symbol that itself contains a bar, such as "mm|cm", would match across
// two entries, so callers rule that out beforehand.
bool listContains(std::string_view list, std::string_view symbol) {
    if (list.empty()) {
        return false;
    }
    std::string needle;
    needle.reserve(symbol.size() + 2);
    needle += '|';
    needle += symbol;
    needle += '|';
    return list.find(needle) != std::string_view::npos;
}

// The pointer leads into the constant table, so it stays valid for the whole run. Null also covers
// "custom", which has no row.
const QuantityCategory* findCategory(std::string_view key) {
    for (const auto& category : kCategories) {
        if (category.key == key) {
            return &category;
        }
    }
    return nullptr;
}

// Searches the stored lists, not unitsForMatching, so "Pa" gives "pressure" and never one of the
// two categories that borrow its units.
const QuantityCategory* categoryForUnit(std::string_view symbol) {
    if (symbol.empty() || symbol.find('|') != std::string_view::npos) {
        return nullptr;
    }
    for (const auto& category : kCategories) {
        if (listContains(category.units, symbol)) {
            return &category;
        }
    }
    return nullptr;
}

// A logic level also has an empty list but borrows nothing, so no sensor unit ever fits it.
std::string_view unitsForMatching(const QuantityCategory& category) {
    if (category.units.empty() &&
        (category.key == "sound-pressure" || category.key == "applied-pressure")) {
        return kPressureUnits;
    }
    return category.units;
}

// The unit the channel's sensor currently reports, as a symbol.
std::string sensorUnitSymbol(const ChannelDescriptor& channel) {
    // A bridge channel answers from its bridge settings alone, even if a voltage nameplate is
    // present. Invalid settings or an unknown code give an empty symbol, which defaultQuantityUnit
    // treats as a unit that does not fit.
    if (channel.input == InputKind::bridge) {
        const auto& settings = channel.sensor.bridgeSettings;
        if (settings && settings->valid) {
            if (const auto info = unitInfo(settings->unitCode)) {
                return std::string(info->symbol);
            }
        }
        return {};
    }
    if (const auto& nameplate = channel.sensor.voltageNameplate) {
        return unitSymbol(nameplate->unitCode);
    }
    return {};
}

std::uint8_t inputKindDefaultCode(const ChannelDescriptor& channel) {
    switch (channel.input) {
    case InputKind::bridge: return defaultUnitCode(SensorClass::bridge);
    case InputKind::iepe: return defaultUnitCode(SensorClass::iepe);
    case InputKind::voltage:
        return defaultUnitCode(channel.directVoltage ? SensorClass::directVoltage
                                                     : SensorClass::displacementVoltage);
    case InputKind::engineering: break;
    }
    return kNoUnitCode;
}

// A row matches by either of two spellings, the one unitSymbol gives for its code or the one in
// the row itself. The first matching row wins.
std::optional<std::uint8_t> findUnitCode(std::span<const UnitInfo> rows, const std::string& symbol) {
    for (const auto& row : rows) {
        if (symbol == unitSymbol(static_cast<std::uint32_t>(row.code)) || symbol == row.symbol) {
            return static_cast<std::uint8_t>(row.code);
        }
    }
    return std::nullopt;
}

// Works on whole code points, because the two halves of a surrogate pair cannot be judged
// separately. Control characters such as a tab or line feed fail the test; an empty text passes,
// so the caller checks for that itself.
bool allPrintable(const QString& text) {
    for (const char32_t codePoint : text.toUcs4()) {
        if (!QChar::isPrint(codePoint)) {
            return false;
        }
    }
    return true;
}

QString labelOf(const QuantityCategory& category) {
    return tr(category.label);
}

} // namespace

std::span<const QuantityCategory> quantityCategories() {
    return kCategories;
}

std::string quantityCategoryForUnit(std::string_view unitSymbol) {
    const auto* category = categoryForUnit(unitSymbol);
    return category ? std::string(category->key) : std::string();
}

bool isQuantityCategory(std::string_view key) {
    return findCategory(key) != nullptr;
}

QString quantityLabelFromUnit(const ChannelDescriptor& channel) {
    // Tested before the unit, since a TTL input is a logic level whatever unit its sensor carries,
    // and no unit in the table leads to that category.
    if (!channel.calculated && channel.measurementType &&
        channel.measurementType->current == MeasurementType::ttl) {
        return tr("逻辑电平");
    }
    // An unscaled channel shows raw codes, which count.
    const std::string unit = channel.scale.valid ? channel.sensor.unit : std::string("count");
    const auto* category = categoryForUnit(unit);
    return category ? labelOf(*category) : QString();
}

// Returns a symbol only; no measured value is converted here. For example, a bridge sensor
// reporting "kN" keeps its unit under "force", but under "mass", whose list is g, kg, mg and t,
// the answer is "kg".
std::string defaultQuantityUnit(const ChannelDescriptor& channel) {
    const auto& quantity = channel.physicalQuantity;
    if (!quantity || !quantity->useDefaultUnit) {
        return {};
    }
    // Decided before the general rule, so acceleration on an IEPE input always gets an explicit
    // unit: m/s² if the nameplate says so, otherwise the gravity unit, also when there is no
    // nameplate.
    if (channel.input == InputKind::iepe && quantity->category == "acceleration") {
        const auto& nameplate = channel.sensor.voltageNameplate;
        if (nameplate && nameplate->unitCode == kUnitMetrePerSecondSquared) {
            return "m/s²";
        }
        return unitSymbol(kUnitGravityAcceleration);
    }
    const auto* category = findCategory(quantity->category);
    if (!category) {
        return {};
    }
    const std::string current = sensorUnitSymbol(channel);
    // A sensor without a known unit skips this return and receives the category's default.
    if (!current.empty() && current.find('|') == std::string::npos &&
        listContains(unitsForMatching(*category), current)) {
        return {};
    }
    return std::string(category->defaultUnit);
}

std::uint8_t channelUnitCode(const ChannelDescriptor& channel) {
    const std::string replacement = defaultQuantityUnit(channel);
    // Without a replacement, a voltage input takes its code from the input class and the text in
    // sensor.unit is not consulted.
    if (replacement.empty() && channel.input == InputKind::voltage) {
        return defaultUnitCode(channel.directVoltage ? SensorClass::directVoltage
                                                     : SensorClass::displacementVoltage);
    }
    std::string text = replacement.empty() ? channel.sensor.unit : replacement;
    // The instrument stores degrees Celsius as its own code 1 ("C").
    if (!channel.simulated && channel.input == InputKind::bridge && text == "°C") {
        text = "C";
    }
    if (const auto code = findUnitCode(deviceUnitTable(), text)) {
        return *code;
    }
    // A real bridge channel is limited to the device table; simulated channels and other inputs
    // may also use host codes, but only after the device table had no match.
    if (channel.simulated || channel.input != InputKind::bridge) {
        if (const auto code = findUnitCode(hostUnitTable(), text)) {
            return *code;
        }
    }
    // The input kind's default would name a different unit from the replacement being shown, so a
    // replacement without a code reports none.
    if (!replacement.empty()) {
        return kNoUnitCode;
    }
    return inputKindDefaultCode(channel);
}

std::uint8_t channelUnitCodeOrDefault(const ChannelDescriptor& channel) {
    // The sensor's unit text plays no part here: without a replacement, or when its code has no
    // unit information, the nameplate decides, then the input kind.
    if (!defaultQuantityUnit(channel).empty()) {
        const std::uint8_t code = channelUnitCode(channel);
        if (unitInfo(code)) {
            return code;
        }
    }
    if (const auto& nameplate = channel.sensor.voltageNameplate) {
        return nameplate->unitCode;
    }
    return inputKindDefaultCode(channel);
}

QString quantityLabel(const ChannelDescriptor& channel) {
    if (const auto& quantity = channel.physicalQuantity) {
        if (quantity->category == kCustomQuantity) {
            return QString::fromStdString(quantity->label);
        }
        // A key that is not in the table falls through to the label derived from the unit.
        if (const auto* category = findCategory(quantity->category)) {
            return labelOf(*category);
        }
    }
    return quantityLabelFromUnit(channel);
}

QJsonObject physicalQuantityToJson(const PhysicalQuantity& quantity) {
    QJsonObject object;
    object.insert("category", QString::fromStdString(quantity.category));
    if (quantity.category == kCustomQuantity) {
        object.insert("label", QString::fromStdString(quantity.label));
    }
    // Written only when false, because physicalQuantityFromJson reads a missing flag as true.
    if (!quantity.useDefaultUnit) {
        object.insert("useDefaultUnit", false);
    }
    return object;
}

std::optional<PhysicalQuantity> physicalQuantityFromJson(const QJsonObject& object) {
    const std::string category = object.value("category").toString().toStdString();
    if (category == kCustomQuantity) {
        // Trimmed before the checks, so surrounding blanks do not count towards the length and a
        // label of blanks alone is refused.
        const QString label = object.value("label").toString().trimmed();
        if (label.isEmpty() || label.size() > kMaxCustomLabelLength || !allPrintable(label)) {
            return std::nullopt;
        }
        // The flag is fixed to true for a custom quantity. It has no effect on
        // defaultQuantityUnit, which finds no table row for "custom" and leaves the sensor's unit.
        return PhysicalQuantity{category, label.toStdString(), true};
    }
    if (isQuantityCategory(category)) {
        return PhysicalQuantity{category, {}, object.value("useDefaultUnit").toBool(true)};
    }
    return std::nullopt;
}

} // namespace tovrin::desktop
