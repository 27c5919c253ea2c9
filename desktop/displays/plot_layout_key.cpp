/*
 * Hashes a channel list into a settings key, so the same ids in the same order lead back to the
 * same saved layout.
 */
#include "desktop/displays/plot_layout_key.h"

#include <QCryptographicHash>

namespace tovrin::desktop {

QString plotLayoutSettingsKey(const std::vector<ChannelDescriptor>& channels) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const ChannelDescriptor& channel : channels) {
        if (channel.calculated) {
            continue;
        }
        hash.addData(QByteArrayView(channel.id.data(), qsizetype(channel.id.size())));
        // Keeps neighbouring ids apart; otherwise "ab", "c" and "a", "bc" would hash alike.
        hash.addData(QByteArrayView("\n", 1));
    }
    return QStringLiteral("plotLayouts/") + QString::fromLatin1(hash.result().toHex());
}

} // namespace tovrin::desktop
