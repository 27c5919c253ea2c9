// A recording's metadata comes from a file: any text must be refused with the
// reader's or a scale builder's error, or read into channels that the writer
// writes and the reader reads back unchanged.
#include "fuzz/fuzz_require.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "desktop/controller/recording_metadata_writer.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

using fuzzcheck::require;

QString written(const std::vector<ChannelDescriptor>& channels) {
    RecordingMetadataInputs inputs;
    inputs.softwareVersion = QStringLiteral("fuzz");
    inputs.createdAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc());
    inputs.channels = channels;
    return composeRecordingMetadata(inputs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ChannelDescriptor> channels;
    try {
        channels = parseRecordingMetadata(text);
    } catch (const std::runtime_error&) {
        return 0;
    } catch (const std::invalid_argument&) {
        return 0;
    }
    require(!channels.empty() && channels.size() <= 256);
    std::set<std::string> ids;
    for (const ChannelDescriptor& channel : channels) {
        require(ids.insert(channel.id).second);
    }
    // Whatever was accepted is written completely: written again and read
    // back, it gives the same document.
    const QString document = written(channels);
    require(written(parseRecordingMetadata(document.toStdString())) == document);
    return 0;
}
