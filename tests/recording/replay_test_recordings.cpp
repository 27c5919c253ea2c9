/*
 * Makes the channels, blocks and files that replay tests open, and compares the indexes that
 * result. A test builds descriptors and blocks, passes both to writeRecording, and may then edit
 * the file: copyWithoutTailIndex clears the footer's pointer to the tail index, and
 * breakPageChecksums spoils the pages. parser gives the archive the reading half of the metadata
 * format that writeRecording stores. indexDifference walks two archives channel by channel and
 * entry by entry and returns the first mismatch as text. Failures while preparing a file throw, so
 * a test doesn't go on with a bad recording.
 */
#include "replay_test_recordings.h"

#include "recording_file_build.h"
#include "recording_file_walk.h"
#include "replay_test_metadata.h"

#include "core/voltage_companion.h"
#include "recording/recording_format.h"
#include "recording/recording_writer.h"

#include <QFile>

#include <cmath>
#include <stdexcept>

namespace replaytest {

using namespace tovrin;
using tovrin::desktop::ReplayArchive;
using tovrin::desktop::ReplayBlockEntry;
using tovrin::desktop::ReplayChannelIndex;

SampleBlockPtr rawBlock(const std::string& id, std::uint64_t first, std::vector<std::int32_t> codes,
                        std::uint32_t flags, SampleRate rate) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->rate = rate;
    block->flags = flags;
    // Moving in a vector of 32-bit integers also selects the sample type; realBlock stores doubles
    // in the same variant.
    block->values = std::move(codes);
    return block;
}

SampleBlockPtr realBlock(const std::string& id, std::uint64_t first, std::vector<double> values,
                         std::uint32_t flags, SampleRate rate) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->rate = rate;
    block->flags = flags;
    block->values = std::move(values);
    return block;
}

SampleBlockPtr withCompanion(const SampleBlockPtr& block, SampleBlockPtr companion) {
    // Copies the block, samples included, so the one passed in stays as it was and can be used
    // again without a companion.
    auto copy = std::make_shared<SampleBlock>(*block);
    copy->companion = std::move(companion);
    return copy;
}

ChannelScale linearScale(double factor, double offset) {
    ChannelScale scale;
    scale.revision = "test-linear";
    scale.factor = factor;
    scale.offset = offset;
    scale.valid = true;
    return scale;
}

ChannelScale pointScale(std::vector<ScalePoint> points, bool voltageInput) {
    ChannelScale scale;
    scale.revision = "test-points";
    scale.valid = true;
    scale.points = std::move(points);
    scale.voltageInput = voltageInput;
    return scale;
}

ChannelDescriptor bridgeChannel(const std::string& id, ChannelScale scale) {
    ChannelDescriptor channel;
    channel.id = id;
    channel.input = InputKind::bridge;
    channel.rate = {100, 1};
    channel.gain = 32;
    channel.scale = std::move(scale);
    return channel;
}

ChannelDescriptor voltageChannelOf(const ChannelDescriptor& bridge, bool byChop) {
    ChannelDescriptor channel;
    // The id ties the pair together: it is the bridge id plus the shared suffix.
    channel.id = bridge.id + kVoltageChannelSuffix;
    channel.input = InputKind::voltage;
    channel.rate = bridge.rate;
    channel.gain = bridge.gain;
    channel.calculated = true;
    channel.deviceCalculated = true;
    channel.deviceElectricalByChop = byChop;
    DeviceElectricalTable table;
    // The table's rate is in thousandths of a sample per second: 100/1 becomes 100000.
    table.rateMsps = static_cast<std::uint32_t>(std::lround(sampleRateHz(bridge.rate) * 1000.0));
    table.gain = bridge.gain;
    table.chop = byChop;
    // The three points lie on one line, rising 250010 per 8000000 in both halves, but code 0 maps
    // to 10 and not to 0. A voltage computed without the table's offset therefore shows.
    table.points = {{-8000000.0, -250000.0}, {0.0, 10.0}, {8000000.0, 250020.0}};
    channel.deviceElectrical = table;
    channel.scale = linearScale(1.0, 0.0);
    return channel;
}

