// Writing the instrument's serial number: the chunks, and the write over a
// bare transport that needs no source.
#include "sources/vmt620/command_frame.h"
#include "sources/vmt620/command_table.h"
#include "sources/vmt620/firmware_features.h"
#include "sources/vmt620/frame_splitter.h"
#include "sources/vmt620/serial_number_chunks.h"
#include "sources/vmt620/source.h"
#include "sources/vmt620/wire_bytes.h"

#include <chrono>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kChunkBytes = 8;
// Three full chunks.
constexpr std::size_t kMaxSerialLength = 24;
// Set in the length word of every chunk but the last.
constexpr std::uint32_t kMoreChunks = 0x80000000U;
constexpr auto kReplyTimeout = std::chrono::milliseconds(2000);

// Packs up to four bytes starting at at, the first one lowest, and stops at end: "VMT6" gives
// 0x36544D56. When at is already at or past end the loop does not run and the word is 0, which is
// how a chunk of four bytes or fewer gets its second word.
std::uint32_t littleEndianWord(const std::string& text, std::size_t at, std::size_t end) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4 && at + i < end; ++i) {
        word |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[at + i])) << (8 * i);
    }
    return word;
}

// Only firmware whose serial-number command has been checked is written to.
bool serialWriteVerified(std::uint32_t version) {
    // Both ranges include their ends.
    return (version >= versionCode(0, 17, 9) && version <= versionCode(0, 17, 19)) ||
           (version >= versionCode(1, 0, 0) && version <= versionCode(1, 0, 99));
}

// Command transactions of its own over a transport no source shares.
class SerialNumberSession {
public:
    // The transport is borrowed and must outlive the session. A null clock is replaced by the
    // system's steady clock.
    SerialNumberSession(Transport& transport, SteadyClockPtr clock)
        : transport_(transport), clock_(clock ? std::move(clock) : systemSteadyClock()) {}

    // Sends one command and reads until it is answered, refused or out of time. A command whose
    // reply type is the ACK ends at the ACK; one with a typed reply ends at the first frame of
    // that type, whether or not its ACK came before.
    ResponseFrame transact(const CommandSpec& command, std::uint32_t argument1 = 0, std::uint32_t argument2 = 0,
                           std::uint32_t argument3 = 0) {
        // Incremented before use, so the first command carries 1. A late ACK of an earlier command
        // does not match and is dropped.
        const std::uint16_t sequence = ++sequence_;
        const CommandFrame frame = buildCommandFrame(command.opcode, sequence, argument1, argument2, argument3);
        transport_.write(frame.data(), frame.size());
        const SteadyClock::TimePoint deadline = clock_->now() + kReplyTimeout;
        // The deadline is checked between reads, so the wait can overrun by the length of one
        // read.
        while (clock_->now() < deadline) {
            const std::vector<std::uint8_t> chunk = transport_.read();
            // Frames of this chunk after the one returned are not kept.
            for (ResponseFrame& reply : splitResponseFrames(buffer_, chunk.data(), chunk.size())) {
                const bool answer = reply[0] == typeByte(ResponseType::ack) || reply[0] == typeByte(ResponseType::nak);
                if (answer && reply[1] == command.opcode && readU16(reply, 4) == sequence) {
                    // An ACK whose byte 2 is not 0 counts as a refusal, just as a NAK does.
                    if (reply[0] == typeByte(ResponseType::nak) || reply[2] != 0) {
                        throw std::runtime_error("设备拒绝序列号操作，请重新连接检查实际值");
                    }
                    if (command.reply == typeByte(ResponseType::ack)) {
                        return std::move(reply);
                    }
                    // This ACK only precedes the typed reply, which may follow in the same chunk
                    // or a later one.
                    continue;
                }
                // Typed replies are matched by type alone; the sequence is compared only for ACK
                // and NAK.
                if (!answer && reply[0] == command.reply) {
                    return std::move(reply);
                }
            }
        }
        throw std::runtime_error("序列号操作应答超时，请重新连接检查实际值");
    }

private:
    Transport& transport_;
    SteadyClockPtr clock_;
    std::uint16_t sequence_ = 0;
    std::vector<std::uint8_t> buffer_;
};

} // namespace

