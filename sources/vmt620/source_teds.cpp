// Reading the sensor's TEDS through the instrument, with the raw memory
// pages of newer firmware.
#include "sources/vmt620/source.h"

#include "sources/vmt620/teds_names.h"
#include "sources/vmt620/teds_page.h"

#include <string>

namespace tovrin::vmt620 {

namespace {

constexpr std::uint8_t kStatusNoSensor = 1;
constexpr std::size_t kPageBytes = 64;
// Shorter images hold no template id.
constexpr std::size_t kMinTemplateImage = 10;

} // namespace

TedsReadResult Source::readTeds() {
    refuseWhileStreaming("请先停止采集再读取 TEDS");
    TedsReadResult result = parseTedsResponse(transact(command::readTeds));
    if (features_.tedsMemoryPages && result.status != kStatusNoSensor) {
        readTedsPages(result);
    }
    if (result.received) {
        configuration_.tedsPresent = result.status == 0;
        if (result.status == 0 && result.serialNumber != 0) {
            tedsSerialText_ = std::to_string(result.serialNumber);
            return result;
        }
    } else {
        configuration_.tedsPresent = false;
    }
    tedsSerialText_.reset();
    return result;
}

// The answer to command 5 carries at most 64 image bytes; the memory pages
// carry the whole image.
void Source::readTedsPages(TedsReadResult& result) {
    // Each page answer echoes the sequence of the command that asked for it.
    const ResponseFrame firstFrame = transact(command::readTedsPage, 0);
    const TedsPage first = parseTedsPage(firstFrame, commandSequence_, 0);
    std::vector<std::uint8_t> image = first.data;
    if (first.totalLength > kPageBytes) {
        const ResponseFrame secondFrame = transact(command::readTedsPage, 1);
        const TedsPage second = parseTedsPage(secondFrame, commandSequence_, 1);
        image.insert(image.end(), second.data.begin(), second.data.end());
    }
    if (image.size() >= result.image.size()) {
        result.image = std::move(image);
    }
    if (result.status == 0 && result.templateId == 0 && result.image.size() >= kMinTemplateImage) {
        if (const std::uint8_t id = tedsTemplateId(result.image.data(), result.image.size()); id != 0) {
            result.templateId = id;
            result.templateText = tedsTemplateName(id);
        }
    }
    if (result.status == 0 && result.templateId == kBridgeTemplate) {
        result.record = decodeTeds(result.image.data(), result.image.size());
    }
}

} // namespace tovrin::vmt620