ChannelDescriptor calculatedChannel(const std::string& id) {
    ChannelDescriptor channel;
    channel.id = id;
    channel.input = InputKind::engineering;
    channel.rate = {100, 1};
    channel.calculated = true;
    channel.scale = linearScale(1.0, 0.0);
    return channel;
}

SampleBlockPtr deviceVoltage(const SampleBlockPtr& raw, const ChannelDescriptor& bridge,
                             const ChannelDescriptor& voltage) {
    SampleBlockPtr block = deriveVoltageBlock(*raw, bridge, voltage);
    // A null result means that no voltage follows from this pair of channels. Throwing here stops
    // a test from recording the raw block without its companion unnoticed.
    if (!block) {
        throw std::runtime_error("test channels derive no voltage");
    }
    return block;
}

void writeRecording(const QString& path, const std::vector<ChannelDescriptor>& channels,
                    const std::vector<SampleBlockPtr>& blocks) {
    // Clears what an earlier run left at this path. The result is ignored because a file that
    // isn't there is no error.
    QFile::remove(path);
    RecordingWriter writer(std::uint64_t(1) << 30);
    writer.start(path.toStdString(), metadataFor(channels));
    for (const SampleBlockPtr& block : blocks) {
        writer.push(block);
    }
    writer.stop();
    // The status is read after join, when the writer has ended, so the state seen is the final
    // one. Reading it earlier could find the writer still at work.
    writer.join();
    const auto status = writer.status();
    if (status.state != RecordingWriter::State::Finished) {
        throw std::runtime_error("test recording failed: " + status.error);
    }
}

QString copyWithoutTailIndex(const QString& path, const QString& copy) {
    auto frames = build::splitFrames(walk::readFile(path));
    build::Frame& footer = frames.back();
    // The footer must be the last frame and have the full payload size, because the edit below
    // relies on its layout.
    if (footer.type != RecordingFrameType::footer || footer.payload.size() != kFooterPayloadBytes) {
        throw std::runtime_error("test recording has no version-7 footer");
    }
    // Bytes 0 to 15 hold the block count and decoded size and stay; the tail offset from byte 16
    // on becomes 0. No frame changes its length, so the pages keep their file offsets and both
    // indexes can be compared location by location.
    std::fill(footer.payload.begin() + 16, footer.payload.end(), std::uint8_t(0));
    build::writeFile(copy, build::fileBytes('7', frames));
    return copy;
}

// Works on the raw bytes, since build::Frame has no checksum field in which a wrong CRC could be
// carried. The file is overwritten in place, and a second call would flip the bytes back.
void breakPageChecksums(const QString& path) {
    std::vector<std::uint8_t> bytes = walk::readFile(path);
    std::size_t at = kRecordingMagicSize;
    while (at + kFrameOverhead <= bytes.size()) {
        // The top byte is widened to unsigned before the shift, which keeps a value of 128 or more
        // out of the sign bit of an int.
        const std::uint32_t length = bytes[at + 1] | bytes[at + 2] << 8 | bytes[at + 3] << 16 |
                                     std::uint32_t(bytes[at + 4]) << 24;
        if (bytes[at] == RecordingFrameType::pageRaw || bytes[at] == RecordingFrameType::pageCompressed) {
            // Flips the first stored CRC byte and leaves the payload alone. For a page at offset 8
            // with 100 payload bytes that is byte 113, and the next frame starts at 117.
            bytes[at + 5 + length] ^= 0xFF;
        }
        at += kFrameOverhead + length;
    }
    build::writeFile(path, bytes);
}

desktop::RecordingMetadataParser parser() { return &parseMetadata; }

