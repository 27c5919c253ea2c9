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

// The wall-clock text of a row, "yyyy-MM-dd HH:mm:ss.zzz" in local time. The
// date-and-second part changes once a second, so it is formatted once per
// second of Unix time and only the milliseconds are written per row; local
// offsets are whole seconds, so this equals formatting every row by itself.
class CsvTimestampText {
public:
    explicit CsvTimestampText(QDateTime startTime);
    bool valid() const { return valid_; }
    // Appends the text of the instant `milliseconds` after the start time.
    void append(std::string& out, qint64 milliseconds);

private:
    bool valid_ = false;
    qint64 startMs_ = 0;  // the start time in milliseconds since the Unix epoch
    std::optional<qint64> second_; // the Unix second `secondText_` belongs to
    std::string secondText_;
};

struct CsvExportContext {
    std::map<std::string, CsvExportChannel> channels;
    double timeOrigin = 0.0;
    CsvTimestampText timestamps{QDateTime()}; // built from the local start time; invalid: empty timestamps
    std::string buffer;  // rows not yet written out
};

CsvExportChannel csvExportChannel(const ChannelDescriptor& channel);

// Appends the rows of one block to the context's buffer; blocks of other
// channels give none.
void writeCsvRows(CsvExportContext& context, const SampleBlock& block);

} // namespace tovrin::desktop
