#include "core/low_pass_bank.h"

namespace tovrin {

void LowPassBank::load(const std::vector<ButterworthLowPass*>& filters) {
    filters_ = filters;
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
        pair.unprimed = LaneMask{a.primed ? 0 : -1, b.primed ? 0 : -1};
        pair.anyUnprimed = !a.primed || !b.primed;
    }
}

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

void LowPassBank::step(double v, double* out) {
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        Pair& pair = pairs_[p];
        Lanes x = {v, v};
        for (Section& section : pair.sections) {
            if (pair.anyUnprimed) {
                // The steady state of a constant input, in the unprimed lanes.
                const Lanes s1 = x * (1.0 - section.b0);
                const Lanes s2 = x * (section.b0 - section.a2);
                section.s1 = pair.unprimed != 0 ? s1 : section.s1;
                section.s2 = pair.unprimed != 0 ? s2 : section.s2;
            }
            const Lanes b0v = section.b0 * x;
            const Lanes y = section.s1 + b0v;
            section.s1 = section.s2 - section.a1 * y + (b0v + b0v);
            section.s2 = b0v - section.a2 * y;
            x = y;
        }
        pair.unprimed = LaneMask{0, 0};
        pair.anyUnprimed = false;
        out[2 * p] = x[0];
        if (2 * p + 1 < filters_.size()) {
            out[2 * p + 1] = x[1];
        }
    }
}

void LowPassBank::unprime() {
    for (Pair& pair : pairs_) {
        pair.unprimed = LaneMask{-1, -1};
        pair.anyUnprimed = true;
    }
}

} // namespace tovrin
