/*
 * Turns a task definition's mode and trigger fields into the forms used outside the task panel.
 */
#include "desktop/controller/acquisition_task_definition.h"

#include <stdexcept>

namespace tovrin::desktop {

const char* acquisitionTaskModeName(AcquisitionTaskMode mode) {
    switch (mode) {
    case AcquisitionTaskMode::normal:
        return "normal";
    case AcquisitionTaskMode::periodic:
        return "periodic";
    case AcquisitionTaskMode::timed:
        return "timed";
    case AcquisitionTaskMode::countdown:
        return "countdown";
    case AcquisitionTaskMode::trigger:
        return "trigger";
    }
    // Reached only by a value outside the enumerators, such as one cast from a stored integer.
    throw std::invalid_argument("Unknown acquisition task mode");
}

std::vector<TriggerCondition> effectiveTriggerConditions(const AcquisitionTaskDefinition& definition) {
    // A list with entries replaces the simple form's fields outright; the two are not merged.
    if (!definition.triggerConditions.empty()) {
        return definition.triggerConditions;
    }
    return {TriggerCondition{definition.triggerChannel, definition.condition, definition.threshold,
                             definition.upperThreshold, 1}};
}

} // namespace tovrin::desktop
