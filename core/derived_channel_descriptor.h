#pragma once

#include "core/channel_descriptor.h"
#include "core/math_channel_definition.h"

namespace tovrin {

// Scale revisions of derived channels; their samples are already in
// engineering units, so the scale is the identity.
inline constexpr const char* kCalculatedScaleRevision = "math-1";

// The descriptor of a filter channel over its physical input.
ChannelDescriptor filterChannelDescriptor(const ChannelDescriptor& input, const MathChannelDefinition& definition);

// The descriptor of a calculated channel whose first input is base.
ChannelDescriptor calculatedChannelDescriptor(const ChannelDescriptor& base, const MathChannelDefinition& definition);

} // namespace tovrin
