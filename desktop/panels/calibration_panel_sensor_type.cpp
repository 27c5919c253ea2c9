// The two sensor-type selectors, one per tab, showing the same choice.

#include "desktop/panels/calibration_panel.h"

#include "core/physical_quantities.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/combo_options_model.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace tovrin::desktop {

namespace {

// The measurement type the firmware reports, else the one the input implies.
std::uint8_t measurementTypeCode(const ChannelDescriptor& channel) {
    // The reported type counts only when the list of supported types is not empty; otherwise the
    // input kind decides.
    if (channel.measurementType && !channel.measurementType->supported.empty()) {
        return static_cast<std::uint8_t>(channel.measurementType->current);
    }
    switch (channel.input) {
    case InputKind::voltage: return static_cast<std::uint8_t>(MeasurementType::voltage);
    case InputKind::iepe: return static_cast<std::uint8_t>(MeasurementType::iepe);
    // Any other input kind shares the bridge code, so a change among those kinds does not alter
    // the selector key.
    default: return static_cast<std::uint8_t>(MeasurementType::bridge);
    }
}

// Pairs the label shown with the category key stored as item data. The custom entry is listed only
// while the channel already has that category, as onSensorTypeChanged has nothing to set for it.
QList<ComboOption> sensorTypeOptions(const ChannelDescriptor& channel) {
    QList<ComboOption> options;
    const QString custom = QString::fromUtf8(kCustomQuantity.data(), static_cast<qsizetype>(kCustomQuantity.size()));
    if (channel.physicalQuantity && channel.physicalQuantity->category == kCustomQuantity) {
        options.append({quantityLabel(channel), custom});
    }
    for (const QuantityCategory& category : quantityCategories()) {
        options.append({tr(category.label),
                        QString::fromUtf8(category.key.data(), static_cast<qsizetype>(category.key.size()))});
    }
    return options;
}

} // namespace

// The models are rebuilt only for another channel or measurement type, so
// that a list the user holds open survives the refreshes.
void CalibrationPanel::refreshSensorTypeSelectors() {
    const ChannelDescriptor* channel = controller_->selectedChannel();
    // Stays empty without a channel. Two empty keys compare equal, so repeated refreshes with
    // nothing selected do not force a rebuild.
    std::optional<SensorTypeKey> key;
    if (channel) {
        key = SensorTypeKey{channel->id, measurementTypeCode(*channel)};
    }
    const bool force = key != sensorTypeState_;
    sensorTypeState_ = key;

    // Calculated and TTL channels get an empty list and the same placeholder as no selection.
    const bool typed = channel && !channel->calculated && !isTtlInput(*channel);
    const QList<ComboOption> options = typed ? sensorTypeOptions(*channel) : QList<ComboOption>();
    const QString placeholder = typed ? tr("请选择传感器类型") : tr("请先在左侧选择物理通道");
    const QString category =
        channel && channel->physicalQuantity ? QString::fromStdString(channel->physicalQuantity->category) : QString();
    for (QComboBox* selector : {nameplateSensorType_, loadingSensorType_}) {
        // Without the blocker, setting the index here would look like a choice made by the user.
        const QSignalBlocker block(selector);
        // Unchecked cast: both selectors must have been given a ComboOptionsModel before the first
        // refresh.
        static_cast<ComboOptionsModel*>(selector->model())->setOptions(options, force);
        selector->setPlaceholderText(placeholder);
        // Index -1 shows the placeholder. It stays for a channel without a category, and findData
        // returns it too when the key is not listed.
        int index = -1;
        if (!options.isEmpty() && !category.isEmpty()) {
            index = selector->findData(category, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
        }
        selector->setCurrentIndex(index);
    }
}

// Passes a choice to the controller when it is idle, no row is being captured and the session
// holds no unsaved work.
void CalibrationPanel::onSensorTypeChanged(QComboBox* selector) {
    const QVariant chosen = selector->currentData(Qt::UserRole);
    const bool allowed = controller_->selectedChannel() && chosen.isValid() && controller_->isIdle() &&
                         captureRow_ == -1 && !sessionDirty_;
    if (!allowed) {
        // The selector already displays the refused choice; the refresh puts the channel's own
        // category back in both tabs.
        refreshSensorTypeSelectors();
        return;
    }
    const QString key = chosen.toString();
    if (key.toStdString() == kCustomQuantity) {
        return;
    }
    // After a failed call the selectors go back to what the channel holds.
    if (!controller_->setSensorType(key)) {
        refreshSensorTypeSelectors();
    }
}

} // namespace tovrin::desktop
