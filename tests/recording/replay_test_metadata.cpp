/*
 * Turns channel descriptors into recording metadata text and back. metadataFor builds one JSON
 * object per channel through channelJson, and parseMetadata checks the document, then rebuilds the
 * descriptors through channelFrom in the order of the array. The two channel functions mirror each
 * other key by key, so a field added to one must be added to the other or it is lost on the way
 * through. Optional fields are left out when unset, and reading tests for the key rather than its
 * value. Refused input throws std::runtime_error, with no partial result.
 */
#include "replay_test_metadata.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>
#include <stdexcept>

namespace replaytest {
namespace {

using tovrin::ChannelDescriptor;

QJsonArray pointsJson(const std::vector<std::pair<double, double>>& points) {
    QJsonArray out;
    for (const auto& [x, y] : points) {
        out.append(QJsonArray{x, y});
    }
    return out;
}

// A value that is missing or not an array gives an empty list, because toArray then returns an
// empty array.
std::vector<std::pair<double, double>> pointsFrom(const QJsonValue& value) {
    std::vector<std::pair<double, double>> out;
    for (const QJsonValue& point : value.toArray()) {
        const QJsonArray pair = point.toArray();
        // A point that isn't an array also ends here, since it converts to an array of size 0.
        if (pair.size() != 2) {
            throw std::runtime_error("Invalid scale points");
        }
        out.emplace_back(pair[0].toDouble(), pair[1].toDouble());
    }
    return out;
}

QJsonObject channelJson(const ChannelDescriptor& c) {
    QJsonObject scale{{"revision", QString::fromStdString(c.scale.revision)},
                      {"factor", c.scale.factor},
                      {"offset", c.scale.offset},
                      {"valid", c.scale.valid},
                      {"voltageInput", c.scale.voltageInput},
                      {"points", pointsJson(c.scale.points)}};
    // Written only when set, so that a range of 0 and no range stay different after parsing.
    if (c.scale.outputRange) {
        scale["outputRange"] = *c.scale.outputRange;
    }
    QJsonObject channel{{"id", QString::fromStdString(c.id)},
                        {"input", static_cast<int>(c.input)},
                        {"rate", QJsonArray{qint64(c.rate.numerator), qint64(c.rate.denominator)}},
                        {"gain", c.gain},
                        {"calculated", c.calculated},
                        {"deviceCalculated", c.deviceCalculated},
                        {"deviceElectricalByChop", c.deviceElectricalByChop},
                        {"scale", scale}};
    if (c.bridgeLimitMvPerV) {
        channel["bridgeLimitMvPerV"] = *c.bridgeLimitMvPerV;
    }
    if (c.voltageLimit) {
        channel["voltageLimit"] = *c.voltageLimit;
    }
    if (c.deviceElectrical) {
        const auto& t = *c.deviceElectrical;
        channel["deviceElectrical"] = QJsonObject{{"rateMsps", qint64(t.rateMsps)},
                                                  {"gain", t.gain},
                                                  {"chop", t.chop},
                                                  {"points", pointsJson(t.points)}};
    }
    return channel;
}

ChannelDescriptor channelFrom(const QJsonObject& o) {
    ChannelDescriptor c;
    c.id = o["id"].toString().toStdString();
    // Catches a missing or non-string id too, as both convert to an empty string.
    if (c.id.empty()) {
        throw std::runtime_error("Invalid channel identity");
    }
    // The enum travels as its number, with no check that the number names an InputKind.
    // Renumbering the enum would change what existing text means.
    c.input = static_cast<tovrin::InputKind>(o["input"].toInt());
    const QJsonArray rate = o["rate"].toArray();
    // toInteger keeps whole numbers exact beyond 2^53, where a double would round. A missing rate
    // reads as 0/0, because an index past the end yields an undefined value.
    c.rate = {static_cast<std::uint64_t>(rate[0].toInteger()), static_cast<std::uint64_t>(rate[1].toInteger())};
    c.gain = static_cast<std::uint16_t>(o["gain"].toInt());
    c.calculated = o["calculated"].toBool();
    c.deviceCalculated = o["deviceCalculated"].toBool();
    c.deviceElectricalByChop = o["deviceElectricalByChop"].toBool();
    const QJsonObject scale = o["scale"].toObject();
    c.scale.revision = scale["revision"].toString().toStdString();
    c.scale.factor = scale["factor"].toDouble();
    c.scale.offset = scale["offset"].toDouble();
    c.scale.valid = scale["valid"].toBool();
    c.scale.voltageInput = scale["voltageInput"].toBool();
    c.scale.points = pointsFrom(scale["points"]);
    if (scale.contains("outputRange")) {
        c.scale.outputRange = scale["outputRange"].toDouble();
    }
    if (o.contains("bridgeLimitMvPerV")) {
        c.bridgeLimitMvPerV = o["bridgeLimitMvPerV"].toDouble();
    }
    if (o.contains("voltageLimit")) {
        c.voltageLimit = o["voltageLimit"].toDouble();
    }
    // The table is taken as a whole: when the key is there, a field missing inside it falls back
    // to 0, false or no points.
    if (o.contains("deviceElectrical")) {
        const QJsonObject t = o["deviceElectrical"].toObject();
        tovrin::DeviceElectricalTable table;
        table.rateMsps = static_cast<std::uint32_t>(t["rateMsps"].toInteger());
        table.gain = static_cast<std::uint16_t>(t["gain"].toInt());
        table.chop = t["chop"].toBool();
        table.points = pointsFrom(t["points"]);
        c.deviceElectrical = table;
    }
    return c;
}

} // namespace

std::string metadataFor(const std::vector<ChannelDescriptor>& channels) {
    QJsonArray array;
    for (const ChannelDescriptor& c : channels) {
        array.append(channelJson(c));
    }
    // Writes the newest schema version that parseMetadata accepts.
    const QJsonObject root{{"schemaVersion", 5}, {"channels", array}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact).toStdString();
}

std::vector<ChannelDescriptor> parseMetadata(const std::string& text) {
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text));
    if (!document.isObject()) {
        throw std::runtime_error("Invalid recording metadata JSON");
    }
    const QJsonObject root = document.object();
    const int version = root["schemaVersion"].toInt();
    // A missing or non-numeric version reads as 0 and is refused by the lower bound.
    if (version < 1 || version > 5) {
        throw std::runtime_error("Unsupported recording metadata version");
    }
    std::vector<ChannelDescriptor> out;
    std::set<std::string> ids;
    for (const QJsonValue& value : root["channels"].toArray()) {
        ChannelDescriptor c = channelFrom(value.toObject());
        // insert reports false for an id already seen, so the second of two equal ids throws even
        // when the rest of the channel differs.
        if (!ids.insert(c.id).second) {
            throw std::runtime_error("Duplicate channel identity");
        }
        out.push_back(std::move(c));
    }
    // 256 channels pass and 257 don't. Text such as {"schemaVersion":1} gets past the version
    // check but fails here, since a missing channel list counts as empty.
    if (out.empty() || out.size() > 256) {
        throw std::runtime_error("Invalid channel count");
    }
    return out;
}

} // namespace replaytest
