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

void LowPassBank::stepPair(Pair& pair, double v, double* out, bool second) {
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

void LowPassBank::stepRun(const double* in, std::size_t n, double* out) {
    const std::size_t count = filters_.size();
    for (std::size_t p = 0; p < pairs_.size(); ++p) {
        Pair& pair = pairs_[p];
        const bool second = 2 * p + 1 < count;
        std::size_t i = 0;
        if (pair.anyUnprimed && n > 0) {
            stepPair(pair, in[0], out + 2 * p, second);
            i = 1;
        }
        // The arithmetic of stepPair for a primed pair, with the sections in locals.
        Lanes b0[4], a1[4], a2[4], s1[4], s2[4];
        for (std::size_t s = 0; s < 4; ++s) {
            b0[s] = pair.sections[s].b0;
            a1[s] = pair.sections[s].a1;
            a2[s] = pair.sections[s].a2;
            s1[s] = pair.sections[s].s1;
            s2[s] = pair.sections[s].s2;
        }
        for (; i < n; ++i) {
            Lanes x = {in[i], in[i]};
            for (std::size_t s = 0; s < 4; ++s) {
                const Lanes b0v = b0[s] * x;
                const Lanes y = s1[s] + b0v;
                s1[s] = s2[s] - a1[s] * y + (b0v + b0v);
                s2[s] = b0v - a2[s] * y;
                x = y;
            }
            double* row = out + i * count + 2 * p;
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
}

void LowPassBank::unprime() {
    for (Pair& pair : pairs_) {
        pair.unprimed = LaneMask{-1, -1};
        pair.anyUnprimed = true;
    }
}

} // namespace tovrin
