// What a change in a row editor does. Every change goes to the controller at
// once; the controller reports a refusal itself, and the table is rebuilt so
// that the editor shows the channel's real state again. A successful change
// brings its own rebuild through the controller's channel-list and
// selection signals.
#include "desktop/panels/channel_row_editors.h"

#include "core/physical_quantities.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/low_pass_dialog.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QTableView>

namespace tovrin::desktop {

namespace {

constexpr int kMaximumQuantityLabelLength = 64;

const QString& customCategory() {
    static const QString key =
        QString::fromLatin1(kCustomQuantity.data(), static_cast<qsizetype>(kCustomQuantity.size()));
    return key;
}

} // namespace

const ChannelDescriptor* ChannelRowEditors::listedChannel(const std::string& channelId) const {
    return model_->channelAt(model_->rowOfChannel(channelId));
}

void ChannelRowEditors::measurementTypeChosen(const std::string& channelId, int type) {
    if (isCalibrationBusyFor(controller_, calibration(), channelId)) {
        rebuild();
        return;
    }
    if (!controller_.setInputMode(channelId, static_cast<MeasurementType>(type))) {
        rebuild();
        return;
    }
    if (!calibration().isBusy()) {
        controller_.selectChannel(channelId);
    }
}

void ChannelRowEditors::inputSettingChosen(const std::string& channelId,
                                           const std::function<bool(const ChannelDescriptor&)>& change) {
    const ChannelDescriptor* channel = listedChannel(channelId);
    if (channel != nullptr && !isCalibrationBusyFor(controller_, calibration(), channelId) && change(*channel)) {
        if (!calibration().isBusy()) {
            controller_.selectChannel(channelId);
        }
        return;
    }
    rebuild();
}

void ChannelRowEditors::rateChosen(const std::string& channelId, int rateIndex) {
    if (!controller_.isIdle()) {
        return;
    }
    const ChannelDescriptor* channel = listedChannel(channelId);
    if (channel == nullptr || rateIndex < 0 || static_cast<std::size_t>(rateIndex) >= channel->supportedRates.size()) {
        rebuild();
        return;
    }
    const SampleRate rate = channel->supportedRates[static_cast<std::size_t>(rateIndex)];
    // Applying selects the channel: not away from an unfinished calibration,
    // whose points would then go to the wrong channel, and not under it.
    if (calibration().isBusy()) {
        if (channelId != controller_.selectedChannelId() && callbacks_.notice) {
            callbacks_.notice(desktop::tr("请先保存或取消当前标定，再切换通道。"));
        }
        rebuild();
        return;
    }
    controller_.selectChannel(channelId);
    if (const ChannelDescriptor* selected = controller_.selectedChannel();
        selected != nullptr && selected->id == channelId) {
        controller_.applyInputConfiguration({rate, selected->gain, selected->sixWire});
    }
    rebuild();
}

void ChannelRowEditors::quantityChosen(const std::string& channelId, const QString& category) {
    if (isCalibrationBusyFor(controller_, calibration(), channelId)) {
        rebuild();
        return;
    }
    // The quantity already shown changes nothing: choosing it again would
    // take its default unit back and drop the drafts made for the unit in
    // use. ("自定义…" opens the label's dialog again.)
    const ChannelDescriptor* channel = listedChannel(channelId);
    const QString shown = channel != nullptr && channel->physicalQuantity
                              ? QString::fromStdString(channel->physicalQuantity->category)
                              : QString();
    if (channel != nullptr && category != customCategory() && category == shown) {
        return;
    }
    if (category == customCategory()) {
        if (channel != nullptr) {
            QMetaObject::invokeMethod(this, [this, channelId] { editCustomQuantity(channelId); },
                                      Qt::QueuedConnection);
        }
        return;
    }
    // The "自动" item's empty category clears the quantity.
    if (!controller_.setChannelQuantity(channelId, category, QString(), true)) {
        rebuild();
    }
}

void ChannelRowEditors::editCustomQuantity(const std::string& channelId) {
    const ChannelDescriptor* channel = listedChannel(channelId);
    if (channel == nullptr) {
        return; // the channel left while the request waited
    }
    const bool custom = channel->physicalQuantity && channel->physicalQuantity->category == kCustomQuantity;
    QInputDialog dialog(table_->window());
    dialog.setObjectName(QStringLiteral("physicalQuantityEditor"));
    dialog.setWindowTitle(desktop::tr("自定义物理量"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(desktop::tr("物理量名称"));
    dialog.setTextValue(custom ? QString::fromStdString(channel->physicalQuantity->label) : QString());
    dialog.setOkButtonText(desktop::tr("保存"));
    dialog.setCancelButtonText(desktop::tr("取消"));
    if (auto* editor = dialog.findChild<QLineEdit*>()) {
        editor->setMaxLength(kMaximumQuantityLabelLength);
    }
    // The channel list may change while the dialog runs: only the id is used
    // from here on.
    channel = nullptr;
    if (dialog.exec() != QDialog::Accepted) {
        rebuild();
        return;
    }
    // The controller checks the label and reports a refusal itself.
    if (!controller_.setChannelQuantity(channelId, customCategory(), dialog.textValue(), true)) {
        rebuild();
    }
}

void ChannelRowEditors::editChannelLowPass(const std::string& channelId) {
    editLowPass(controller_, channelId, table_->window());
}

} // namespace tovrin::desktop
