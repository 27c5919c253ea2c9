/*
 * Packs one host command into a fixed 16-byte frame: opcode, zero byte, sequence at offset 2, then
 * the arguments at 4, 8 and 12, leaving no byte unused.
 */
#include "sources/vmt620/command_frame.h"

#include "sources/vmt620/wire_bytes.h"

namespace tovrin::vmt620 {

CommandFrame buildCommandFrame(std::uint8_t opcode, std::uint16_t sequence, std::uint32_t argument1,
                               std::uint32_t argument2, std::uint32_t argument3) {
    CommandFrame frame{};
    frame[0] = opcode;
    frame[1] = 0;
    writeU16(frame.data() + 2, sequence);
    writeU32(frame.data() + 4, argument1);
    writeU32(frame.data() + 8, argument2);
    writeU32(frame.data() + 12, argument3);
    return frame;
}

} // namespace tovrin::vmt620
