// The nameplate form's handlers and the pending input settings' buttons.
#include "desktop/window/configuration_page.h"

#include "desktop/controller/controller.h"
#include "desktop/panels/nameplate_editor.h"

namespace tovrin::desktop {

void ConfigurationPage::nameplateEdited() {
    if (!nameplateEditor_->edited()) {
        return;
    }
    // A calculated channel's properties text shows its nameplate.
    const ChannelDescriptor* selected = controller_.selectedChannel();
    if (selected != nullptr && (selected->calculated || selected->deviceCalculated) &&
        hooks_.writeChannelProperties) {
        hooks_.writeChannelProperties();
    }
    if (hooks_.refresh) {
        hooks_.refresh();
    }
}

void ConfigurationPage::sensitivityUnitChanged(int index) {
    nameplateEditor_->sensitivityUnitChanged(index);
}

void ConfigurationPage::saveNameplate() {
    if (!nameplateEditor_->save()) {
        return;
    }
    // Saved or refused, the form shows what the channel has now (a refused
    // draft is kept and shown again).
    rebuildChannelTable();
}

void ConfigurationPage::discardNameplate() {
    nameplateEditor_->discard();
    rebuildChannelTable();
}

void ConfigurationPage::dropBridgeDraft(const std::string& channelId) {
    nameplateEditor_->drafts().dropBridgeDraft(channelId);
}

void ConfigurationPage::applyPendingSettings() {
    const ChannelDescriptor* selected = controller_.selectedChannel();
    if (selected == nullptr) {
        return;
    }
    const std::string group = selected->groupId;
    const auto held = pendingInputConfigurations_.find(group);
    if (held == pendingInputConfigurations_.end()) {
        rebuildChannelTable();
        return;
    }
    // A refused configuration stays held; the controller has said why.
    const InputConfiguration configuration = held->second;
    if (controller_.applyInputConfiguration(configuration)) {
        pendingInputConfigurations_.erase(group);
        rebuildChannelTable();
    }
}

void ConfigurationPage::discardPendingSettings() {
    const ChannelDescriptor* selected = controller_.selectedChannel();
    if (selected == nullptr) {
        return;
    }
    pendingInputConfigurations_.erase(selected->groupId);
    rebuildChannelTable();
}

} // namespace tovrin::desktop
