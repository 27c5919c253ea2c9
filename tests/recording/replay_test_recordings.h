#pragma once

// Recordings for the replay tests: blocks and channels of the kinds replay
// must index (raw bridge codes with linear, falling or point-table scales,
// voltage companions recorded or derived from the device table, calculated
// f64 channels), written by the project's own writer, and the file edits that
// steer how a recording opens (no usable tail index, unreadable pages).

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "recording/replay_archive.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace replaytest {

tovrin::SampleBlockPtr rawBlock(const std::string& id, std::uint64_t first, std::vector<std::int32_t> codes,
                                std::uint32_t flags = 0, tovrin::SampleRate rate = {100, 1});
tovrin::SampleBlockPtr realBlock(const std::string& id, std::uint64_t first, std::vector<double> values,
                                 std::uint32_t flags = 0, tovrin::SampleRate rate = {100, 1});
tovrin::SampleBlockPtr withCompanion(const tovrin::SampleBlockPtr& block, tovrin::SampleBlockPtr companion);

tovrin::ChannelScale linearScale(double factor, double offset);
tovrin::ChannelScale pointScale(std::vector<tovrin::ScalePoint> points, bool voltageInput = false);

// A bridge channel at 100 S/s, gain 32.
tovrin::ChannelDescriptor bridgeChannel(const std::string& id, tovrin::ChannelScale scale);
// Its "/voltage" channel: computed by the device from a rising table made at
// the channel's rate, with a plain linear scale.
tovrin::ChannelDescriptor voltageChannelOf(const tovrin::ChannelDescriptor& bridge, bool byChop = false);
tovrin::ChannelDescriptor calculatedChannel(const std::string& id);

// The voltage block the device would report with a raw block.
tovrin::SampleBlockPtr deviceVoltage(const tovrin::SampleBlockPtr& raw, const tovrin::ChannelDescriptor& bridge,
                                     const tovrin::ChannelDescriptor& voltage);

// Written by RecordingWriter; throws when the writer fails.
void writeRecording(const QString& path, const std::vector<tovrin::ChannelDescriptor>& channels,
                    const std::vector<tovrin::SampleBlockPtr>& blocks);

// A copy whose footer names no tail index, so that opening it scans the same pages.
QString copyWithoutTailIndex(const QString& path, const QString& copy);
// The same file with every page frame's checksum broken: a block read fails,
// the tail index, metadata and footer stay readable.
void breakPageChecksums(const QString& path);

tovrin::desktop::RecordingMetadataParser parser();

// The first difference between two indexes of one recording, empty when the
// first was built as the second: same entries, points and flags; mean and m2
// (to rounding) wherever the first claims exact statistics.
QString indexDifference(const tovrin::desktop::ReplayArchive& built, const tovrin::desktop::ReplayArchive& scanned);

} // namespace replaytest
