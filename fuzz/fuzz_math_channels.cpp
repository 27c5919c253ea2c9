// Builds calculated and filter channels from arbitrary definitions and runs
// arbitrary block sequences through them: repeated and jumping indices, gaps,
// invalid flags, changed rates, missing companions, empty blocks and indices
// near the top of the range. Refusals are fine; a crash, a hang or a derived
// block whose indices go backwards is not.
#include "core/math_channels.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace tovrin;

namespace {

// Turns one byte string into up to four channel definitions and then up to 64 batches of sample
// blocks, and checks the blocks that MathChannels derives from them. One Bytes cursor feeds all
// the helpers, so a byte's meaning depends on the reads before it, and reordering reads changes
// what a saved input does. Past the end next() yields zeros, so a definition or block begun on the
// last byte is still completed. The definitions go to the constructor once; the blocks go to
// process(), with positions holding the next index per input and ends the index where each derived
// channel stopped.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    std::string text(std::size_t most) {
        const std::size_t n = std::min<std::size_t>(next() % (most + 1), size_ - std::min(at_, size_));
        std::string s(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return s;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const char* const kInputs[] = {"dev1/a", "dev1/b", "dev1/v", "dev2/c"};
// The ids math/p and math/q can also be given to definitions, so a calculated channel may refer to
// another or to itself. Callers of pick() pass the list lengths as literals, so an entry added
// here is reached only once the 12 grows too.
const char* const kExpressions[] = {"x", "x+y", "[dev1/a]*[dev1/b]", "avg(x, 5)", "x/y", "integral(x)",
                                    "[math/p]-x", "diff([math/q])", "2*pi", "sqrt(x)", "lowpass(x, 10)", "B"};

// The second channel is named B, the name that definition() also gives to its extra input; the
// third is a voltage input, and the fourth has its own device and clock.
std::vector<ChannelDescriptor> inputs() {
    std::vector<ChannelDescriptor> channels;
    for (int k = 0; k < 4; ++k) {
        ChannelDescriptor c;
        c.id = kInputs[k];
        c.name = k == 1 ? "B" : "AI" + std::to_string(k);
        c.deviceName = k == 3 ? "Dev 2" : "Dev 1";
        c.clockId = k == 3 ? "dev2" : "dev1";
        c.rate = SampleRate{4800, 1};
        c.bridgeLimitMvPerV = 1.0;
        c.scale.valid = true;
        c.scale.factor = 0.001;
        c.scale.voltageInput = k == 2;
        channels.push_back(c);
    }
    return channels;
}

std::string pick(Bytes& in, const char* const* options, std::size_t count) {
    const std::uint8_t choice = in.next();
    // Values 240 to 255 leave the list; lower ones wrap over it, so 9 with seven options gives
    // option 2. Exhausted input reads as 0 and gives the first option.
    if (choice >= 240) {
        return in.text(24); // raw text from the input
    }
    return options[choice % count];
}

MathChannelDefinition definition(Bytes& in) {
    static const char* const ids[] = {"math/p", "math/q", "math/r", "math/s", "math/", "Math/x", "dev1/a"};
    MathChannelDefinition d;
    const std::uint8_t shape = in.next();
    d.id = pick(in, ids, 7);
    d.name = "n" + std::to_string(shape % 5);
    d.inputX = pick(in, kInputs, 4);
    d.inputY = (shape & 0x08) ? pick(in, kInputs, 4) : "";
    d.expression = pick(in, kExpressions, 12);
    d.enabled = (shape & 0x10) == 0;
    if (shape & 0x20) {
        // Braces evaluate left to right, so the first byte read gives 0 to 5 and the second 0 to
        // 2550 in steps of 10.
        d.lowPass = LowPassSettings{static_cast<std::uint32_t>(in.next() % 6), static_cast<double>(in.next()) * 10.0};
    }
    if (shape & 0x40) {
        d.inputs.push_back(MathChannelInput{"B", pick(in, kInputs, 4)});
    }
    return d;
}

SampleBlockPtr block(Bytes& in, std::map<std::string, std::uint64_t>& positions) {
    const std::uint8_t shape = in.next();
    const std::string id = kInputs[shape % 4];
    std::uint64_t& position = positions[id];
    switch ((shape >> 2) % 8) {
    // Steps back by at most 39 and only from above 40, so the subtraction cannot wrap: 41 becomes
    // 2 at the lowest.
    case 0: position = position > 40 ? position - in.next() % 40 : 0; break;  // repeat
    case 1: position += in.next(); break;                                       // jump
    case 2: position = std::numeric_limits<std::uint64_t>::max() - in.next(); break;
    default: break;                                                             // continue
    }
    auto b = std::make_shared<SampleBlock>();
    b->channelId = id;
    b->firstIndex = position;
    const std::uint64_t count = in.next() % 65;
    const std::uint8_t extras = in.next();
    b->flags = extras & 0x1f;
    // 9600/2 equals the 4800/1 of the descriptors without being reduced; 2400 is a real change of
    // rate.
    b->rate = (extras & 0x20) ? SampleRate{2400, 1} : SampleRate{9600, 2};
    if (extras & 0x40) {
        b->timeAnchor = static_cast<double>(in.next()) - 20.0;
    }
    if ((extras & 0x80) && b->timeAnchor) {
        b->samplePeriod = 1.0 / 4800.0;
    }
    RawSamples codes(count);
    for (auto& code : codes) {
        // Codes run from -12800000 to 12700000, which fits 32 bits.
        code = static_cast<std::int32_t>(in.next() - 128) * 100000;
    }
    b->values = std::move(codes);
    if (shape & 0x80) {
        auto companion = std::make_shared<SampleBlock>();
        companion->channelId = id + "/voltage";
        // The bit that shortens the companion by one value is also the lowest flag bit, so a short
        // companion comes only with that flag set.
        companion->values = RealSamples(count - (count > 0 && (extras & 0x01) ? 1 : 0), 1500.0);
        b->companion = companion;
    }
    // Near the top of the range the position stays put instead of wrapping: 10 below the maximum,
    // a block of 64 leaves it there, and a continuing block starts at the same index.
    if (count <= std::numeric_limits<std::uint64_t>::max() - position) {
        position += count;
    }
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    std::vector<MathChannelDefinition> definitions;
    for (int count = in.next() % 5; count > 0; --count) {
        definitions.push_back(definition(in));
    }
    std::optional<MathChannels> math;
    try {
        math.emplace(inputs(), definitions);
    } catch (const std::invalid_argument&) {
        return 0;
    }
    std::map<std::string, std::uint64_t> positions;
    std::map<std::string, std::uint64_t> ends; // per derived channel since the last reset
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        std::vector<SampleBlockPtr> batch;
        for (int n = in.next() % 5; n > 0; --n) {
            batch.push_back(block(in, positions));
        }
        try {
            for (const SampleBlockPtr& out : math->process(batch.data(), batch.size(), math->descriptors)) {
                if (!out || out->sampleCount() == 0) {
                    __builtin_trap();
                }
                auto [end, fresh] = ends.try_emplace(out->channelId, 0);
                // Gaps pass, overlaps do not: 64 samples from index 100 set the end to 164, so a
                // next block at 160 traps and one at 164 or 200 is accepted.
                if (!fresh && out->firstIndex < end->second) {
                    __builtin_trap(); // a recording would refuse this block
                }
                end->second = out->firstIndex + out->sampleCount();
            }
        } catch (const std::exception&) {
            // The engine ends the acquisition; the next start resets.
            math->reset();
            // After a reset derived indices may start lower, so old ends would trap wrongly. The
            // input positions are kept.
            ends.clear();
        }
        (void)math->notice(math->descriptors.back());
    }
    return 0;
}
