// Small recordings for the replay tests, written by the project's own writer
// with the metadata a manual recording carries.
#pragma once

#include "core/sample_block.h"
#include "core/sample_flags.h"
#include "core/little_endian.h"
#include "recording/recording_format.h"
#include "recording/recording_writer.h"
#include "recording_metadata_channels.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <algorithm>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

inline std::string bridgeId() {
    return ratiometricBridge().id;
}

inline tovrin::SampleBlockPtr codeBlock(const std::string& id, std::uint64_t first, std::vector<std::int32_t> codes,
                                        std::uint32_t flags = 0, tovrin::SampleRate rate = ratiometricBridge().rate) {
    auto block = std::make_shared<tovrin::SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->rate = rate;
    block->flags = flags;
    block->values = std::move(codes);
    return block;
}

inline tovrin::SampleBlockPtr valueBlock(const std::string& id, std::uint64_t first, std::vector<double> values,
                                         std::uint32_t flags = 0) {
    auto block = std::make_shared<tovrin::SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->rate = ratiometricBridge().rate;
    block->flags = flags;
    block->values = std::move(values);
    return block;
}

// `count` rising codes starting at `first`.
inline tovrin::SampleBlockPtr rampBlock(std::uint64_t first, std::size_t count) {
    std::vector<std::int32_t> codes(count);
    std::iota(codes.begin(), codes.end(), static_cast<std::int32_t>(first));
    return codeBlock(bridgeId(), first, std::move(codes));
}

// Writes a finished recording; `metadata` replaces the channels' own document.
inline void writeRecording(const QString& path, const std::vector<tovrin::ChannelDescriptor>& channels,
                           const std::vector<tovrin::SampleBlockPtr>& blocks, const QString& metadata = {}) {
    QFile::remove(path);
    tovrin::RecordingWriter writer(std::uint64_t(1) << 30);
    writer.start(path.toStdString(), (metadata.isEmpty() ? metadataOf(channels) : metadata).toStdString());
    for (const tovrin::SampleBlockPtr& block : blocks) {
        writer.push(block);
    }
    writer.stop();
    writer.join();
    if (writer.status().state != tovrin::RecordingWriter::State::Finished) {
        throw std::runtime_error("test recording failed: " + writer.status().error);
    }
}

// The channels' document with "createdAt" set to `createdAt` (removed when null).
inline QString metadataCreatedAt(const std::vector<tovrin::ChannelDescriptor>& channels, const QJsonValue& createdAt) {
    QJsonObject document = QJsonDocument::fromJson(metadataOf(channels).toUtf8()).object();
    if (createdAt.isNull()) {
        document.remove(QStringLiteral("createdAt"));
    } else {
        document.insert(QStringLiteral("createdAt"), createdAt);
    }
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

// Cuts the file short of its last bytes, as an interrupted recording ends.
inline void cutEnd(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) || !file.resize(file.size() - bytes)) {
        throw std::runtime_error("cannot cut test recording");
    }
}

// Rewrites a finished recording without its tail index, as a writer that
// could not build one leaves it: complete, but opened only by a full scan.
inline void dropTailIndex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read test recording");
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const auto footerAt = static_cast<std::size_t>(bytes.size()) - tovrin::kFooterFrameBytes;
    const auto* footer = reinterpret_cast<const std::uint8_t*>(bytes.constData()) + footerAt + 5;
    std::vector<std::uint8_t> payload(footer, footer + 24);
    const std::uint64_t tailOffset = tovrin::le::loadU64(payload.data() + 16);
    std::fill(payload.begin() + 16, payload.end(), std::uint8_t(0));
    std::ostringstream rewritten(std::string(bytes.constData(), static_cast<std::size_t>(tailOffset)),
                                 std::ios::binary | std::ios::ate);
    tovrin::writeRecordingFrame(rewritten, tovrin::RecordingFrameType::footer, payload);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot rewrite test recording");
    }
    const std::string out = rewritten.str();
    file.write(out.data(), static_cast<qint64>(out.size()));
}

} // namespace testsupport