namespace {

// 17 significant digits tell any two different doubles apart, so a mismatch in the last bit is
// visible in the message.
QString pointText(const SeriesPoint& p) {
    return QStringLiteral("(t %1, v %2, gap %3, over %4)")
        .arg(p.time, 0, 'g', 17)
        .arg(p.value, 0, 'g', 17)
        .arg(p.gap)
        .arg(p.overRange);
}

// Exact comparison without tolerance. A NaN time or value counts as different even from itself.
bool samePoint(const SeriesPoint& a, const SeriesPoint& b) {
    return a.time == b.time && a.value == b.value && a.gap == b.gap && a.overRange == b.overRange;
}

// The tolerance is relative for large numbers and absolute below 1: about 0.001 at a million, 1e-9
// at 0.5.
bool close(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// Here a is the entry under test and b the scanned one; the order matters for the statistics at
// the end. Points come first because their text says most about what went wrong.
QString entryDifference(const ReplayBlockEntry& a, const ReplayBlockEntry& b) {
    const auto point = [](const char* name, const SeriesPoint& x, const SeriesPoint& y) {
        return samePoint(x, y) ? QString() : QStringLiteral("%1 %2 vs %3").arg(name, pointText(x), pointText(y));
    };
    for (const QString& why : {point("first", a.first, b.first), point("last", a.last, b.last),
                               point("minimum", a.minimum, b.minimum), point("maximum", a.maximum, b.maximum)}) {
        if (!why.isEmpty()) {
            return why;
        }
    }
    if (a.blockLocation.frameOffset != b.blockLocation.frameOffset ||
        a.blockLocation.recordOffset != b.blockLocation.recordOffset ||
        a.companionLocation.frameOffset != b.companionLocation.frameOffset ||
        a.companionLocation.recordOffset != b.companionLocation.recordOffset) {
        return QStringLiteral("locations differ");
    }
    if (a.count != b.count || a.overRange != b.overRange || a.hasGap != b.hasGap || a.derived != b.derived) {
        return QStringLiteral("count %1/%2 overRange %3/%4 hasGap %5/%6 derived %7/%8")
            .arg(a.count)
            .arg(b.count)
            .arg(a.overRange)
            .arg(b.overRange)
            .arg(a.hasGap)
            .arg(b.hasGap)
            .arg(a.derived)
            .arg(b.derived);
    }
    // One-sided on purpose of the contract: an entry may lack exact statistics that the scan has,
    // and its mean and m2 then go unchecked, but it may not claim them where the scan has none.
    if (a.statisticsValid && !b.statisticsValid) {
        return QStringLiteral("claims exact statistics the scan does not have");
    }
    if (a.statisticsValid && (!close(a.mean, b.mean) || !close(a.m2, b.m2))) {
        return QStringLiteral("mean %1/%2 m2 %3/%4").arg(a.mean).arg(b.mean).arg(a.m2).arg(b.m2);
    }
    return {};
}

} // namespace

QString indexDifference(const ReplayArchive& built, const ReplayArchive& scanned) {
    const auto descriptors = scanned.descriptors();
    // With equal counts, looking up each scanned id in the built archive is enough to find a
    // channel that is on one side only.
    if (built.descriptors().size() != descriptors.size()) {
        return QStringLiteral("channel count differs");
    }
    for (const ChannelDescriptor& descriptor : descriptors) {
        const QString id = QString::fromStdString(descriptor.id);
        const auto a = built.channelIndex(descriptor.id);
        const auto b = scanned.channelIndex(descriptor.id);
        if (!a || !b) {
            return id + QStringLiteral(": channel missing");
        }
        // For the first point only its presence is compared here; the points themselves are
        // compared in the entries.
        if (a->firstSampleIndex != b->firstSampleIndex || a->nextSampleIndex != b->nextSampleIndex ||
            a->gapPending != b->gapPending || a->overRange != b->overRange || a->minimum != b->minimum ||
            a->maximum != b->maximum || a->first.has_value() != b->first.has_value()) {
            return id + QStringLiteral(": channel state differs");
        }
        // Checked before the loop, which uses one index for both lists.
        if (a->entries.size() != b->entries.size()) {
            return id + QStringLiteral(": %1 entries vs %2").arg(a->entries.size()).arg(b->entries.size());
        }
        for (std::size_t k = 0; k < a->entries.size(); ++k) {
            const QString why = entryDifference(a->entries[k], b->entries[k]);
            if (!why.isEmpty()) {
                return id + QStringLiteral(" entry %1: ").arg(k) + why;
            }
        }
    }
    return {};
}

} // namespace replaytest
