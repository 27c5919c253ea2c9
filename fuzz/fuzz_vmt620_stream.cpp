// Serial bytes from the instrument, cut into chunks the way reads may deliver
// them, through the splitter and every response parser.
//
// Input: byte 0 gives the number n (1 to 16) of chunk-size bytes that follow;
// the sizes (each byte + 1, used in turn) cut the rest of the input.
#include "sources/vmt620/calibration_frames.h"
#include "sources/vmt620/device_status_frames.h"
#include "sources/vmt620/electrical_table.h"
#include "sources/vmt620/frame_splitter.h"
#include "sources/vmt620/sample_frame.h"
#include "sources/vmt620/teds.h"
#include "sources/vmt620/teds_page.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>

using namespace tovrin::vmt620;

namespace {

constexpr std::size_t kLongestFrame = 140;

struct StreamState {
    FrameSequenceTracker tracker;
    std::optional<ElectricalTableBank> bank0;
};

void parse(const ResponseFrame& frame, StreamState& state) {
    if (frame.empty() || frame.size() > kLongestFrame) {
        std::abort(); // the splitter only cuts frames of known length
    }
    const std::uint16_t sequence = frame.size() >= 4 ? static_cast<std::uint16_t>(frame[2] | (frame[3] << 8)) : 0;
    try {
        switch (frame[0]) {
        case 0x82:
        case 0x8D: {
            const SampleFrame sample = parseSampleFrame(frame);
            if (sample.count > 32 || (sample.electrical && sample.count > 15)) {
                std::abort();
            }
            checkFrameSequence(state.tracker, sample.sequence);
            break;
        }
        case 0x83: parseAcquisitionConfig(frame); break;
        case 0x84: parseTedsResponse(frame); break;
        case 0x86: parseIdentityFrame(frame); break;
        case 0x87:
        case 0x8B: parseCalibrationFrame(frame); break;
        case 0x89: parseSensorDescriptor(frame); break;
        case 0x8E: {
            ElectricalTableBank table = parseElectricalTable(frame);
            if (table.bank == 0) {
                state.bank0 = std::move(table);
            } else if (state.bank0) {
                validateElectricalBanks(*state.bank0, table);
            }
            break;
        }
        case 0x90: parseMeasurementTypes(frame, sequence, 0); break;
        case 0x91: parseTedsPage(frame, sequence, frame[4]); break;
        default: break;
        }
    } catch (const std::invalid_argument&) {
    } catch (const std::runtime_error&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t sizeCount = std::min<std::size_t>(data[0] % 16 + 1, size - 1);
    const std::uint8_t* sizes = data + 1;
    const std::uint8_t* stream = data + 1 + sizeCount;
    const std::size_t streamSize = size - 1 - sizeCount;

    std::vector<std::uint8_t> buffer;
    StreamState state;
    std::size_t at = 0;
    for (std::size_t turn = 0; at < streamSize; ++turn) {
        const std::size_t wanted = sizeCount == 0 ? streamSize : std::size_t{sizes[turn % sizeCount]} + 1;
        const std::size_t chunk = std::min(wanted, streamSize - at);
        try {
            for (const ResponseFrame& frame : splitResponseFrames(buffer, stream + at, chunk)) {
                parse(frame, state);
            }
        } catch (const std::runtime_error&) {
            if (!buffer.empty()) {
                std::abort(); // a lost alignment must drop everything held
            }
        }
        if (buffer.size() >= kLongestFrame) {
            std::abort(); // only one incomplete frame may stay behind
        }
        at += chunk;
    }
    return 0;
}
