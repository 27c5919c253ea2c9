#pragma once

// The rows of a CSV export of recorded channels: every sample with its
// index, record time, wall-clock time, raw and engineering value, unit and
// quality bits, written block by block in file order.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tovrin::desktop {

inline constexpr const char* kCsvHeader = "channel_id,sample_index,record_time_s,timestamp,raw_value,value,unit,quality\n";

struct CsvExportChannel {
    const ChannelDescriptor* descriptor = nullptr;
    std::string quotedId;
    std::string quotedUnit; // the sensor unit, or "count" for an invalid scale
    std::optional<std::uint64_t> firstIndex;
};

struct CsvExportContext {
    std::map<std::string, CsvExportChannel> channels;
    double timeOrigin = 0.0;
    QDateTime startTime; // local time; invalid: empty timestamps
    std::string buffer;  // rows not yet written out
};

CsvExportChannel csvExportChannel(const ChannelDescriptor& channel);

// Appends the rows of one block to the context's buffer; blocks of other
// channels give none.
void writeCsvRows(CsvExportContext& context, const SampleBlock& block);

} // namespace tovrin::desktop
