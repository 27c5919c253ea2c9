/*
 * Gathers the controller's current channels, definitions and device details into one set of inputs
 * and has composeRecordingMetadata turn them into the text that startRecording hands to the
 * engine.
 */
#include "desktop/controller/controller.h"

#include "core/software_version.h"
#include "desktop/controller/recording_metadata_writer.h"

#include <QDateTime>

namespace tovrin::desktop {

QString Controller::buildRecordingMetadata() const {
    RecordingMetadataInputs inputs;
    inputs.softwareVersion = QString::fromLatin1(softwareVersion);
    inputs.realDevices = realDevices_;
    inputs.deviceInfo = deviceDescription_;
    inputs.createdAt = QDateTime::currentDateTimeUtc();
    inputs.channels = channels_;
    inputs.filterDefinitions = lowPassDefinitions_;
    inputs.calculatedDefinitions = mathDefinitions_;
    // Without a layout provider, an empty object is passed.
    inputs.displayLayout = displayLayoutProvider_ ? displayLayoutProvider_() : QJsonObject();
    return composeRecordingMetadata(inputs);
}

} // namespace tovrin::desktop
