/*
 * Renames the selected channel through a modal dialog. The page only collects the text: it turns
 * the request down while a recording is open, and otherwise passes id and name to the controller.
 */
#include "desktop/window/configuration_page.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"

#include <QInputDialog>
#include <QLineEdit>

namespace tovrin::desktop {

namespace {

// Equals ChannelNameDelegate::kMaximumNameLength and the 64 written in the dialog's label; change
// all three together.
constexpr int kMaximumNameLength = 64;

} // namespace

// Stopping counts too, because the recording is still being finished then.
bool ConfigurationPage::recordingActive() const {
    const RecordingWriter::State state = controller_.snapshot().recording.state;
    return state == RecordingWriter::State::Recording || state == RecordingWriter::State::Stopping;
}

void ConfigurationPage::renameChannelDialog() {
    const ChannelDescriptor* channel = controller_.selectedChannel();
    if (channel == nullptr) {
        return;
    }
    // Copied before exec(), whose event loop may let the channel list change under the pointer.
    const std::string id = channel->id;
    const QString name = QString::fromStdString(channel->name);
    if (recordingActive()) {
        notice_(desktop::tr("请先停止记录并等待保存完成，再修改通道名称"));
        return;
    }
    QInputDialog dialog(window());
    dialog.setObjectName(QStringLiteral("channelNameEditor"));
    dialog.setWindowTitle(desktop::tr("修改通道名"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(desktop::tr("通道名称（1～64个字符，修改后自动保存）"));
    dialog.setTextValue(name);
    dialog.setOkButtonText(desktop::tr("保存"));
    dialog.setCancelButtonText(desktop::tr("取消"));
    // QInputDialog has no length limit of its own, so it is set on the inner line edit.
    if (auto* editor = dialog.findChild<QLineEdit*>()) {
        editor->setMaxLength(kMaximumNameLength);
    }
    dialog.resize(440, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // The controller checks the name and reports a refusal itself.
    controller_.renameChannel(id, dialog.textValue());
}

} // namespace tovrin::desktop
