// The settings that hold back starting (a bridge sensor's unsaved nameplate,
// an input configuration not yet applied): which channel they belong to,
// the text that says so, and the way to them. They may belong to a channel
// that is not selected, where nothing on the screen shows them.
#include "desktop/window/configuration_page.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/nameplate_editor.h"

#include <algorithm>

namespace tovrin::desktop {

namespace {

QString channelName(const Controller& controller, const std::string& channelId) {
    const std::vector<ChannelDescriptor>& channels = controller.channels();
    const auto found = std::find_if(channels.begin(), channels.end(),
                                    [&](const ChannelDescriptor& channel) { return channel.id == channelId; });
    return found != channels.end() ? translateCoreLabel(found->name) : QString::fromStdString(channelId);
}

} // namespace

ConfigurationPage::PendingChannel ConfigurationPage::pendingChannel() const {
    // The selected channel's own settings first: they are the ones in view.
    const std::string& selected = controller_.selectedChannelId();
    const std::vector<std::string> drafts = nameplateEditor_->drafts().bridgeDraftChannels();
    if (std::find(drafts.begin(), drafts.end(), selected) != drafts.end()) {
        return {selected, true};
    }
    if (!drafts.empty()) {
        return {drafts.front(), true};
    }
    for (const auto& [group, configuration] : pendingInputConfigurations_) {
        for (const ChannelDescriptor& channel : controller_.channels()) {
            if (channel.groupId == group) {
                return {channel.id, false};
            }
        }
    }
    return {};
}

QString ConfigurationPage::pendingSettingsReason() const {
    const PendingChannel pending = pendingChannel();
    if (pending.channelId.empty()) {
        return hasPendingSettings() ? desktop::tr("请先应用或放弃待生效的通道配置") : QString();
    }
    const QString name = channelName(controller_, pending.channelId);
    return pending.nameplate ? desktop::tr("通道“%1”的传感器铭牌参数尚未保存，请先保存或放弃修改").arg(name)
                             : desktop::tr("通道“%1”所在采样组的输入配置尚未应用，请先应用或放弃").arg(name);
}

void ConfigurationPage::showPendingSettings() {
    const PendingChannel pending = pendingChannel();
    if (pending.channelId.empty()) {
        return;
    }
    if (pending.nameplate) {
        // The nameplate form is on the calibration page, with its channel.
        openChannelCalibration(pending.channelId);
    } else {
        selectChannelGuarded(pending.channelId);
    }
}

} // namespace tovrin::desktop
