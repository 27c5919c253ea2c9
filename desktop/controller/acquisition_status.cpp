/*
 * Walks the channel list and looks each measured input up in the snapshot by id, so the list, not
 * the snapshot, decides which inputs appear.
 */
#include "desktop/controller/acquisition_status.h"

#include "core/sample_rate.h"

#include <QJsonArray>

namespace tovrin::desktop {

QJsonObject acquisitionStatusJson(const AcquisitionSnapshot& snapshot, const std::vector<ChannelDescriptor>& channels) {
    QJsonArray inputs;
    for (const ChannelDescriptor& channel : channels) {
        if (channel.calculated) {
            continue;
        }
        QJsonObject input{
            {QStringLiteral("id"), QString::fromStdString(channel.id)},
            {QStringLiteral("configuredSps"), sampleRateHz(channel.rate)},
            {QStringLiteral("gain"), static_cast<int>(channel.gain)},
            {QStringLiteral("sixWire"), channel.sixWire},
        };
        // The first status with a matching id wins. An input that finds none keeps its entry and
        // only lacks the count.
        for (const ChannelLiveStatus& status : snapshot.channels) {
            if (status.id == channel.id) {
                // As a JSON double, 9007199254740993 would turn into 9007199254740992.
                input.insert(QStringLiteral("publishedSamples"), QString::number(status.samples));
                break;
            }
        }
        inputs.append(input);
    }
    return QJsonObject{
        {QStringLiteral("elapsedSeconds"), snapshot.elapsedSeconds},
        {QStringLiteral("inputs"), inputs},
    };
}

} // namespace tovrin::desktop
