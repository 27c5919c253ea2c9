/*
 * Turns sample blocks into CSV text. writeCsvRows finds a block's channel in the context, derives
 * each sample's times, scaled value and quality bits, and appends the rows to the context's
 * buffer, which it never empties itself. The context carries state from block to block: each
 * channel's first index and the cached second of the timestamp text. One context therefore serves
 * one export, used by one thread at a time.
 */
#include "desktop/controller/csv_export_rows.h"

#include "desktop/controller/csv_number_format.h"

#include "core/channel_scale.h"
#include "core/sample_flags.h"
#include "core/sample_rate.h"

#include <charconv>
#include <cmath>

namespace tovrin::desktop {

namespace {

void appendUnsigned(std::string& out, std::uint64_t x) {
    // The largest 64-bit value has 20 digits, so to_chars always has room here.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, x).ptr);
}

} // namespace

CsvTimestampText::CsvTimestampText(QDateTime startTime)
    : valid_(startTime.isValid()), startMs_(valid_ ? startTime.toMSecsSinceEpoch() : 0) {}

void CsvTimestampText::append(std::string& out, qint64 milliseconds) {
    const qint64 instant = startMs_ + milliseconds;
    // Floor division, so instants before 1970 keep a non-negative millisecond part.
    qint64 second = instant / 1000;
    qint64 millisecond = instant % 1000;
    // C++ division truncates toward zero: an instant of -1 gives second 0 and millisecond -1,
    // which becomes second -1 and millisecond 999.
    if (millisecond < 0) {
        --second;
        millisecond += 1000;
    }
    if (second_ != second) {
        second_ = second;
        secondText_ = QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::LocalTime)
                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          .toStdString();
    }
    out += secondText_;
    const char digits[4] = {'.', static_cast<char>('0' + millisecond / 100), static_cast<char>('0' + millisecond / 10 % 10),
                            static_cast<char>('0' + millisecond % 10)};
    out.append(digits, sizeof digits);
}

CsvExportChannel csvExportChannel(const ChannelDescriptor& channel) {
    CsvExportChannel entry;
    // Only the address is kept, so the descriptor must stay in place for as long as the entry is
    // used.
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
    // The first block to arrive fixes the channel's zero for blocks without a time anchor, so
    // blocks must come in file order. If it starts at index 500, sample 600 lies 100 samples in.
    if (!entry.firstIndex) {
        entry.firstIndex = block.firstIndex;
    }
    std::string& out = context.buffer;
    const std::uint64_t count = block.sampleCount();
    for (std::uint64_t i = 0; i < count; ++i) {
        const double raw = block.value(i);
        const double input = block.scaleInput(i, channel.scale);
        // A non-finite input bypasses the scale and reaches the value column as it is; the invalid
        // bit is set for it below.
        const double value = std::isfinite(input) ? applyScale(channel.scale, input) : input;
        const bool overRange = channelOverRange(channel, raw) || block.isOverRange(channel.scale, input);
        const double sampleTime = block.timeAnchor ? sampleTimestamp(block, i)
                                                   : samplesToSeconds(block.rate, block.firstIndex + i - *entry.firstIndex);
        const double difference = sampleTime - context.timeOrigin;
        const double recordTime = difference > 0.0 ? difference : 0.0; // NaN gives 0 too
        // The block's own over-range bit is dropped and decided again for each sample, so one such
        // sample does not mark its neighbours.
        std::uint32_t quality = (block.flags & ~SampleFlags::overRange) | (overRange ? SampleFlags::overRange : 0);
        if (!std::isfinite(value)) {
            quality |= SampleFlags::invalidValue;
        }

        out += entry.quotedId;
        out += ',';
        appendUnsigned(out, block.firstIndex + i);
        out += ',';
        appendCsvNumber(out, recordTime);
        out += ',';
        // Without a start time the field stays empty, but its comma is still written and the
        // columns keep their places.
        if (context.timestamps.valid()) {
            context.timestamps.append(out, static_cast<qint64>(std::llround(recordTime * 1000.0)));
        }
        out += ',';
        appendCsvNumber(out, raw);
        out += ',';
        appendCsvNumber(out, value);
        out += ',';
        out += entry.quotedUnit;
        out += ',';
        appendUnsigned(out, quality);
        out += '\n';
    }
}

} // namespace tovrin::desktop
