#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tovrin {

// What the processor running us can do, asked once: the paths compiled for
// wider registers or fused instructions are taken only where it can.
inline bool processorHasAvx() {
    static const bool supported = __builtin_cpu_supports("avx");
    return supported;
}

inline bool processorHasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

inline bool processorHasFusedMultiplyAdd() {
    static const bool supported = __builtin_cpu_supports("fma");
    return supported;
}

// The 512-bit lanes with the byte, word, double-word and quad-word
// instructions that the wider paths take together.
inline bool processorHasAvx512() {
    static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                                  __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    return supported;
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
    if (processorHasAvx()) {
        zeroUpperVectorHalves();
    }
#endif
}

} // namespace tovrin
