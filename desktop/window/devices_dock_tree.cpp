// The device tree: rebuilt from the page's channel list, never patched; the
// program's own changes block the tree's signals, so that only the user's
// clicks select.
#include "desktop/window/devices_dock.h"

#include "core/channel_texts.h"
#include "core/runtime_text.h"
#include "desktop/displays/curve_palette.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <map>

namespace tovrin::desktop {

namespace {

// Set on channel items only. An empty value marks a device item, which is how the menu and the
// selection handler tell the two apart.
constexpr int kChannelIdRole = Qt::UserRole;
constexpr int kDeviceIdRole = Qt::UserRole + 1;
constexpr int kDotSize = 12;

QPixmap colourDot(std::size_t index) {
    QPixmap dot(kDotSize, kDotSize);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(defaultCurveColor(index));
    // The colour index is the channel's position in the whole list, not within its device, so a
    // second device goes on where the first stopped.
    painter.drawEllipse(QRect(2, 2, 8, 8));
    return dot;
}

} // namespace

void DevicesDock::rebuildDeviceTree(const std::vector<ChannelDescriptor>& channels, bool replayPage,
                                    const std::string& selectedId) {
    replayPage_ = replayPage;
    {
        // Clearing the tree and adding items can change the selection, so the block covers the
        // whole refill. It ends with this scope; the selection sync below sets its own.
        const QSignalBlocker quiet(deviceTree_);
        deviceTree_->clear();
        std::map<std::string, QTreeWidgetItem*> devices;
        for (std::size_t index = 0; index < channels.size(); ++index) {
            const ChannelDescriptor& channel = channels[index];
            // The reference points into the map: a new device id starts as null, and assigning the
            // new item stores it for later channels. Devices thus appear in the order of their
            // first channel, even when their channels are interleaved.
            QTreeWidgetItem*& device = devices[channel.deviceId];
            if (device == nullptr) {
                device = new QTreeWidgetItem(deviceTree_);
                device->setText(0, deviceLabelWithoutPort(channel));
                device->setData(0, kDeviceIdRole, QString::fromStdString(channel.deviceId));
                device->setExpanded(true);
            }
            auto* item = new QTreeWidgetItem(device);
            item->setText(0, translateCoreLabel(channel.name));
            item->setIcon(0, QIcon(colourDot(index)));
            item->setData(0, kChannelIdRole, QString::fromStdString(channel.id));
            if (!replayPage) {
                item->setFlags(item->flags() | Qt::ItemIsEditable);
            }
        }
    }
    syncDeviceTreeSelection(selectedId);
}

void DevicesDock::syncDeviceTreeSelection(const std::string& selectedId) {
    // Only the tree's own signals are blocked. Its selection model still reports to the view, so
    // the highlight moves.
    const QSignalBlocker quiet(deviceTree_);
    const QString id = QString::fromStdString(selectedId);
    // The walk visits a device before its channels. Device items have no channel id, so an empty
    // selectedId already matches the first of them.
    for (QTreeWidgetItemIterator it(deviceTree_); *it != nullptr; ++it) {
        if ((*it)->data(0, kChannelIdRole).toString() == id) {
            deviceTree_->setCurrentItem(*it);
            return;
        }
    }
    deviceTree_->setCurrentItem(nullptr);
}

void DevicesDock::showDeviceTreeMenu(const QPoint& position) {
    if (replayPage_) {
        return;
    }
    QTreeWidgetItem* item = deviceTree_->itemAt(position);
    if (item == nullptr || item->data(0, kChannelIdRole).toString().isEmpty()) {
        return;
    }
    // Must come before the menu opens, because the rename action works on the current item.
    // Signals are not blocked here, so a right click on another channel also chooses it.
    deviceTree_->setCurrentItem(item);
    // The position is relative to the viewport, not to the tree's frame, and is mapped from there.
    deviceTreeMenu_->popup(deviceTree_->viewport()->mapToGlobal(position));
}

void DevicesDock::treeSelectionChanged() {
    QTreeWidgetItem* item = deviceTree_->currentItem();
    if (item == nullptr) {
        return;
    }
    const QString channelId = item->data(0, kChannelIdRole).toString();
    if (!channelId.isEmpty()) {
        emit channelItemChosen(channelId);
    } else {
        emit deviceItemChosen(item->text(0));
    }
}

} // namespace tovrin::desktop
