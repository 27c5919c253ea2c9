#pragma once

#include "core/butterworth_low_pass.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrin {

// Several low-pass filters fed the same input samples, stepped two at a time
// in the two lanes of one vector register. Each lane performs exactly the
// operations of ButterworthLowPass::step in the same order, so every filter's
// output is bit for bit what stepping it alone gives; only the throughput
// changes, which matters because the filters of every channel run for every
// input sample on the acquisition worker.
class LowPassBank {
public:
    // Takes over the state of the filters; they must stay alive until store.
    void load(const std::vector<ButterworthLowPass*>& filters);

    // Writes the states back into the filters given to load.
    void store() const;

    // Steps every filter with the input v; out receives one value per filter.
    void step(double v, double* out);

    // Steps every filter with in[0 .. n) in turn, as n calls of step would;
    // out receives n rows of one value per filter. Each pair of filters runs
    // down the whole run with its state in registers.
    void stepRun(const double* in, std::size_t n, double* out);

    // Clears primed in every filter: the next step starts each afresh.
    void unprime();

private:
    using Lanes = double __attribute__((vector_size(16)));
    using LaneMask = std::int64_t __attribute__((vector_size(16)));

    struct Section {
        Lanes b0, a1, a2, s1, s2;
    };
    struct Pair {
        Section sections[4];
        LaneMask unprimed; // all ones in a lane whose filter is not primed
        bool anyUnprimed;
    };

    // One step of one pair; out receives the pair's two values.
    static void stepPair(Pair& pair, double v, double* out, bool second);
    // stepRun's arithmetic for one primed pair, and for two primed pairs in
    // the four lanes of one wider register (on processors that have them):
    // each lane still does exactly what it does alone, but twice the
    // filters share each step of the chain of dependent operations.
    static void stepPairRun(Pair& pair, const double* in, std::size_t n, double* out, std::size_t rowLength,
                            bool second);
    static void stepTwoPairsRun(Pair& low, Pair& high, const double* in, std::size_t n, double* out,
                                std::size_t rowLength, std::size_t lanes);

    std::vector<ButterworthLowPass*> filters_;
    std::vector<Pair> pairs_;
};

} // namespace tovrin
