// Service operations that change the instrument itself: the TEDS burn, the
// electrical tables and the stop that keeps the excitation on.
#include "sources/vmt620/source.h"

#include "sources/vmt620/device_crc32.h"
#include "sources/vmt620/wire_bytes.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

namespace tovrin::vmt620 {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kTedsBurnBlock = 32;
constexpr std::size_t kTedsBurnMax = 128;
constexpr std::size_t kTedsBurnChunk = 8;
constexpr auto kCommitPoll = 30ms;
constexpr auto kCommitLimit = 4s;
constexpr std::uint8_t kCommitPending = 1;
constexpr std::uint8_t kCommitDone = 2;
constexpr const char* kElectricalRevisionPrefix = "firmware-electrical-v1/";

} // namespace

// The image goes out in 8-byte chunks, is committed with its length and CRC, and is then read back
// through readTeds and compared. A 128-byte image takes 16 chunk commands before the commit.
TedsReadResult Source::burnTeds(const std::uint8_t* image, std::size_t length) {
    refuseWhileStreaming("请先停止采集再烧写 TEDS");
    if (!features_.tedsBurning) {
        throw std::runtime_error("烧写 TEDS 需要 VMT620 固件 0.17.18 及以上版本");
    }
    // A multiple of 32 is also a multiple of 8, so the two words read at offset and offset + 4
    // stay inside the image.
    if (image == nullptr || length < kTedsBurnBlock || length > kTedsBurnMax || length % kTedsBurnBlock != 0) {
        throw std::invalid_argument("TEDS 烧写数据长度须为 32 至 128 字节且为 32 字节整数倍");
    }
    for (std::size_t offset = 0; offset < length; offset += kTedsBurnChunk) {
        transact(command::tedsBurnChunk, static_cast<std::uint32_t>(offset), readU32(image, length, offset),
                 readU32(image, length, offset + 4));
    }
    transact(command::commitTedsBurn, static_cast<std::uint32_t>(length), deviceCrc32(image, length));
    TedsReadResult result = readTeds();
    // The sensor may return more bytes than were burnt, so just the first length bytes are
    // compared; the size test must come first to keep std::equal inside the result.
    const bool burnt = result.received && result.status == 0 && result.image.size() >= length &&
                       std::equal(image, image + length, result.image.begin());
    if (!burnt) {
        throw std::runtime_error("TEDS 烧写后回读校验不一致");
    }
    configuration_.tedsPresent = true;
    return result;
}

void Source::writeElectricalTables(const ElectricalTableBank& bank0, const ElectricalTableBank& bank1) {
    if (!features_.electricalTables || streaming_) {
        throw std::logic_error("写入电气表需要停止采样并使用固件0.17.11或0.17.12");
    }
    validateElectricalBanks(bank0, bank1);
    // Taken before the write, so that a finished state left by an earlier commit can be told from
    // this one.
    const std::uint32_t oldSequence = readElectricalTable(0).sequence;
    std::array<ElectricalTableBank, 2> stored;
    try {
        transact(command::beginElectricalWrite, 1);
        for (const ElectricalTableBank* bank : {&bank0, &bank1}) {
            const std::uint32_t index = bank == &bank0 ? 0 : 1;
            // The point count sits above the low byte and the bank index in it: 5 points for bank
            // 1 give 5 * 256 + 1 = 1281.
            transact(command::electricalBankHeader, static_cast<std::uint32_t>(bank->points.size()) * 256 + index,
                     bank->rateMsps, bank->profile);
            for (std::size_t i = 0; i < bank->points.size(); ++i) {
                // Each point goes out as the bank holds it, code x 256 and
                // nanovolts, so the banks read back compare equal.
                const auto& [code, nanovolts] = bank->points[i];
                // Here the bank is the upper part: point 2 of bank 1 is 258. A point index of 256
                // or more would run into the bank number.
                transact(command::electricalPoint, index * 256 + static_cast<std::uint32_t>(i),
                         static_cast<std::uint32_t>(code), static_cast<std::uint32_t>(nanovolts));
            }
        }
        transact(command::commitElectricalTables);

        const SteadyClock::TimePoint commitBegan = clock_->now();
        // Sleeps before the first read and leaves on a state other than pending, so a failed
        // commit does not wait out the 4 s limit.
        do {
            clock_->sleepFor(kCommitPoll);
            stored[0] = readElectricalTable(0);
        } while (stored[0].commitState == kCommitPending && clock_->now() - commitBegan < kCommitLimit);
        stored[1] = readElectricalTable(1);
        // Both banks must carry the same new, non-zero sequence; a finished state alone would not
        // prove that this commit took effect.
        const bool committed = stored[0].commitState == kCommitDone && stored[1].commitState == kCommitDone &&
                               stored[0].sequence != 0 && stored[0].sequence != oldSequence &&
                               stored[1].sequence == stored[0].sequence;
        if (!committed) {
            throw std::runtime_error("设备电气表提交未确认，请重新读回检查");
        }
        bool asWritten = stored[0].present && stored[1].present && stored[0].rateMsps == bank0.rateMsps &&
                         stored[1].rateMsps == bank1.rateMsps && stored[0].points == bank0.points &&
                         stored[1].points == bank1.points;
        try {
            validateElectricalBanks(stored[0], stored[1]);
        } catch (const std::invalid_argument&) {
            asWritten = false;
        }
        if (!asWritten) {
            throw std::runtime_error("电气表写入后读回内容不一致");
        }
    } catch (...) {
        // A failed abort is swallowed so that the rethrow below still delivers the error that
        // broke the write.
        try {
            transact(command::abortElectricalWrite);
        } catch (...) {
        }
        throw;
    }
    // Reached after the read-back matched, so a failed write leaves banks_ and the scale revision
    // as they were. The sequence comes from banks_, since stored has been moved from.
    banks_ = std::move(stored);
    voltageChannel_.scale.revision = kElectricalRevisionPrefix + std::to_string(banks_[0].sequence);
    applyElectricalTables();
}

// Returns whether the excitation was kept. Without the request or the electrical tables feature it
// falls back to a full stop with the excitation switched off.
bool Source::stopKeepingExcitation(bool keep) {
    const std::lock_guard guard(lock_);
    if (!keep || !features_.electricalTables) {
        stopLocked();
        setExcitation(false);
        return false;
    }
    transact(command::stopKeepingExcitation);
    readConfiguration();
    if (configuration_.acquiring || !configuration_.excitationOn) {
        throw std::runtime_error("保留激励停采后的状态读回不一致");
    }
    // Cleared after the check, so streaming_ is still true during the stop command and takeReply
    // steps over queued sample frames instead of erasing them.
    streaming_ = false;
    clearReceiveState();
    return true;
}

} // namespace tovrin::vmt620
