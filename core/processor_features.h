#pragma once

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

} // namespace tovrin
