/*
 * Parses the metadata text as JSON and searches its channels, stopping at the first match.
 */
#include "engine/device_electrical_metadata.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace tovrin {

bool metadataHasDeviceElectrical(const std::string& metadataJson) {
    // The byte array borrows the string's memory for the parse instead of copying it.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(metadataJson.data(), static_cast<qsizetype>(metadataJson.size())));
    if (!document.isObject()) {
        return false;
    }
    // A missing or mistyped value converts to an empty array or object, so the answer is then
    // false.
    const QJsonArray channels = document.object().value(QStringLiteral("channels")).toArray();
    for (const QJsonValue& channel : channels) {
        if (channel.toObject().value(QStringLiteral("deviceElectrical")).isObject()) {
            return true;
        }
    }
    return false;
}

} // namespace tovrin
