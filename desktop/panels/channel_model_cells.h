#pragma once

// The texts of ChannelModel's cells, one function per kind of column. Internal
// to the model: only its own files include this header.

#include "core/channel_descriptor.h"
#include "desktop/panels/channel_model_readings.h"

#include <QString>
#include <QVariant>

namespace tovrin::desktop::channel_cells {

// Columns 0 to 7: the display text, or the tooltip where it differs; invalid
// for any other column. configurationTable: the unit column shows the
// quantity's default unit.
QVariant descriptionCell(const ChannelDescriptor& channel, int column, bool tooltip, bool configurationTable);

// The value column; reading null when the channel has no status.
QString valueText(const ChannelDescriptor& channel, const ChannelReading* reading);

// The status column with live readings of the run described by readings.
QString liveStatusText(const ChannelDescriptor& channel, const ChannelReading* reading,
                       const ChannelReadings& readings);

// The status column with readings at the replay cursor.
QString replayStatusText(const ChannelReading* reading);

} // namespace tovrin::desktop::channel_cells
