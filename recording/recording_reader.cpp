/*
 * Reads a recording back in three ways: from front to footer with the blocks decoded and the
 * totals checked, through the tail index that the footer names, or by the location of a single
 * record. The constructor fixes the version, which decides the frame types and the footer layout
 * accepted later. Operations that read the file open it afresh and close it on leaving. They share
 * one stream and one page cache, so calls on the same reader must not run at the same time.
 */
#include "recording/recording_reader.h"

#include "core/little_endian.h"
#include "recording/recording_decoding.h"

#include <filesystem>
#include <limits>
#include <stdexcept>

namespace tovrin {
namespace {

constexpr std::size_t kHeader = 5; // type and length in front of a frame's payload
constexpr std::uint64_t kFirstFrameOffset = 8;

// Closes the reader's stream when an operation ends, however it ends.
class StreamCloser {
public:
    explicit StreamCloser(std::ifstream& stream) : stream_(stream) {}
    // Closing a stream that never opened sets its failbit, which reopen() clears before the next
    // use.
    ~StreamCloser() { stream_.close(); }
    StreamCloser(const StreamCloser&) = delete;
    StreamCloser& operator=(const StreamCloser&) = delete;

private:
    std::ifstream& stream_;
};

// Versions 1 to 3 store only the block count, 4 to 6 add the decoded size, and 7 adds the tail
// index offset, each a u64.
std::size_t footerPayloadBytes(std::uint32_t version) {
    if (version <= 3) {
        return 8;
    }
    return version <= 6 ? 16 : 24;
}

// Only a regular file is a recording. Opening a FIFO for reading would wait
// for a writer that may never come, so the type is checked before the open.
void openRecording(std::ifstream& stream, const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("Cannot open recording");
    }
    stream.open(path, std::ios::binary);
    if (!stream.is_open()) {
        throw std::runtime_error("Cannot open recording");
    }
}

// Raw metadata is bounded like the decoded text of the compressed form.
std::string rawMetadata(const std::uint8_t* payload, std::size_t length) {
    if (length > kMaxMetadataBytes) {
        throw std::runtime_error("Missing or corrupt recording metadata");
    }
    return std::string(reinterpret_cast<const char*>(payload), length);
}

} // namespace

RecordingReader::RecordingReader(std::string path) : path_(std::move(path)) {
    StreamCloser closer(stream_);
    openRecording(stream_, path_);
    char magic[kRecordingMagicSize] = {};
    if (!stream_.read(magic, kRecordingMagicSize) ||
        std::string_view(magic, 7) != std::string_view(kRecordingMagic, 7) || magic[7] < '1' || magic[7] > '7') {
        throw std::runtime_error("Unsupported recording format or version");
    }
    version_ = static_cast<std::uint32_t>(magic[7] - '0');
}

// Leaves the stream open at byte 0 and answers the current file size, or 0 when it can't be told.
// The magic isn't read again: version_ stays as the constructor found it.
std::uint64_t RecordingReader::reopen() {
    if (stream_.is_open()) {
        stream_.close();
    }
    stream_.clear();
    openRecording(stream_, path_);
    stream_.seekg(0, std::ios::end);
    const std::streamoff end = stream_.tellg();
    stream_.seekg(0, std::ios::beg);
    return end < 0 ? 0 : static_cast<std::uint64_t>(end);
}

// Answers an empty string on success and the reason otherwise. The buffer then holds type, length
// and payload, so the payload starts at kHeader and runs to the end.
std::string RecordingReader::readFrameAt(std::uint64_t offset, std::uint64_t size, std::vector<std::uint8_t>& buffer) {
    stream_.clear();
    // size - offset would wrap here: offset 101 in a file of 100 bytes would promise nearly 2^64
    // bytes. The frame reader is told that 0 are available instead.
    if (offset > size) {
        return readRecordingFrame(stream_, buffer, 0);
    }
    stream_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
    return readRecordingFrame(stream_, buffer, size - offset);
}

std::uint64_t RecordingReader::fileSize() {
    StreamCloser closer(stream_);
    return reopen();
}

