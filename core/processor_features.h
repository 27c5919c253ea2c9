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

} // namespace tovrin
