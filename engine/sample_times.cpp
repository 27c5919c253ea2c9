#include "engine/sample_times.h"

#include <bit>

namespace tovrin {

void SampleTimes::useClock(const BlockClock& clock) {
    switch (clock.kind()) {
    case BlockClock::Kind::Period:
        clockKind_ = RunKind::Period;
        break;
    case BlockClock::Kind::Anchor:
        clockKind_ = RunKind::Anchor;
        break;
    case BlockClock::Kind::Index:
        clockKind_ = RunKind::Index;
        break;
    }
    clockOrigin_ = clock.origin();
    clockStep_ = clock.step();
    // An index clock continues the newest run when the indices go on where
    // it ends; a clock with an anchor starts a run of its own.
    continues_ = false;
    if (clockKind_ == RunKind::Index && !runs_.empty()) {
        const Run& last = runs_.back();
        if (last.kind() == RunKind::Index && last.step == clockStep_) {
            const std::uint64_t indexAtEnd = last.origin + (end_ - last.first());
            if (indexAtEnd >= clockOrigin_) {
                continues_ = true;
                nextOffset_ = indexAtEnd - clockOrigin_;
            }
        }
    }
}

void SampleTimes::startRun(std::uint64_t position, std::uint64_t offset, double time) {
    if (clockKind_ == RunKind::Index) {
        push(RunKind::Index, clockOrigin_ + offset, clockStep_, position);
    } else if (offset == 0) {
        push(clockKind_, clockOrigin_, clockStep_, position);
    } else {
        // The rule of an anchored clock cannot start further in without
        // changing its times: this sample keeps its own.
        appendExplicit(position, time);
        return;
    }
    continues_ = true;
    nextOffset_ = offset + 1;
}

void SampleTimes::appendExplicit(std::uint64_t position, double time) {
    push(RunKind::Explicit, std::bit_cast<std::uint64_t>(time), 0.0, position);
    continues_ = false;
}

void SampleTimes::push(RunKind kind, std::uint64_t origin, double step, std::uint64_t position) {
    Run run;
    run.origin = origin;
    run.step = step;
    run.firstAndKind = (position & kPositionMask) | (static_cast<std::uint64_t>(kind) << 62);
    runs_.push_back(run);
    end_ = position + 1;
}

std::uint64_t SampleTimes::runOf(std::uint64_t position) const {
    // The last run whose first position is not after position.
    std::uint64_t low = runs_.frontPosition();
    std::uint64_t high = runs_.endPosition() - 1;
    while (low < high) {
        const std::uint64_t middle = high - (high - low) / 2;
        if (runs_[middle].first() <= position) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

std::uint64_t SampleTimes::runEnd(std::uint64_t run) const {
    return run + 1 < runs_.endPosition() ? runs_[run + 1].first() : end_;
}

double SampleTimes::at(std::uint64_t position) const {
    return runs_[runOf(position)].at(position);
}

void SampleTimes::dropBefore(std::uint64_t position) {
    if (runs_.empty()) {
        return;
    }
    // The front moves on by a few runs at a time: walked, else searched.
    std::uint64_t run = runs_.frontPosition();
    for (int steps = 0; steps < 8 && run + 1 < runs_.endPosition() && runs_[run + 1].first() <= position; ++steps) {
        ++run;
    }
    if (run + 1 < runs_.endPosition() && runs_[run + 1].first() <= position) {
        run = runOf(position);
    }
    runs_.dropBefore(run);
}

void SampleTimes::clear() {
    runs_.clear();
    continues_ = false;
}

double SampleTimes::atRecent(std::uint64_t position) const {
    std::uint64_t run = runs_.endPosition() - 1;
    for (int steps = 0; steps < 8 && run > runs_.frontPosition() && runs_[run].first() > position; ++steps) {
        --run;
    }
    if (runs_[run].first() > position) {
        run = runOf(position);
    }
    return runs_[run].at(position);
}

std::uint64_t SampleTimes::Cursor::firstAtOrAfter(const SampleTimes& times, double t, std::uint64_t from,
                                                 std::uint64_t to) {
    // Run by run: past a run whose last time is below t, else a binary
    // search inside it.
    while (from < to) {
        at(times, from);
        const std::uint64_t runLast = std::min(to_ == kOpenEnd ? times.end_ : to_, to) - 1;
        if (rule_.at(runLast) < t) {
            from = runLast + 1;
            continue;
        }
        // The rule inverted gives the answer or a neighbour of it: checked
        // one step either way, else the search goes on within what the
        // checks have left (the times grow with positions).
        std::uint64_t low = from;
        std::uint64_t high = runLast;
        const std::uint64_t guess = rule_.guessAtOrAfter(t, from, runLast);
        if (rule_.at(guess) >= t) {
            if (guess == from || rule_.at(guess - 1) < t) {
                return guess;
            }
            high = guess - 1;
        } else {
            if (rule_.at(guess + 1) >= t) {
                return guess + 1;
            }
            low = guess + 2;
        }
        while (low < high) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (rule_.at(middle) < t) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        return low;
    }
    return to;
}

void SampleTimes::Cursor::find(const SampleTimes& times, std::uint64_t position) {
    // Forward a few runs at a time; a binary search for a longer way.
    std::uint64_t run = times.runs_.endPosition();
    if (to_ != 0 && position >= to_ && run_ + 1 >= times.runs_.frontPosition()) {
        for (std::uint64_t r = run_ + 1; r < times.runs_.endPosition() && r <= run_ + 8; ++r) {
            if (times.runEnd(r) > position) {
                run = r;
                break;
            }
        }
    }
    run_ = run < times.runs_.endPosition() ? run : times.runOf(position);
    rule_ = times.runs_[run_];
    from_ = rule_.first();
    runsEnd_ = times.runs_.endPosition();
    to_ = run_ + 1 == runsEnd_ ? kOpenEnd : times.runEnd(run_);
}

} // namespace tovrin