// Judges by file size and footer alone, without decoding a block; an unreadable footer gives
// false. The decoded size is the footer's own figure, which scan() compares with the blocks.
bool RecordingReader::fitsDecodedBudget(std::uint64_t budget) {
    StreamCloser closer(stream_);
    const std::uint64_t size = reopen();
    if (size > budget) {
        return false;
    }
    // These versions have no decoded size in the footer. scan() charges them the stored frame
    // size, which can't add up to more than the file just measured.
    if (version_ <= 3) {
        return true;
    }
    const std::size_t payload = footerPayloadBytes(version_);
    const std::uint64_t frameBytes = payload + kFrameOverhead;
    // The magic and the footer frame have to fit: 8 + 16 + 9 = 33 bytes for version 4, 41 for
    // version 7.
    if (size < frameBytes + kFirstFrameOffset) {
        return false;
    }
    std::vector<std::uint8_t> frame;
    if (!readFrameAt(size - frameBytes, size, frame).empty() || frame[0] != RecordingFrameType::footer ||
        frame.size() != kHeader + payload) {
        return false;
    }
    return le::loadU64(frame.data() + kHeader + 8) <= budget;
}

// Works backwards: the footer gives the counts and the offset of the index, then come the metadata
// at byte 8 and the index frame. A mismatch or an exception ends in an empty answer, so callers
// can't tell a file without an index from a damaged one.
std::optional<RecordingTailIndex> RecordingReader::loadTailIndex() {
    if (version_ < 7) {
        return std::nullopt;
    }
    try {
        StreamCloser closer(stream_);
        const std::uint64_t size = reopen();
        if (size <= kFirstFrameOffset + kFooterFrameBytes - 1) { // 40 bytes or less
            return std::nullopt;
        }
        std::vector<std::uint8_t> frame;
        if (!readFrameAt(size - kFooterFrameBytes, size, frame).empty() || frame[0] != RecordingFrameType::footer ||
            frame.size() != kHeader + kFooterPayloadBytes) {
            return std::nullopt;
        }
        RecordingTailIndex result;
        result.blockCount = le::loadU64(frame.data() + kHeader);
        result.decodedSize = le::loadU64(frame.data() + kHeader + 8);
        const std::uint64_t tailOffset = le::loadU64(frame.data() + kHeader + 16);
        // An offset of 0 means that the index was left out. Otherwise it must lie between the
        // magic and the footer: in a file of 1000 bytes, from 8 to 966.
        if (tailOffset < kFirstFrameOffset || tailOffset >= size - kFooterFrameBytes) {
            return std::nullopt;
        }
        if (!readFrameAt(kFirstFrameOffset, size, frame).empty()) {
            return std::nullopt;
        }
        const std::uint8_t* payload = frame.data() + kHeader;
        const std::size_t length = frame.size() - kHeader;
        if (frame[0] == RecordingFrameType::metadataText) {
            result.metadata = rawMetadata(payload, length);
        } else if (frame[0] == RecordingFrameType::metadataCompressed) {
            result.metadata = decodeRecordingMetadata(payload, length);
        } else {
            return std::nullopt;
        }
        if (result.metadata.empty()) {
            return std::nullopt;
        }
        if (!readFrameAt(tailOffset, size, frame).empty() || frame[0] != RecordingFrameType::tailIndex) {
            return std::nullopt;
        }
        TailIndexContent content;
        {
            const DecodedTailIndex decoded = decodeRecordingTailIndex(frame.data() + kHeader, frame.size() - kHeader);
            content = parseTailIndex(decoded.bytes.get(), decoded.size);
        }
        if (content.entries.size() != result.blockCount) {
            return std::nullopt;
        }
        // Sample frames lie between the magic and the index. Without entries both range fields are
        // still 0 and would fail the lower bound, hence the test for empty.
        if (!content.entries.empty() &&
            (content.lowestFrameOffset < kFirstFrameOffset || content.highestFrameOffset >= tailOffset)) {
            return std::nullopt;
        }
        result.channels = std::move(content.channels);
        result.entries = std::move(content.entries);
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Reads frames in file order until the footer, a cancel or a frame that can't be read. The last
// two return what was decoded so far with a stopReason, while a readable frame that breaks the
// format's rules throws.
RecordingScanResult RecordingReader::scan(const ScanSink& sink, std::uint64_t budget, const ScanControl& control,
                                          RecordBlockRecycler* recycler) {
    StreamCloser closer(stream_);
    const std::uint64_t total = reopen();
    pageCacheOffset_ = 0;
    pageCache_.clear();
    RecordingScanResult result;
    std::uint64_t offset = kFirstFrameOffset;
    std::uint64_t tailOffset = 0;
    bool tailSeen = false;
    std::uint64_t decodedTotal = 0;
    std::uint64_t blockCount = 0;
    std::vector<std::uint8_t> frame;
    std::vector<std::uint8_t> page;

    auto chargeDecodedBlock = [&](SampleBlockPtr block, const RecordingLocation& location, std::uint64_t estimate) {
        // decodedTotal never exceeds budget, so the subtraction can't wrap, while adding the
        // estimate first could overflow. With a budget of 1000 and 900 used, an estimate of 100
        // passes and 101 throws.
        if (estimate > budget - decodedTotal) {
            throw std::runtime_error("Recording exceeds the decoded size budget");
        }
        decodedTotal += estimate;
        if (sink) {
            sink(result.metadata, location, std::move(block));
        } else {
            result.blocks.push_back(std::move(block));
        }
        ++blockCount;
    };
    auto reportProgress = [&](std::uint64_t done) {
        if (control.progress) {
            control.progress(ScanProgress{done, total});
        }
    };

    stream_.seekg(static_cast<std::streamoff>(std::min(offset, total)), std::ios::beg);
    for (;;) {
        // Asked once per frame, so a page that has been started is finished first. A cancel before
        // the metadata frame ends in the exception after the loop.
        if (control.cancelled && control.cancelled()) {
            result.stopReason = "Cancelled";
            break;
        }
        const std::uint64_t available = offset <= total ? total - offset : 0;
        std::string failure = readRecordingFrame(stream_, frame, available);
        if (!failure.empty()) {
            result.stopReason = std::move(failure);
            break;
        }
        const std::uint8_t type = frame[0];
        const std::uint8_t* payload = frame.data() + kHeader;
        const std::size_t length = frame.size() - kHeader;
        const bool hasMetadata = !result.metadata.empty();
        if (type == RecordingFrameType::metadataText ||
            (type == RecordingFrameType::metadataCompressed && version_ >= 6)) {
            if (hasMetadata || blockCount != 0) {
                throw std::runtime_error("Unexpected metadata frame");
            }
            result.metadata = type == RecordingFrameType::metadataText
                                  ? rawMetadata(payload, length)
                                  : decodeRecordingMetadata(payload, length);
        } else if ((type == RecordingFrameType::singleSamples || type == RecordingFrameType::singlePackedSamples) &&
                   version_ <= 4) {
            if (!hasMetadata) {
                throw std::runtime_error("Missing metadata");
            }
            SampleBlockPtr block = decodeSampleFrame(payload, length, version_, type, recycler);
            // Version 4 counts the decoded form: 1000 raw codes with an id of 3 bytes cost 3 +
            // 4000 + 65 = 4068. Earlier versions count the frame as stored.
            const std::uint64_t estimate =
                version_ <= 3 ? length + kFrameOverhead
                              : recordDecodedEstimate(block->channelId.size(), block->sampleCount(), sampleWidth(*block));
            chargeDecodedBlock(std::move(block), RecordingLocation{offset, 0}, estimate);
        } else if ((type == RecordingFrameType::pageRaw || type == RecordingFrameType::pageCompressed) &&
                   version_ >= 5) {
            if (!hasMetadata) {
                throw std::runtime_error("Missing metadata");
            }
            const std::uint8_t* bytes = payload;
            std::size_t pageLength = length;
            if (type == RecordingFrameType::pageCompressed) {
                decodeRecordingPage(payload, length, page);
                bytes = page.data();
                pageLength = page.size();
            }
            if (pageLength == 0) {
                throw std::runtime_error("Empty recording page");
            }
            std::size_t cursor = 0;
            while (cursor < pageLength) {
                // Taken before readPageRecord moves cursor to the next record; together with the
                // frame offset it is the location that readBlockAt() accepts.
                const auto recordOffset = static_cast<std::uint32_t>(cursor);
                SampleBlockPtr block = readPageRecord(bytes, pageLength, cursor, version_, recycler);
                const std::uint64_t estimate =
                    recordDecodedEstimate(block->channelId.size(), block->sampleCount(), sampleWidth(*block));
                chargeDecodedBlock(std::move(block), RecordingLocation{offset, recordOffset}, estimate);
            }
        } else if (type == RecordingFrameType::tailIndex && version_ == 7) {
            if (!hasMetadata || tailSeen) {
                throw std::runtime_error("Unexpected recording tail index frame");
            }
            tailSeen = true;
            tailOffset = offset;
        } else if (type == RecordingFrameType::footer) {
            const std::uint64_t end = offset + length + kFrameOverhead;
            if (length != footerPayloadBytes(version_) || le::loadU64(payload) != blockCount) {
                throw std::runtime_error("Invalid final block count");
            }
            if (version_ >= 4 && le::loadU64(payload + 8) != decodedTotal) {
                throw std::runtime_error("Invalid final decoded size");
            }
            if (version_ == 7) {
                const std::uint64_t named = le::loadU64(payload + 16);
                // 0 is accepted as no index; another value must name the index frame passed on the
                // way.
                if (named != 0 && (!tailSeen || named != tailOffset)) {
                    throw std::runtime_error("Invalid final tail index offset");
                }
            }
            // The footer has to be the last frame: in version 7, one at 5000 ends at 5000 + 24 + 9
            // = 5033. Only a scan that gets past this test is complete.
            if (end != total) {
                throw std::runtime_error("Unexpected trailing data");
            }
            result.complete = true;
            reportProgress(end);
            break;
        } else {
            throw std::runtime_error("Unknown recording frame type");
        }
        offset += length + kFrameOverhead;
        reportProgress(offset);
    }
    if (result.metadata.empty()) {
        throw std::runtime_error("Missing or corrupt recording metadata");
    }
    return result;
}

// Serves a record from the cached page when it can, without opening the file, so reading on
// through one page decompresses it once. Frames of versions 1 to 4 hold one record and aren't
// cached. A pageCacheOffset_ of 0 marks the cache as empty.
SampleBlockPtr RecordingReader::readBlockAt(const RecordingLocation& location) {
    if (pageCacheOffset_ != 0 && pageCacheOffset_ == location.frameOffset) {
        std::size_t cursor = location.recordOffset;
        return readPageRecord(pageCache_.data(), pageCache_.size(), cursor, version_);
    }
    if (location.frameOffset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw std::runtime_error("Invalid recording block offset");
    }
    StreamCloser closer(stream_);
    const std::uint64_t size = reopen();
    std::vector<std::uint8_t> frame;
    std::string failure = readFrameAt(location.frameOffset, size, frame);
    if (!failure.empty()) {
        throw std::runtime_error(failure);
    }
    const std::uint8_t type = frame[0];
    const std::uint8_t* payload = frame.data() + kHeader;
    const std::size_t length = frame.size() - kHeader;
    if (version_ >= 5 && (type == RecordingFrameType::pageRaw || type == RecordingFrameType::pageCompressed)) {
        // Marked empty while pageCache_ is overwritten, and named again only after success. If the
        // decoding throws, a half-filled cache can't be taken for the old page.
        pageCacheOffset_ = 0;
        if (type == RecordingFrameType::pageCompressed) {
            decodeRecordingPage(payload, length, pageCache_);
        } else {
            pageCache_.assign(payload, payload + length);
        }
        pageCacheOffset_ = location.frameOffset;
        std::size_t cursor = location.recordOffset;
        return readPageRecord(pageCache_.data(), pageCache_.size(), cursor, version_);
    }
    if (version_ > 4 || location.recordOffset != 0 ||
        (type != RecordingFrameType::singleSamples && type != RecordingFrameType::singlePackedSamples)) {
        throw std::runtime_error("Invalid recording block offset");
    }
    return decodeSampleFrame(payload, length, version_, type);
}

// Hands on the record at location and then the rest of its page, not the next page, until onRecord
// answers false. cursor refers to the cached page, so onRecord must not make this reader scan or
// load another page meanwhile.
void RecordingReader::readRecordsFrom(const RecordingLocation& location,
                                      const std::function<bool(SampleBlockPtr)>& onRecord) {
    if (!onRecord(readBlockAt(location)) || pageCacheOffset_ == 0 ||
        pageCacheOffset_ != location.frameOffset) {
        return;
    }
    std::size_t cursor = location.recordOffset;
    // readBlockAt() moved only its own cursor, so the first record is read again to find where the
    // second begins.
    readPageRecord(pageCache_.data(), pageCache_.size(), cursor, version_); // past the block handed on
    while (cursor < pageCache_.size()) {
        if (!onRecord(readPageRecord(pageCache_.data(), pageCache_.size(), cursor, version_))) {
            return;
        }
    }
}

RecordingScanResult readRecording(const std::string& path) {
    RecordingReader reader(path);
    // Without a sink the blocks are gathered in the result, so the whole decoded recording is held
    // in memory.
    return reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {});
}

} // namespace tovrin