std::vector<std::array<std::uint32_t, 3>> serialNumberChunks(const std::string& serialNumber) {
    // Bytes of a multi-byte UTF-8 character fail whether char is signed (negative) or unsigned
    // (above 126).
    const bool printable = std::all_of(serialNumber.begin(), serialNumber.end(),
                                       [](char c) { return c >= 32 && c <= 126; });
    if (serialNumber.empty() || serialNumber.size() > kMaxSerialLength || !printable) {
        throw std::invalid_argument("序列号须为1至24个可打印ASCII字符");
    }
    std::vector<std::array<std::uint32_t, 3>> chunks;
    // "VMT6200001" has 10 characters and gives two chunks: {0x80000008, 0x36544D56, 0x30303032},
    // then {2, 0x3130, 0}.
    for (std::size_t at = 0; at < serialNumber.size(); at += kChunkBytes) {
        const std::size_t end = std::min(serialNumber.size(), at + kChunkBytes);
        const auto length = static_cast<std::uint32_t>(end - at);
        chunks.push_back({length | (end < serialNumber.size() ? kMoreChunks : 0U),
                          littleEndianWord(serialNumber, at, end), littleEndianWord(serialNumber, at + 4, end)});
    }
    return chunks;
}

DeviceIdentity writeDeviceSerialNumber(Transport& transport, const std::string& serialNumber, SteadyClockPtr clock) {
    // Checked before any traffic, so an invalid number leaves the instrument untouched.
    const auto chunks = serialNumberChunks(serialNumber);
    SerialNumberSession session(transport, std::move(clock));
    const DeviceIdentity before = parseIdentityFrame(session.transact(command::readIdentity));
    if (before.model != "VMT620" || before.vendor != "TOVRIN" || !serialWriteVerified(firmwareVersionCode(before))) {
        throw std::runtime_error("序列号写入仅支持已核实的TOVRIN VMT620固件0.17.9至0.17.19及1.0.x");
    }
    const AcquisitionConfig configuration = parseAcquisitionConfig(session.transact(command::readConfiguration));
    if (configuration.acquiring || configuration.excitationOn) {
        throw std::runtime_error("请先停止采集并关闭激励再写入序列号");
    }
    // Chunks go out in the order of the text. A refusal or timeout throws at once: later chunks
    // are not sent and earlier ones are not undone.
    for (const auto& [first, second, third] : chunks) {
        session.transact(command::serialNumberChunk, first, second, third);
    }
    DeviceIdentity after = parseIdentityFrame(session.transact(command::readIdentity));
    // Acknowledged chunks are not taken as proof: the number must read back exactly, from the same
    // model and vendor as before the write.
    if (after.serialNumber != serialNumber || after.model != before.model || after.vendor != before.vendor) {
        throw std::runtime_error("序列号读回不一致，请重新连接检查实际值");
    }
    return after;
}

void Source::writeSerialNumber(const std::string& serialNumber) {
    const auto chunks = serialNumberChunks(serialNumber);
    refuseWhileStreaming("请先停止采集再写入序列号");
    readConfigurationOnly();
    if (configuration_.acquiring || configuration_.excitationOn) {
        throw std::logic_error("请先停止采集并关闭激励再写入序列号");
    }
    for (const auto& [first, second, third] : chunks) {
        transact(command::serialNumberChunk, first, second, third);
    }
    // Replaced before the comparison, so after a mismatch the source holds what the instrument
    // reported, not what was asked for.
    identity_ = parseIdentityFrame(transact(command::readIdentity));
    if (identity_.serialNumber != serialNumber) {
        throw std::runtime_error("序列号写入后读回不一致，请重新连接检查设备实际值");
    }
    // The device ids keep the old number until the instrument is connected again.
    bridgeChannel_.deviceName = "VMT620 · " + endpoint_.devicePath + " · SN " + serialNumber;
    applyElectricalTables();
}

} // namespace tovrin::vmt620
