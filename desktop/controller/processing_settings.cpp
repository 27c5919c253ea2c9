/*
 * Converts filter and calculated-channel definitions to JSON and back, and keeps them in the
 * settings under a hash of the physical channel ids. Writing runs from the definitions through the
 * JSON array to compact text; reading first fetches the raw text and leaves its parsing, which can
 * throw, as a separate step. Two keys are in play, one over sorted ids and an older one over ids
 * in channel order: reads fall back to the older, writes retire it.
 */
#include "desktop/controller/processing_settings.h"

#include "core/translation.h"
#include "desktop/controller/settings_keys.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace tovrin::desktop {
namespace {

QString toQString(const std::string& text) {
    return QString::fromStdString(text);
}

std::string textOf(const QJsonObject& object, QStringView key) {
    return object.value(key).toString().toStdString();
}

QJsonObject definitionJson(const MathChannelDefinition& definition) {
    QJsonObject object{
        {QStringLiteral("id"), toQString(definition.id)},
        {QStringLiteral("name"), toQString(definition.name)},
        {QStringLiteral("inputX"), toQString(definition.inputX)},
        {QStringLiteral("inputY"), toQString(definition.inputY)},
        {QStringLiteral("expression"), toQString(definition.expression)},
        {QStringLiteral("unit"), toQString(definition.unit)},
        {QStringLiteral("enabled"), definition.enabled},
    };
    // The presence of this object is what marks an entry as a filter when it is read back, and
    // what protects it in removeDeletedCalculatedChannels.
    if (definition.lowPass) {
        object.insert(QStringLiteral("lowPass"),
                      QJsonObject{{QStringLiteral("divisor"), static_cast<qint64>(definition.lowPass->divisor)},
                                  {QStringLiteral("cutoffHz"), definition.lowPass->cutoffHz}});
    }
    if (!definition.inputs.empty()) {
        QJsonArray inputs;
        for (const MathChannelInput& input : definition.inputs) {
            inputs.append(QJsonObject{{QStringLiteral("symbol"), toQString(input.symbol)},
                                      {QStringLiteral("channelId"), toQString(input.channelId)}});
        }
        object.insert(QStringLiteral("inputs"), inputs);
    }
    return object;
}

LowPassSettings lowPassOf(const QJsonObject& object) {
    // A divisor that is no whole number of the 32-bit range reads as 0, which
    // the filter refuses like any other invalid divisor.
    const qint64 divisor = object.value(QStringLiteral("divisor")).toInteger(0);
    LowPassSettings settings;
    // The range is checked before the cast, which would otherwise wrap: 4294967297 would become 1,
    // a plausible divisor that nobody stored.
    settings.divisor = divisor >= 0 && divisor <= std::numeric_limits<std::uint32_t>::max()
                           ? static_cast<std::uint32_t>(divisor)
                           : 0;
    settings.cutoffHz = object.value(QStringLiteral("cutoffHz")).toDouble(-1.0);
    return settings;
}

MathChannelDefinition definitionOf(const QJsonObject& object) {
    MathChannelDefinition definition;
    definition.id = textOf(object, u"id");
    definition.name = textOf(object, u"name");
    definition.inputX = textOf(object, u"inputX");
    definition.inputY = textOf(object, u"inputY");
    definition.expression = textOf(object, u"expression");
    definition.unit = textOf(object, u"unit");
    definition.enabled = object.value(QStringLiteral("enabled")).toBool(false);
    // Presence alone decides: a "lowPass" that is null or a number reads as an empty object and
    // gives a filter with divisor 0 and cut-off -1, not a calculated channel.
    if (object.contains(QStringLiteral("lowPass"))) {
        definition.lowPass = lowPassOf(object.value(QStringLiteral("lowPass")).toObject());
    }
    const QJsonValue inputs = object.value(QStringLiteral("inputs"));
    if (inputs.isArray()) {
        for (const QJsonValue& element : inputs.toArray()) {
            const QJsonObject input = element.toObject();
            MathChannelInput binding{textOf(input, u"symbol"), textOf(input, u"channelId")};
            if (element.isObject() && !binding.symbol.empty() && !binding.channelId.empty()) {
                definition.inputs.push_back(std::move(binding));
            }
        }
    }
    return definition;
}

// The line feed after each id keeps the boundaries in the hash. Without it the ids "ab", "c" and
// "a", "bc" would share one key. An empty list still gives a valid key, the hash of no bytes.
QString keyOfIds(const std::vector<std::string>& ids) {
    QByteArray joined;
    for (const std::string& id : ids) {
        joined.append(id.data(), static_cast<qsizetype>(id.size()));
        joined.append('\n');
    }
    return kMathChannelsGroup.toString() + QLatin1Char('/') + sha256Hex(joined);
}

// Calculated channels are left out so that adding or deleting one does not change the key its own
// definition is stored under.
std::vector<std::string> physicalIds(std::span<const ChannelDescriptor> channels) {
    std::vector<std::string> ids;
    for (const ChannelDescriptor& channel : channels) {
        if (!channel.calculated) {
            ids.push_back(channel.id);
        }
    }
    return ids;
}

} // namespace

