// The two side docks: the devices dock on the left, the properties dock on
// the right, their width handles, and what their clicks reach of the window.
#include "desktop/window/main_window.h"

#include "core/translation.h"
#include "desktop/window/channel_name_delegate.h"
#include "desktop/window/deferred_channel_rename.h"
#include "desktop/window/devices_dock.h"
#include "desktop/window/properties_dock.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/side_dock_resize_handle.h"
#include "desktop/window/window_sizes.h"

#include <QTabBar>
#include <QTreeWidget>

namespace tovrin::desktop {

void MainWindow::buildSideDocks() {
    parts_.devices = new DevicesDock(this);
    parts_.devicesDock = parts_.devices;
    addDockWidget(Qt::LeftDockWidgetArea, parts_.devices);
    parts_.properties = new PropertiesDock(this);
    parts_.propertiesDock = parts_.properties;
    addDockWidget(Qt::RightDockWidgetArea, parts_.properties);
    parts_.properties->show();
    resizeDocks({parts_.devices, parts_.properties}, {kDevicesDockBuiltWidth, kPropertiesDockBuiltWidth},
                Qt::Horizontal);

    new SideDockResizeHandle(this, parts_.devices, parts_.workspaces, QStringLiteral("deviceDockResizeHandle"),
                             desktop::tr("拖动调整设备与通道的宽度"));
    new SideDockResizeHandle(this, parts_.properties, parts_.workspaces, QStringLiteral("propertiesDockResizeHandle"),
                             desktop::tr("拖动调整通道属性的宽度"));
}

void MainWindow::connectSideDocks() {
    DevicesDock* devices = parts_.devices;
    devices->setStatusRefresh([this] { refreshStatusPanel(); });
    // A name typed into the tree goes to the controller, which keeps it and
    // rebuilds the tree; the tree's own item is never written.
    QTreeWidget* tree = devices->deviceTree();
    tree->setItemDelegate(new ChannelNameDelegate(tree, deferredChannelRename(*controller_, state_, this)));
    connect(devices, &DevicesDock::renameRequested, this, &MainWindow::editChannelNameInTree);
    connect(devices, &DevicesDock::channelItemChosen, this,
            [this](const QString& channelId) { chooseChannel(channelId.toStdString(), true); });
    connect(devices, &DevicesDock::deviceItemChosen, this, &MainWindow::showDeviceSummary);

    connect(parts_.properties, &PropertiesDock::editChannelRequested, this, [this] {
        if (parts_.workspaceTabs != nullptr) {
            parts_.workspaceTabs->setCurrentIndex(tabOfWorkspace(static_cast<int>(Workspace::Configuration)));
        }
    });

    ReplayWorkspace* replay = parts_.replayWorkspace;
    connect(replay, &ReplayWorkspace::recordSnapshotShown, this, &MainWindow::recordSnapshotShown);
    connect(replay, &ReplayWorkspace::playbackStateChanged, this, &MainWindow::refreshStatusPanel);
    connect(replay, &ReplayWorkspace::replayChannelsRebuilt, this, [this] {
        if (state_.page == kReplayPage) {
            rebuildDeviceTree();
        }
    });
}

} // namespace tovrin::desktop
