#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <cstdlib>
#include <string_view>

namespace tovrin {

// The widths of vector code this program has copies for, narrowest first:
// the x86-64 baseline, SSE4.2 with carry-less multiplication, AVX2 with FMA,
// and AVX-512.
enum class ProcessorLevel { sse2, sse42, avx2, avx512 };

// The level that TOVRIN_MAX_PROCESSOR_LEVEL ("sse2", "sse4.2", "avx2",
// "avx512") lets the program use: no limit when it is unset or empty. The
// setting only ever lowers what the processor can do, so that the narrower
// copies can be run (and tested) on a wider processor; a text it does not
// know limits to the baseline, so that a misspelt level never quietly runs
// the widest copies in its place.
inline ProcessorLevel processorLevelLimitOf(const char* setting) {
    if (setting == nullptr || *setting == '\0') {
        return ProcessorLevel::avx512;
    }
    const std::string_view text(setting);
    if (text == "avx512") {
        return ProcessorLevel::avx512;
    }
    if (text == "avx2") {
        return ProcessorLevel::avx2;
    }
    if (text == "sse4.2") {
        return ProcessorLevel::sse42;
    }
    return ProcessorLevel::sse2;
}

inline ProcessorLevel processorLevelLimit() {
    static const ProcessorLevel limit = processorLevelLimitOf(std::getenv("TOVRIN_MAX_PROCESSOR_LEVEL"));
    return limit;
}

// What the processor running us can do, asked once: the paths compiled for
// wider registers or fused instructions are taken only where it can, and
// where the level limit allows them.
inline bool processorHasCarrylessMultiply() {
    static const bool supported = processorLevelLimit() >= ProcessorLevel::sse42 &&
                                  __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

inline bool processorHasAvx() {
    static const bool supported = processorLevelLimit() >= ProcessorLevel::avx2 && __builtin_cpu_supports("avx");
    return supported;
}

inline bool processorHasAvx2() {
    static const bool supported = processorLevelLimit() >= ProcessorLevel::avx2 && __builtin_cpu_supports("avx2");
    return supported;
}

inline bool processorHasFusedMultiplyAdd() {
    static const bool supported = processorLevelLimit() >= ProcessorLevel::avx2 && __builtin_cpu_supports("fma");
    return supported;
}

// The 512-bit lanes with the byte, word, double-word and quad-word
// instructions that the wider paths take together.
inline bool processorHasAvx512() {
    static const bool supported = processorLevelLimit() >= ProcessorLevel::avx512 &&
                                  __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                  __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    return supported;
}

// The widest level whose copies run here: the processor's, within the limit.
inline ProcessorLevel processorLevelInUse() {
    if (processorHasAvx512()) {
        return ProcessorLevel::avx512;
    }
    if (processorHasAvx2() && processorHasFusedMultiplyAdd()) {
        return ProcessorLevel::avx2;
    }
    return processorHasCarrylessMultiply() ? ProcessorLevel::sse42 : ProcessorLevel::sse2;
}

#if defined(__x86_64__) || defined(__i386__)
[[gnu::target("avx"), gnu::noinline]] inline void zeroUpperVectorHalves() {
    _mm256_zeroupper();
}
#endif

// Some library code returns with the upper halves of the vector registers
// still in use (Qt's 256-bit fills do, for one). Until they are cleared,
// every instruction of code built for the baseline processor waits on them:
// a curve's mapping ran three times slower after a frame's outline was
// drawn. Code that runs many such instructions right after library drawing
// clears them first; it costs one instruction.
inline void clearUpperVectorHalves() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx")) {
        zeroUpperVectorHalves();
    }
#endif
}

} // namespace tovrin
