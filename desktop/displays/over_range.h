#pragma once

// How displays mark over-range values: one colour and one warning text.

namespace tovrin::desktop {

inline constexpr char overRangeColor[] = "#bf2026";
// A source text: displays show it through tr().
inline constexpr char overRangeWarning[] = "⚠ 超量程";

} // namespace tovrin::desktop
