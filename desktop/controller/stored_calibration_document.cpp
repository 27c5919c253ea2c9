/*
 * Picks one source for a channel's stored curve, the instrument's record or the archive file, and
 * returns it as a JSON document.
 */
#include "desktop/controller/stored_calibration_document.h"

#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"

namespace tovrin::desktop {

QJsonObject readStoredCalibrationDocument(const ChannelDescriptor* channel, bool realDevices, DataSource* source) {
    if (!channel || channel->calculated) {
        return {};
    }
    if (realDevices && source) {
        // The record is read from the device itself, not through the engine.
        const DataSource& device = source->deviceFor(channel->id);
        // A device that supports the record settles the matter: having none gives an empty object,
        // not the archive's curve. Only devices without that support fall through to the archive.
        if (device.supportsPortableCalibration()) {
            const std::optional<vmt620::PortableCalibration> record = device.portableCalibration();
            return record ? voltageLoadingDocument(*channel, *record) : QJsonObject();
        }
    }
    return readCalibrationDocument(storedBridgeCalibrationFilePath(*channel, realDevices),
                                   CalibrationFileKind::localArchive);
}

} // namespace tovrin::desktop
