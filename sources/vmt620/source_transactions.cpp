// Command transactions: one command out, its acknowledgement, refusal or
// typed reply back, with sample frames left for the reader.
#include "sources/vmt620/source.h"

#include "sources/vmt620/command_frame.h"
#include "sources/vmt620/wire_bytes.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kMaxQueuedFrames = 4096;
// Frame storage kept for reuse: more than one streamed chunk holds.
constexpr std::size_t kMaxSpareFrames = 512;
// Reads that drain a late reply after a time-out, at most.
constexpr int kStaleDrainReads = 8;

bool isAnswer(const ResponseFrame& frame) {
    return frame[0] == typeByte(ResponseType::ack) || frame[0] == typeByte(ResponseType::nak);
}

std::runtime_error refusal(std::uint8_t opcode, std::uint8_t errorCode) {
    return std::runtime_error("VMT620 拒绝命令 " + std::to_string(opcode) + "，错误码 " + std::to_string(errorCode));
}

} // namespace

ResponseFrame Source::transact(const CommandSpec& command, std::uint32_t argument1, std::uint32_t argument2,
                               std::uint32_t argument3) {
    return transact(command.opcode, command.reply, argument1, argument2, argument3, command.timeoutMs);
}

ResponseFrame Source::transact(std::uint8_t opcode, std::uint8_t replyType, std::uint32_t argument1,
                               std::uint32_t argument2, std::uint32_t argument3, int timeoutMs) {
    discardStaleReplies();
    const std::uint16_t sequence = ++commandSequence_;
    const CommandFrame command = buildCommandFrame(opcode, sequence, argument1, argument2, argument3);
    transport_->write(command.data(), command.size());

    const SteadyClock::TimePoint deadline = clock_->now() + std::chrono::milliseconds(timeoutMs);
    if (clock_->now() < deadline) {
        for (;;) {
            if (std::optional<ResponseFrame> reply = takeReply(opcode, replyType, sequence)) {
                return std::move(*reply);
            }
            if (clock_->now() >= deadline) {
                break;
            }
            pumpReceive();
        }
    }
    replyMayBeStale_ = true;
    throw std::runtime_error("VMT620 应答超时，请检查 USB 连接或设备是否被占用");
}

std::optional<ResponseFrame> Source::takeReply(std::uint8_t opcode, std::uint8_t replyType, std::uint16_t sequence) {
    for (auto it = frameQueue_.begin(); it != frameQueue_.end();) {
        const ResponseFrame& frame = *it;
        if (isAnswer(frame)) {
            if (frame[1] != opcode || readU16(frame, 4) != sequence) {
                it = frameQueue_.erase(it); // another command's answer
                continue;
            }
            const bool refused = frame[0] == typeByte(ResponseType::nak) || frame[2] != 0;
            const std::uint8_t errorCode = frame[2];
            ResponseFrame answer = std::move(*it);
            frameQueue_.erase(it);
            if (refused) {
                throw refusal(opcode, errorCode);
            }
            if (replyType == typeByte(ResponseType::ack)) {
                return answer;
            }
            return std::nullopt; // acknowledged; the typed reply is still to come
        }
        if (frame[0] == replyType) {
            ResponseFrame reply = std::move(*it);
            frameQueue_.erase(it);
            return reply;
        }
        if (streaming_ && isSampleFrameType(frame[0])) {
            ++it; // the reader's
            continue;
        }
        it = frameQueue_.erase(it);
    }
    return std::nullopt;
}

void Source::pumpReceive() {
    receiveChunk();
}

bool Source::receiveChunk() {
    const std::vector<std::uint8_t> chunk = transport_->read();
    const std::size_t queuedBefore = frameQueue_.size();
    bool overflow = false;
    try {
        cutResponseFrames(splitterBuffer_, chunk.data(), chunk.size(),
                          [&](const std::uint8_t* head, std::size_t length) {
                              // Past the limit the rest of the chunk's frames are lost.
                              if (overflow || frameQueue_.size() >= kMaxQueuedFrames) {
                                  overflow = true;
                                  return;
                              }
                              frameQueue_.push_back(reusedFrame(head, length));
                          });
    } catch (...) {
        // A misaligned stream yields none of this chunk's frames.
        while (frameQueue_.size() > queuedBefore) {
            recycleFrame(std::move(frameQueue_.back()));
            frameQueue_.pop_back();
        }
        throw;
    }
    if (overflow) {
        throw std::runtime_error("VMT620 接收队列溢出");
    }
    return !chunk.empty();
}

ResponseFrame Source::reusedFrame(const std::uint8_t* head, std::size_t length) {
    if (spareFrames_.empty()) {
        return ResponseFrame(head, head + length);
    }
    ResponseFrame frame = std::move(spareFrames_.back());
    spareFrames_.pop_back();
    frame.assign(head, head + length);
    return frame;
}

void Source::recycleFrame(ResponseFrame&& frame) {
    if (spareFrames_.size() < kMaxSpareFrames) {
        spareFrames_.push_back(std::move(frame));
    }
}

// Typed replies are known by their type byte alone, so a reply that comes
// after its command timed out would answer the next command of that type
// with old data. Whatever answers are queued belong to earlier commands, and
// after a time-out the late one is fetched off the line first.
void Source::discardStaleReplies() {
    if (replyMayBeStale_) {
        for (int reads = 0; reads < kStaleDrainReads && receiveChunk(); ++reads) {
        }
        replyMayBeStale_ = false;
    }
    std::erase_if(frameQueue_, [](const ResponseFrame& frame) { return !isSampleFrameType(frame[0]); });
}

} // namespace tovrin::vmt620
