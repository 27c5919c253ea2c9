#include "desktop/controller/stored_calibration_document.h"

#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"

namespace tovrin::desktop {

QJsonObject storedBridgeCalibrationDocument(const ChannelDescriptor& channel, DataSource& source, bool realDevices) {
    if (realDevices) {
        DataSource& device = source.deviceFor(channel.id);
        if (device.supportsPortableCalibration()) {
            const std::optional<vmt620::PortableCalibration> record = device.portableCalibration();
            return record ? voltageLoadingDocument(channel, *record) : QJsonObject();
        }
    }
    return readCalibrationDocument(storedBridgeCalibrationFilePath(channel, realDevices),
                                   CalibrationFileKind::localArchive);
}

} // namespace tovrin::desktop
