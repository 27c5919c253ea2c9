/*
 * Grows blocks from records that continue each other and hands each finished run to the sink. For
 * each piece the joiner finds the channel's open run, asks its builder whether the piece continues
 * it, and then appends or opens a new run. The decision for a paired block is made for both
 * records at once and remembered for the next piece, so pieces must arrive in file order and
 * finish must follow the last one.
 */
#include "recording/replay_run_join.h"

#include "recording/record_continuation.h"

#include <algorithm>

namespace tovrin::desktop {

ReplayRunBuilder::ReplayRunBuilder(SampleBlockPtr first)
    : first_(std::move(first)), lastTimestamp_(lastSampleTimestamp(*first_)),
      companionLastTimestamp_(first_->companion ? lastSampleTimestamp(*first_->companion) : 0.0) {}

bool ReplayRunBuilder::continues(const SampleBlock& block) const {
    const SampleBlock& current = joined_ ? *joined_ : *first_;
    if (!continuesRecord(current, lastTimestamp_, block)) {
        return false;
    }
    const SampleBlockPtr& companion = current.companion;
    if (!companion || !block.companion) {
        return !companion && !block.companion;
    }
    return continuesRecord(*companion, companionLastTimestamp_, *block.companion);
}

// The caller has checked continues. The first block may be shared, so it is copied before anything
// is appended; companion_ is the writable handle to the same object that joined_ exposes as its
// companion.
void ReplayRunBuilder::append(const SampleBlock& block) {
    if (!joined_) {
        joined_ = std::make_shared<SampleBlock>(*first_);
        if (first_->companion) {
            companion_ = std::make_shared<SampleBlock>(*first_->companion);
            joined_->companion = companion_;
        }
    }
    lastTimestamp_ = appendToRecord(*joined_, block);
    if (companion_) {
        companionLastTimestamp_ = appendToRecord(*companion_, *block.companion);
    }
    ++records_;
}

SampleBlockPtr ReplayRunBuilder::block() const {
    return joined_ ? SampleBlockPtr(joined_) : first_;
}

// A record is copied only where it opens a run: most records of a page join one.
void ReplayRunJoiner::add(const ReplayRecordPiece& piece) {
    if (piece.blockLocation.frameOffset != frameOffset_) {
        finish();
        frameOffset_ = piece.blockLocation.frameOffset;
    }
    // The pointer identifies the companion, and the expectation is dropped at once, so it holds
    // for one piece only.
    const bool announced = expectedCompanion_ != nullptr && piece.block.get() == expectedCompanion_;
    const bool joinsAsCompanion = announced && companionJoins_;
    expectedCompanion_ = nullptr;
    auto open = openRun(piece.block->channelId);
    // No second continues test: it was made when the block before this one joined.
    if (joinsAsCompanion && open != runs_.end()) {
        open->builder.append(*piece.block);
        return;
    }
    bool joins =
        open != runs_.end() && !announced && sameKind(*open, piece) && open->builder.continues(*piece.block);
    auto companionRun = runs_.end();
    // Both runs must accept their record or neither does, otherwise block and companion would fall
    // out of step.
    if (joins && piece.recordedCompanion) {
        companionRun = openRun(piece.recordedCompanion->channelId);
        joins = companionRun != runs_.end() && companionRun->companions &&
                companionRun->builder.continues(*piece.recordedCompanion);
    }
    if (joins) {
        open->builder.append(*piece.block);
    } else {
        if (open != runs_.end()) {
            close(open);
        }
        // Closing erased runs and made open invalid, so it is not used from here on.
        runs_.push_back(Run{piece, ReplayRunBuilder(piece.block), announced});
    }
    if (piece.recordedCompanion) {
        expectedCompanion_ = piece.recordedCompanion;
        companionJoins_ = joins;
    }
}

std::vector<ReplayRunJoiner::Run>::iterator ReplayRunJoiner::openRun(const std::string& channelId) {
    const std::size_t count = runs_.size();
    std::size_t at = lastRun_;
    for (std::size_t k = 0; k < count; ++k, ++at) {
        // Closing runs can leave lastRun_ past the end: with lastRun_ 3 and two runs left, the
        // search visits 0, then 1.
        if (at >= count) {
            at = 0;
        }
        if (runs_[at].first.block->channelId == channelId) {
            lastRun_ = at;
            return runs_.begin() + static_cast<std::ptrdiff_t>(at);
        }
    }
    return runs_.end();
}

bool ReplayRunJoiner::sameKind(const Run& run, const ReplayRecordPiece& piece) const {
    return !run.companions && run.first.derived == piece.derived &&
           (run.first.companionLocation.frameOffset != 0) == (piece.companionLocation.frameOffset != 0) &&
           (run.first.recordedCompanion != nullptr) == (piece.recordedCompanion != nullptr);
}

// With runs A, B and C open, closing B hands on A and B and leaves C; the next piece of A's
// channel then opens a new run.
void ReplayRunJoiner::close(std::vector<Run>::iterator run) {
    const auto end = run + 1;
    for (auto it = runs_.begin(); it != end; ++it) {
        sink_(it->first, it->builder.records(), it->builder.block());
    }
    runs_.erase(runs_.begin(), end);
}

void ReplayRunJoiner::finish() {
    // Closing the newest run takes all the earlier ones with it.
    if (!runs_.empty()) {
        close(runs_.end() - 1);
    }
    expectedCompanion_ = nullptr;
}

} // namespace tovrin::desktop
