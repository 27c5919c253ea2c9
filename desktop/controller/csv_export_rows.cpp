#include "desktop/controller/csv_export_rows.h"

#include "desktop/controller/csv_number_format.h"

#include "core/channel_scale.h"
#include "core/sample_flags.h"
#include "core/sample_rate.h"

#include <cmath>

namespace tovrin::desktop {

CsvExportChannel csvExportChannel(const ChannelDescriptor& channel) {
    CsvExportChannel entry;
    entry.descriptor = &channel;
    entry.quotedId = quoteCsvField(QString::fromStdString(channel.id)).toStdString();
    const QString unit = channel.scale.valid ? QString::fromStdString(channel.sensor.unit) : QStringLiteral("count");
    entry.quotedUnit = quoteCsvField(unit).toStdString();
    return entry;
}

void writeCsvRows(CsvExportContext& context, const SampleBlock& block) {
    const auto found = context.channels.find(block.channelId);
    if (found == context.channels.end()) {
        return;
    }
    CsvExportChannel& entry = found->second;
    const ChannelDescriptor& channel = *entry.descriptor;
    if (!entry.firstIndex) {
        entry.firstIndex = block.firstIndex;
    }
    std::string& out = context.buffer;
    const std::uint64_t count = block.sampleCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const double raw = block.value(i);
        const double input = block.scaleInput(i, channel.scale);
        const double value = std::isfinite(input) ? applyScale(channel.scale, input) : input;
        const bool overRange = channelOverRange(channel, raw) || block.isOverRange(channel.scale, input);
        const double sampleTime = block.timeAnchor ? sampleTimestamp(block, i)
                                                   : samplesToSeconds(block.rate, block.firstIndex + i - *entry.firstIndex);
        const double difference = sampleTime - context.timeOrigin;
        const double recordTime = difference > 0.0 ? difference : 0.0; // NaN gives 0 too
        std::uint32_t quality = (block.flags & ~SampleFlags::overRange) | (overRange ? SampleFlags::overRange : 0);
        if (!std::isfinite(value)) {
            quality |= SampleFlags::invalidValue;
        }

        out += entry.quotedId;
        out += ',';
        out += std::to_string(block.firstIndex + i);
        out += ',';
        appendCsvNumber(out, recordTime);
        out += ',';
        if (context.startTime.isValid()) {
            const auto milliseconds = static_cast<qint64>(std::llround(recordTime * 1000.0));
            out += context.startTime.addMSecs(milliseconds)
                       .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                       .toStdString();
        }
        out += ',';
        appendCsvNumber(out, raw);
        out += ',';
        appendCsvNumber(out, value);
        out += ',';
        out += entry.quotedUnit;
        out += ',';
        out += std::to_string(quality);
        out += '\n';
    }
}

} // namespace tovrin::desktop
