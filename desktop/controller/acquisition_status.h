#pragma once

// The status object the session log's run events and the last-stop record
// share: the run's elapsed time and, per measured input, its configuration
// and how many samples the run published.

#include "core/channel_descriptor.h"
#include "engine/acquisition_snapshot.h"

#include <QJsonObject>

#include <vector>

namespace tovrin::desktop {

// "elapsedSeconds" and "inputs": one object per channel whose calculated flag
// is clear (so neither formula channels nor the "/voltage" companions), in
// list order, with "id", "configuredSps", "gain", "sixWire" and, when the
// snapshot has a live status of that id, "publishedSamples" as a decimal
// text (counts may exceed what a JSON number holds exactly).
QJsonObject acquisitionStatusJson(const AcquisitionSnapshot& snapshot, const std::vector<ChannelDescriptor>& channels);

} // namespace tovrin::desktop
