// Connecting an instrument source to an instrument that answers anything:
// every command gets the next reply from the input, delivered in chunks of
// the input's size. Connecting either succeeds or fails with an exception;
// it never crashes or hangs (waits pass on a hand-driven clock).
//
// Input: byte 0, bit 0: the USB identity is shared with another port;
// bit 1: the port has a USB serial number. Byte 1: chunk size (0: whole
// replies). Then one reply per command: u16 length, little-endian, and
// that many bytes.
#include "sources/vmt620/source.h"
#include "tests/support/fake_instrument.h"

#include <cstdlib>
#include <exception>

using namespace tovrin::vmt620;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const bool duplicate = (data[0] & 1U) != 0;
    const bool usbSerial = (data[0] & 2U) != 0;
    const std::size_t chunk = data[1];
    std::vector<testsupport::Bytes> replies;
    for (std::size_t at = 2; at + 2 <= size;) {
        const std::size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        const std::size_t end = std::min(size, at + length);
        replies.emplace_back(data + at, data + end);
        at = end;
    }

    const auto clock = testsupport::makeManualClock();
    const auto instrument = testsupport::makeFakeInstrument(clock);
    instrument->answerInOrder(std::move(replies));
    instrument->setChunkSizes({chunk});
    try {
        Source source(instrument->transport(), SerialEndpoint{"/dev/ttyACM0", usbSerial ? "VMT620-0001-" : ""},
                      duplicate, clock);
        const auto channels = source.channels();
        if (channels.empty() || channels.size() > 2 || channels.front().simulated) {
            std::abort();
        }
    } catch (const std::exception&) {
        // Every refusal of a connection is an exception with its text.
    }
    if (instrument.use_count() != 1) {
        std::abort(); // a failed source left its transport behind
    }
    return 0;
}
