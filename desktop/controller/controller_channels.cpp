/*
 * Keeps each channel's custom name and physical quantity in the application settings and lays them
 * over the descriptors that the engine reports. A change is written to the settings, and
 * loadChannelSettings then rebuilds channels_ and visibleChannels_ from the engine and the stored
 * values, so the lists are not edited in place. The selection is an id, selectedChannelId_, looked
 * up in channels_ when needed. A TEDS record goes to the engine and may also store a quantity,
 * which shows only after the next loadChannelSettings.
 */
#include "desktop/controller/controller.h"

#include "core/physical_quantities.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/controller/channel_helpers.h"
#include "desktop/controller/settings_keys.h"
#include "desktop/controller/teds_nameplate.h"

#include <QJsonObject>
#include <QSettings>
#include <QVariantMap>

#include <algorithm>
#include <iterator>

namespace tovrin::desktop {

namespace {

constexpr qsizetype kMaxChannelNameUnits = 64;

// 1 to 64 UTF-16 units, each printable: line breaks, tabs, other control
// characters and the halves of a surrogate pair are not.
bool isValidChannelName(const QString& text) {
    if (text.isEmpty() || text.size() > kMaxChannelNameUnits) {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](QChar unit) { return unit.isPrint(); });
}

// Stores the quantity as a map that loadChannelSettings turns back through JSON. It neither syncs
// nor reloads, so channels_ keeps the earlier quantity until the caller loads the settings again.
void storeQuantity(QSettings& settings, const std::string& channelId, const PhysicalQuantity& quantity) {
    settings.setValue(channelSettingsKey(kChannelQuantitiesGroup, channelId),
                      physicalQuantityToJson(quantity).toVariantMap());
}

} // namespace

void Controller::loadChannelSettings() {
    std::vector<ChannelDescriptor> channels = engine_->channels();
    const QSettings settings = applicationSettings();
    for (ChannelDescriptor& channel : channels) {
        const QString name = settings.value(channelSettingsKey(kChannelNamesGroup, channel.id)).toString();
        // A missing or empty entry leaves the name the engine gave the channel.
        if (!name.isEmpty()) {
            channel.name = toStdString(name);
        }
        const QVariantMap stored = settings.value(channelSettingsKey(kChannelQuantitiesGroup, channel.id)).toMap();
        // Assigned without a check for a stored entry, so the settings decide the quantity and
        // whatever the engine's descriptor carried is replaced.
        channel.physicalQuantity = physicalQuantityFromJson(QJsonObject::fromVariantMap(stored));
    }
    channels_ = std::move(channels);
    // Built from the updated channels_, so it carries the same names and quantities.
    // Device-calculated channels are left out here but can still be found by id in channels_.
    std::vector<ChannelDescriptor> visible;
    std::copy_if(channels_.begin(), channels_.end(), std::back_inserter(visible),
                 [](const ChannelDescriptor& channel) { return !channel.deviceCalculated; });
    visibleChannels_ = std::move(visible);
}

bool Controller::renameChannel(const std::string& channelId, const QString& name) {
    if (taskRunning()) {
        emit message(desktop::tr("请先停止采集任务。"));
        return false;
    }
    // Stopping blocks as well as Recording, because the recording is still being saved then. The
    // state is the one in the last snapshot taken.
    const RecordingWriter::State recording = snapshot_.recording.state;
    if (recording == RecordingWriter::State::Recording || recording == RecordingWriter::State::Stopping) {
        emit message(desktop::tr("请先停止记录并等待保存完成，再修改通道名称"));
        return false;
    }
    // Trimming comes before the check, so blanks at the ends do not count: 64 characters with a
    // space on either side pass, and a name of spaces alone becomes empty and is refused.
    const QString text = name.trimmed();
    if (!isValidChannelName(text)) {
        emit message(desktop::tr("通道名称需为1～64个可显示字符，不能包含换行"));
        return false;
    }
    if (!channels_.contains(channelId)) {
        emit message(desktop::tr("请选择要修改名称的通道"));
        return false;
    }
    QSettings settings = applicationSettings();
    settings.setValue(channelSettingsKey(kChannelNamesGroup, channelId), text);
    settings.sync();
    const bool saved = settings.status() == QSettings::NoError;

    // The lists are rebuilt before the signals, so receivers already see the new name. A failed
    // save changes only the message: the method still returns true, unlike setChannelQuantity,
    // which returns the save result.
    loadChannelSettings();
    emit channelsChanged();
    emit selectionChanged();
    refreshAcquisition();
    emit message(saved ? desktop::tr("通道名称已保存：") + text : desktop::tr("通道名称已修改，但本机保存失败"));
    return true;
}