QJsonArray mathDefinitionsJson(std::span<const MathChannelDefinition> definitions) {
    QJsonArray array;
    for (const MathChannelDefinition& definition : definitions) {
        array.append(definitionJson(definition));
    }
    return array;
}

QByteArray storedProcessingValue(std::span<const MathChannelDefinition> definitions) {
    return QJsonDocument(mathDefinitionsJson(definitions)).toJson(QJsonDocument::Compact);
}

// All or nothing: one entry that is not an object refuses the whole value. Empty bytes, which
// readStoredProcessing returns when nothing is stored, are no JSON array and throw too, so a
// caller must tell them apart first; "[]" gives an empty list.
std::vector<MathChannelDefinition> parseStoredProcessing(const QByteArray& value) {
    const QJsonDocument document = QJsonDocument::fromJson(value);
    if (!document.isArray()) {
        throw std::invalid_argument(trStdString("运算配置格式无效"));
    }
    const QJsonArray array = document.array();
    // Exactly 32 entries pass, 33 are refused before any is converted.
    if (static_cast<std::size_t>(array.size()) > kMaxStoredProcessingEntries) {
        throw std::invalid_argument(trStdString("滤波与运算配置超过32条"));
    }
    std::vector<MathChannelDefinition> definitions;
    for (const QJsonValue& element : array) {
        if (!element.isObject()) {
            throw std::invalid_argument(trStdString("运算配置格式无效"));
        }
        definitions.push_back(definitionOf(element.toObject()));
    }
    return definitions;
}

QString mathChannelsSettingsKey(std::span<const ChannelDescriptor> engineChannels) {
    std::vector<std::string> ids = physicalIds(engineChannels);
    // Makes the key independent of connection order: channels "b", "a" and "a", "b" both hash "a",
    // line feed, "b", line feed.
    std::sort(ids.begin(), ids.end());
    return keyOfIds(ids);
}

QString legacyMathChannelsSettingsKey(std::span<const ChannelDescriptor> engineChannels) {
    return keyOfIds(physicalIds(engineChannels));
}

QByteArray readStoredProcessing(const QSettings& settings, std::span<const ChannelDescriptor> engineChannels) {
    // A stored empty list is the two bytes "[]" and so not empty here. A channel set whose
    // definitions were all deleted therefore does not fall back to an old value.
    const QByteArray stored = settings.value(mathChannelsSettingsKey(engineChannels)).toByteArray();
    if (!stored.isEmpty()) {
        return stored;
    }
    return settings.value(legacyMathChannelsSettingsKey(engineChannels)).toByteArray();
}

void storeProcessing(QSettings& settings, std::span<const ChannelDescriptor> engineChannels,
                     std::span<const MathChannelDefinition> definitions) {
    const QString key = mathChannelsSettingsKey(engineChannels);
    settings.setValue(key, storedProcessingValue(definitions));
    const QString legacyKey = legacyMathChannelsSettingsKey(engineChannels);
    // When the channels already come in sorted order both keys are the same, and removing the
    // legacy one would delete the value just stored.
    if (legacyKey != key) {
        settings.remove(legacyKey);
    }
}

void removeDeletedCalculatedChannels(QSettings& settings, const QString& currentKey,
                                     const std::set<std::string>& removedIds) {
    if (removedIds.empty()) {
        return;
    }
    const QString prefix = kMathChannelsGroup.toString() + QLatin1Char('/');
    settings.beginGroup(kMathChannelsGroup.toString());
    const QStringList keys = settings.childKeys();
    // The group has to be closed before the loop, which uses full keys; inside the group the
    // prefix would be applied twice. The list of keys is a copy, so writing values in the loop
    // does not disturb it.
    settings.endGroup();
    for (const QString& childKey : keys) {
        const QString key = prefix + childKey;
        if (key == currentKey) {
            continue;
        }
        // Works on the JSON itself instead of parseStoredProcessing, so an overlong list does not
        // throw and fields unknown to definitionOf survive the rewrite.
        const QJsonDocument document = QJsonDocument::fromJson(settings.value(key).toByteArray());
        if (!document.isArray()) {
            continue;
        }
        QJsonArray kept;
        bool dropped = false;
        for (const QJsonValue& element : document.array()) {
            const QJsonObject entry = element.toObject();
            const bool filter = entry.value(QStringLiteral("lowPass")).isObject();
            if (!filter && removedIds.contains(textOf(entry, u"id"))) {
                dropped = true;
                continue;
            }
            kept.append(element);
        }
        // Dropping the last entry writes "[]" and keeps the key.
        if (dropped) {
            settings.setValue(key, QJsonDocument(kept).toJson(QJsonDocument::Compact));
        }
    }
}

} // namespace tovrin::desktop
