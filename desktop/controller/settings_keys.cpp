/*
 * Opens the settings store and builds the per-channel keys; since an id enters a key only as hex
 * digits, a slash in it cannot create a nested group.
 */
#include "desktop/controller/settings_keys.h"

#include <QCryptographicHash>

namespace tovrin::desktop {

QSettings applicationSettings() {
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement"));
}

QString sha256Hex(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString channelSettingsKey(QStringView group, std::string_view channelId) {
    return group.toString() + QLatin1Char('/') +
           sha256Hex(QByteArrayView(channelId.data(), static_cast<qsizetype>(channelId.size())));
}

} // namespace tovrin::desktop
