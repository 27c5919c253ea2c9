// The channel-selection guards: a calibration under way keeps its channel
// selected, so that its points cannot go to another channel.
#include "desktop/window/configuration_page.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/calibration_access.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/nameplate_drafts.h"

#include <QTimer>
#include <QTreeWidget>

namespace tovrin::desktop {

namespace {

QString unfinishedCalibrationNotice() {
    return desktop::tr("请先保存或取消当前标定，再切换通道。");
}

} // namespace

void ConfigurationPage::selectChannelGuarded(const std::string& channelId) {
    const int page = currentPage();
    const bool guarded = page == kConfigurationPage || page == kCalibrationPage;
    if (guarded && channelId != controller_.selectedChannelId() && calibration().isBusy()) {
        notice_(unfinishedCalibrationNotice());
        // The table's selection goes back to the calibrating channel once the
        // click that moved it is over.
        QTimer::singleShot(0, this, [this] { rebuildChannelTable(); });
        return;
    }
    controller_.selectChannel(channelId);
}

void ConfigurationPage::openChannelCalibration(const std::string& channelId) {
    const ChannelDescriptor* channel = configModel_->channelAt(configModel_->rowOfChannel(channelId));
    if (channel == nullptr || channel->calculated || isTtlChannel(*channel)) {
        return;
    }
    if (channelId != controller_.selectedChannelId() && calibration().isBusy()) {
        notice_(unfinishedCalibrationNotice());
        return;
    }
    controller_.selectChannel(channelId);
    calibration().selectMethodTabForChannel();
    if (hooks_.showCalibrationTab) {
        hooks_.showCalibrationTab();
    }
}

void ConfigurationPage::editChannelNameInTree(QTreeWidgetItem* item) {
    if (currentPage() == kReplayPage || item == nullptr ||
        item->data(0, ChannelModel::ChannelIdRole).toString().isEmpty()) {
        return;
    }
    if (recordingActive()) {
        notice_(desktop::tr("请先停止记录并等待保存完成，再修改通道名称"));
        return;
    }
    if (QTreeWidget* tree = item->treeWidget()) {
        tree->editItem(item, 0);
    }
}

} // namespace tovrin::desktop
