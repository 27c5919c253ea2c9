/*
 * Runs a group of four-section low-pass filters over one shared input, holding their states in
 * two-lane vectors. load copies coefficients and states out of the filter objects, the step
 * methods advance only those copies, and store writes the states back, so the objects are stale in
 * between. Filter m sits in pair m / 2, lane m % 2, and its results go to column m of each output
 * row. An unprimed lane takes its starting state from the first sample it sees. The run methods
 * skip that test, so stepRun sends such a sample through stepPair first.
 */
#include "core/low_pass_bank.h"

#include "core/processor_features.h"

#include <algorithm>
#include <cstring>

namespace tovrin {

void LowPassBank::load(const std::vector<ButterworthLowPass*>& filters) {
    filters_ = filters;
    // Rounds up: five filters need three pairs, the last with one real lane.
    pairs_.resize((filters.size() + 1) / 2);
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        // An odd last lane repeats its neighbour; its results are never used.
        const ButterworthLowPass& a = *filters[2 * p];
        const ButterworthLowPass& b = 2 * p + 1 < filters.size() ? *filters[2 * p + 1] : a;
        Pair& pair = pairs_[p];
        for (std::size_t s = 0; s < 4; ++s) {
            const ButterworthSection& x = a.sections[s];
            const ButterworthSection& y = b.sections[s];
            pair.sections[s] = Section{Lanes{x.b0, y.b0}, Lanes{x.a1, y.a1}, Lanes{x.a2, y.a2}, Lanes{x.s1, y.s1},
                                       Lanes{x.s2, y.s2}};
        }
        // All bits set in a lane selects the computed start state in stepPair; zero keeps the
        // loaded one.
        pair.unprimed = LaneMask{a.primed ? 0 : -1, b.primed ? 0 : -1};
        pair.anyUnprimed = !a.primed || !b.primed;
    }
}

// Walks the filters rather than the lanes, so a repeated last lane is not written back.
// Coefficients are left alone, since stepping doesn't change them.
void LowPassBank::store() const {
    for (std::size_t m = 0; m < filters_.size(); ++m) {
        const Pair& pair = pairs_[m / 2];
        const std::size_t lane = m % 2;
        ButterworthLowPass& filter = *filters_[m];
        for (std::size_t s = 0; s < 4; ++s) {
            filter.sections[s].s1 = pair.sections[s].s1[lane];
            filter.sections[s].s2 = pair.sections[s].s2[lane];
        }
        filter.primed = pair.unprimed[lane] == 0;
    }
}

void LowPassBank::stepPair(Pair& pair, double v, double* out, bool second) {
    Lanes x = {v, v};
    for (Section& section : pair.sections) {
        // With these states y comes out as x * (1 - b0) + b0 * x = x, so the next section also
        // starts from the input value, without a start-up transient.
        if (pair.anyUnprimed) {
            // The steady state of a constant input, in the unprimed lanes.
            const Lanes s1 = x * (1.0 - section.b0);
            const Lanes s2 = x * (section.b0 - section.a2);
            // The choice is made lane by lane, so a primed neighbour keeps its running state.
            section.s1 = pair.unprimed != 0 ? s1 : section.s1;
            section.s2 = pair.unprimed != 0 ? s2 : section.s2;
        }
        const Lanes b0v = section.b0 * x;
        const Lanes y = section.s1 + b0v;
        // s1 takes the old s2, so it must be updated before s2 is overwritten.
        section.s1 = section.s2 - section.a1 * y + (b0v + b0v);
        section.s2 = b0v - section.a2 * y;
        x = y;
    }
    // Cleared only after the loop, because all four sections need the mask for their start states.
    pair.unprimed = LaneMask{0, 0};
    pair.anyUnprimed = false;
    out[0] = x[0];
    if (second) {
        out[1] = x[1];
    }
}

void LowPassBank::step(double v, double* out) {
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        stepPair(pairs_[p], v, out + 2 * p, 2 * p + 1 < filters_.size());
    }
}

// Ignores the unprimed mask, so the caller must have primed the pair. Row i starts at out + i *
// rowLength, and out already points at the pair's own column.
void LowPassBank::stepPairRun(Pair& pair, const double* in, std::size_t n, double* out, std::size_t rowLength,
                              bool second) {
    // The arithmetic of stepPair for a primed pair, with the sections in locals.
    Lanes b0[4], a1[4], a2[4], s1[4], s2[4];
    for (std::size_t s = 0; s < 4; ++s) {
        b0[s] = pair.sections[s].b0;
        a1[s] = pair.sections[s].a1;
        a2[s] = pair.sections[s].a2;
        s1[s] = pair.sections[s].s1;
        s2[s] = pair.sections[s].s2;
    }
    for (std::size_t i = 0; i < n; ++i) {
        Lanes x = {in[i], in[i]};
        for (std::size_t s = 0; s < 4; ++s) {
            const Lanes b0v = b0[s] * x;
            const Lanes y = s1[s] + b0v;
            s1[s] = s2[s] - a1[s] * y + (b0v + b0v);
            s2[s] = b0v - a2[s] * y;
            x = y;
        }
        double* row = out + i * rowLength;
        row[0] = x[0];
        if (second) {
            row[1] = x[1];
        }
    }
    for (std::size_t s = 0; s < 4; ++s) {
        pair.sections[s].s1 = s1[s];
        pair.sections[s].s2 = s2[s];
    }
}

