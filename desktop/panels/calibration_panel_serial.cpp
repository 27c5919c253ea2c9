// Sensor serial numbers typed on either tab: one draft per channel until it
// is saved or discarded.

#include "desktop/panels/calibration_panel.h"

#include "desktop/controller/controller.h"
#include "desktop/panels/scoped_connection.h"

#include <QLineEdit>
#include <QPushButton>

#include <limits>

namespace tovrin::desktop {

// An emptied editor is also a draft: presence in the map counts, not the text.
bool CalibrationPanel::hasSerialDraft() const {
    return serialDrafts_.count(controller_->selectedChannelId()) != 0;
}

// Empty when there is no draft or its text is unusable, 0 for an emptied editor, otherwise the
// number typed.
std::optional<std::uint32_t> CalibrationPanel::serialDraftValue() const {
    const auto draft = serialDrafts_.find(controller_->selectedChannelId());
    if (draft == serialDrafts_.end()) {
        return std::nullopt;
    }
    if (draft->second.isEmpty()) {
        return 0U;
    }
    bool parsed = false;
    const qulonglong value = draft->second.toULongLong(&parsed, 10);
    // Parsing in 64 bits lets the range test see the overflow: 4294967295 is accepted, while
    // 4294967296 is refused instead of wrapping to 0.
    if (!parsed || value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

namespace {

// Accepts null, so callers can pass the selected channel unchecked.
bool isPhysicalBridge(const ChannelDescriptor* channel) {
    return channel && !channel->calculated && channel->input == InputKind::bridge;
}

} // namespace

void CalibrationPanel::onSerialTextEdited(const QString& text) {
    const ChannelDescriptor* channel = controller_->selectedChannel();
    if (!isPhysicalBridge(channel)) {
        return;
    }
    // Stored before the sync, which copies the draft into the other tab's editor and may drop it
    // again.
    serialDrafts_[channel->id] = text;
    syncSerialEditors();
    refresh();
    emit sensorSerialDraftChanged();
}

// Both editors show the draft, or else the stored serial number; a draft
// that says what is stored already is no draft.
void CalibrationPanel::syncSerialEditors() {
    const ChannelDescriptor* channel = controller_->selectedChannel();
    QString shown;
    // A stored "unknown" shows as an empty editor.
    if (channel && !channel->calculated && channel->sensor.serial != "unknown") {
        shown = QString::fromStdString(channel->sensor.serial);
    }
    if (isPhysicalBridge(channel)) {
        const auto draft = serialDrafts_.find(channel->id);
        if (draft != serialDrafts_.end()) {
            const std::optional<std::uint32_t> value = serialDraftValue();
            // Zero is written as empty text to match an unknown serial. With "1234" stored, a
            // draft of "01234" becomes "1234" and is dropped; "12x" has no value and stays as
            // typed.
            const QString written = value && *value != 0 ? QString::number(*value) : QString();
            if (value && written == shown) {
                serialDrafts_.erase(draft);
            } else {
                shown = draft->second;
            }
        }
    }
    for (QLineEdit* editor : {nameplateSensorSerial_, loadingSensorSerial_}) {
        // setText moves the cursor to the end, so the editor being typed in is left alone when its
        // text already matches.
        if (editor->text() != shown) {
            editor->setText(shown);
        }
    }
}

void CalibrationPanel::discardSerialDraft() {
    serialDrafts_.erase(controller_->selectedChannelId());
    syncSerialEditors();
    refresh();
    emit sensorSerialDraftChanged();
}

void CalibrationPanel::saveSensorSerial() {
    if (!saveLoadingSensorSerial_->isEnabled()) {
        return;
    }
    const std::optional<std::uint32_t> serial = serialDraftValue();
    const ChannelDescriptor* channel = controller_->selectedChannel();
    // The serial number is written together with the bridge settings, so without them there is
    // nothing to send.
    if (!serial || !channel || !channel->sensor.bridgeSettings) {
        return;
    }
    // Copied before the write, during which the controller may replace the channel.
    const BridgeSettings settings = *channel->sensor.bridgeSettings;
    bool written = false;
    {
        const ScopedConnection route = routeMessagesToStatus();
        written = controller_->writeSensorSettings(settings, *serial);
    }
    // After a failed write the draft stays, so the typed number is not lost.
    if (written) {
        discardSerialDraft();
    }
}

} // namespace tovrin::desktop