bool Controller::setChannelQuantity(const std::string& channelId, const QString& category, const QString& label,
                                    bool useDefaultUnit) {
    if (!isIdle()) {
        return false;
    }
    // Calculated channels and unknown ids are refused without a message.
    const bool measured = std::any_of(channels_.begin(), channels_.end(), [&](const ChannelDescriptor& channel) {
        return channel.id == channelId && !channel.calculated;
    });
    if (!measured) {
        return false;
    }
    const std::optional<PhysicalQuantity> quantity = physicalQuantityFromJson(
        {{QStringLiteral("category"), category},
         {QStringLiteral("label"), label},
         {QStringLiteral("useDefaultUnit"), useDefaultUnit}});
    // Two empty texts ask for the stored quantity to be removed, so a quantity that cannot be
    // built is an error only when at least one text was given.
    const bool clearing = category.isEmpty() && label.isEmpty();
    if (!clearing && !quantity) {
        emit message(desktop::tr("物理量名称需为1～64个可显示字符，不能包含换行"));
        return false;
    }
    QSettings settings = applicationSettings();
    if (quantity) {
        storeQuantity(settings, channelId, *quantity);
    } else {
        settings.remove(channelSettingsKey(kChannelQuantitiesGroup, channelId));
    }
    settings.sync();
    const bool saved = settings.status() == QSettings::NoError;
    loadChannelSettings();
    emit channelsChanged();
    return saved;
}

// Changes only the stored value, and only for a channel that has a quantity with a default unit.
// The descriptor passed in stays as it was.
void Controller::clearQuantityDefaultUnit(const ChannelDescriptor& channel) {
    if (defaultQuantityUnit(channel).empty() || !channel.physicalQuantity) {
        return;
    }
    PhysicalQuantity quantity = *channel.physicalQuantity;
    quantity.useDefaultUnit = false;
    QSettings settings = applicationSettings();
    storeQuantity(settings, channel.id, quantity);
}

void Controller::selectChannel(const std::string& channelId) {
    if (!channels_.contains(channelId)) {
        return;
    }
    // Selecting the same channel again keeps the loaded multipoint data; only a real change of
    // channel drops it.
    if (channelId != selectedChannelId_) {
        clearLoadedMultipoint();
    }
    // The id must be set first, because syncSelectedDevice looks the channel up through it.
    selectedChannelId_ = channelId;
    syncSelectedDevice();
    emit selectionChanged();
    refreshAcquisition();
}

// Null when nothing is selected or the id has left the list. Do not keep the pointer across
// loadChannelSettings, which replaces channels_.
const ChannelDescriptor* Controller::selectedChannel() const {
    return channels_.find(selectedChannelId_);
}

void Controller::syncSelectedDevice() {
    const ChannelDescriptor* channel = selectedChannel();
    if (channel && realDevices_) {
        copySelectedDeviceDetails(*channel);
    }
}

// False means that neither the engine nor the settings were touched, since the checks come before
// the first change.
bool Controller::applyTedsNameplate(const std::string& channelId, const vmt620::TedsReadResult& read) {
    // A record is decoded only from a bridge-template image.
    if (!read.received || read.status != 0 || !read.record || !engine_) {
        return false;
    }
    const vmt620::TedsRecord& record = *read.record;
    if (record.unitCode > kLastDeviceUnitCode || !deviceUnitInfo(record.unitCode)) {
        return false;
    }
    // A serial number of zero is passed on as no serial number.
    const std::optional<std::uint32_t> serial =
        read.serialNumber == 0 ? std::nullopt : std::optional<std::uint32_t>(read.serialNumber);
    engine_->applyTedsNameplate(channelId, tedsBridgeSettings(record), serial, tedsSensorLabel(read, record));

    const std::string category = tedsQuantityCategory(record);
    if (!category.empty()) {
        QSettings settings = applicationSettings();
        // Stored with an empty label and the default unit off. Without a category, an earlier
        // stored quantity stays in place.
        storeQuantity(settings, channelId, PhysicalQuantity{category, {}, false});
    }
    return true;
}

} // namespace tovrin::desktop