// The same operations as stepPairRun, lane for lane; AVX has no fused
// multiply-add, so no compiler can fuse them either.
__attribute__((target("avx"))) void LowPassBank::stepTwoPairsRun(Pair& low, Pair& high, const double* in,
                                                                 std::size_t n, double* out, std::size_t rowLength,
                                                                 std::size_t lanes) {
    using Quad = double __attribute__((vector_size(32)));
    Quad b0[4], a1[4], a2[4], s1[4], s2[4];
    for (std::size_t s = 0; s < 4; ++s) {
        const Section& l = low.sections[s];
        const Section& h = high.sections[s];
        // Lanes 0 and 1 belong to low, 2 and 3 to high; the write-back at the end relies on this
        // order.
        b0[s] = Quad{l.b0[0], l.b0[1], h.b0[0], h.b0[1]};
        a1[s] = Quad{l.a1[0], l.a1[1], h.a1[0], h.a1[1]};
        a2[s] = Quad{l.a2[0], l.a2[1], h.a2[0], h.a2[1]};
        s1[s] = Quad{l.s1[0], l.s1[1], h.s1[0], h.s1[1]};
        s2[s] = Quad{l.s2[0], l.s2[1], h.s2[0], h.s2[1]};
    }
    for (std::size_t i = 0; i < n; ++i) {
        Quad x = {in[i], in[i], in[i], in[i]};
        for (std::size_t s = 0; s < 4; ++s) {
            const Quad b0v = b0[s] * x;
            const Quad y = s1[s] + b0v;
            s1[s] = s2[s] - a1[s] * y + (b0v + b0v);
            s2[s] = b0v - a2[s] * y;
            x = y;
        }
        double* row = out + i * rowLength;
        // With three real filters a fourth value would land in the next row, or past the end of
        // out after the last one. memcpy also needs no alignment of row.
        if (lanes == 4) {
            std::memcpy(row, &x, sizeof x);
        } else {
            for (std::size_t lane = 0; lane < lanes; ++lane) {
                row[lane] = x[lane];
            }
        }
    }
    for (std::size_t s = 0; s < 4; ++s) {
        low.sections[s].s1 = Lanes{s1[s][0], s1[s][1]};
        low.sections[s].s2 = Lanes{s2[s][0], s2[s][1]};
        high.sections[s].s1 = Lanes{s1[s][2], s1[s][3]};
        high.sections[s].s2 = Lanes{s2[s][2], s2[s][3]};
    }
}

void LowPassBank::stepRun(const double* in, std::size_t n, double* out) {
    const bool wideLanes = processorHasAvx();
    const std::size_t count = filters_.size();
    std::size_t p = 0;
    while (p < pairs_.size()) {
        const bool two = wideLanes && p + 1 < pairs_.size();
        // With five filters and AVX, the first pass takes two pairs and 4 lanes, the second one
        // pair and min(2, 5 - 4) = 1 lane.
        const std::size_t lanes = std::min<std::size_t>(two ? 4 : 2, count - 2 * p);
        std::size_t i = 0;
        // Both pairs take this step even if just one is unprimed, as they must enter the wide loop
        // at the same sample. With n of 0 nothing is read and the lanes stay unprimed.
        if (n > 0 && (pairs_[p].anyUnprimed || (two && pairs_[p + 1].anyUnprimed))) {
            // The first sample primes; for a primed pair it is a plain step.
            stepPair(pairs_[p], in[0], out + 2 * p, lanes > 1);
            if (two) {
                stepPair(pairs_[p + 1], in[0], out + 2 * p + 2, lanes > 3);
            }
            i = 1;
        }
        if (two) {
            // Skips the row already written when i is 1: for five filters and p = 2, output
            // resumes at 1 * 5 + 4 = 9.
            stepTwoPairsRun(pairs_[p], pairs_[p + 1], in + i, n - i, out + i * count + 2 * p, count, lanes);
            p += 2;
        } else {
            stepPairRun(pairs_[p], in + i, n - i, out + i * count + 2 * p, count, lanes > 1);
            p += 1;
        }
    }
}

// Old states stay in place but are overwritten by the next step. A store before that hands primed
// = false back to the filters.
void LowPassBank::unprime() {
    for (Pair& pair : pairs_) {
        pair.unprimed = LaneMask{-1, -1};
        pair.anyUnprimed = true;
    }
}

} // namespace tovrin
