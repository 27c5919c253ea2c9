#pragma once

// The devices dock "devicesDock": the tree of instruments and their channels
// "deviceTree" with its rename action, the device status card
// "sidebarDeviceInfo" with its pager and page slide. The dock fills the tree
// and the card from what the window hands it; the window routes what a click
// in the tree selects (a channel of the live list or of the recording, or a
// device's summary in the properties dock).
//
// The dock's frame is a scroll area "deviceSidebarScroll" with the
// sidebar's style sheet, at least 236 px wide; the width handle and the
// name editor of the tree's items are the window's dock set-up.

#include "core/channel_descriptor.h"
#include "desktop/window/status_texts.h"

#include <QDockWidget>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tovrin::desktop {

class DeviceStatusSlide;

class DevicesDock : public QDockWidget {
    Q_OBJECT

public:
    explicit DevicesDock(QWidget* parent);
    ~DevicesDock() override;

    QTreeWidget* deviceTree() const { return deviceTree_; }
    QAction* renameChannelAction() const { return renameChannelAction_; }
    // The dock's widget: the sidebar in a scroll area styled for the theme.
    QScrollArea* deviceSidebarScroll() const { return deviceSidebarScroll_; }
    QWidget* deviceSidebar() const { return deviceSidebar_; }
    QWidget* sidebarStatusCard() const { return sidebarStatusCard_; }
    QLabel* sidebarDeviceInfo() const { return sidebarDeviceInfo_; }
    DeviceStatusSlide* deviceStatusSlide() const { return deviceStatusSlide_; }
    QWidget* deviceStatusPager() const { return deviceStatusPager_; }
    QLabel* statusPageNumber() const { return statusPageNumber_; }
    QToolButton* previousDeviceStatus() const { return previousDeviceStatus_; }
    QToolButton* nextDeviceStatus() const { return nextDeviceStatus_; }

    // --- The tree (devices_dock_tree.cpp). Rebuilds and selection syncs
    // never reach the handlers; only clicks and the context menu do.
    // channels: the page's list; on the replay page nothing is editable and
    // no menu opens.
    void rebuildDeviceTree(const std::vector<ChannelDescriptor>& channels, bool replayPage,
                           const std::string& selectedId);
    // The current item follows the selected channel; an empty id makes the
    // first device current, an unknown one clears it.
    void syncDeviceTreeSelection(const std::string& selectedId);
    void showDeviceTreeMenu(const QPoint& position);

    // --- The status card (devices_dock_status.cpp).
    // Where the card's state comes from: the window's status refresh.
    void setStatusRefresh(std::function<void()> refresh) { statusRefresh_ = std::move(refresh); }
    // The page the user stepped to; empty when none.
    QString& currentDeviceStatusKey() { return currentDeviceStatusKey_; }
    void showDeviceStatus(const DeviceStatusView& view);
    // Steps delta pages on (wrapping) and slides the card over.
    void stepDeviceStatusPage(int delta);
    // Forgets the stepped page, so that the card follows the device chosen
    // in the selector again.
    void resetDeviceStatusPaging() { currentDeviceStatusKey_.clear(); }

signals:
    // A click made a channel item current (its id), or a device item (its text).
    void channelItemChosen(const QString& channelId);
    void deviceItemChosen(const QString& deviceLabel);
    // A double click or the rename action on an item.
    void renameRequested(QTreeWidgetItem* item);

private:
    void buildTree();
    void buildStatusCard(QWidget* sidebar);
    QToolButton* createDeviceStatusArrow(const QString& objectName, const QString& caption, const QString& arrow,
                                         int step);
    void treeSelectionChanged();

    QTreeWidget* deviceTree_ = nullptr;
    QAction* renameChannelAction_ = nullptr;
    QMenu* deviceTreeMenu_ = nullptr;
    QScrollArea* deviceSidebarScroll_ = nullptr;
    QWidget* deviceSidebar_ = nullptr;
    QWidget* sidebarStatusCard_ = nullptr;
    QLabel* sidebarDeviceInfo_ = nullptr;
    DeviceStatusSlide* deviceStatusSlide_ = nullptr;
    QWidget* deviceStatusPager_ = nullptr;
    QLabel* statusPageNumber_ = nullptr;
    QToolButton* previousDeviceStatus_ = nullptr;
    QToolButton* nextDeviceStatus_ = nullptr;

    bool replayPage_ = false;
    std::function<void()> statusRefresh_;
    std::vector<QString> deviceStatusKeys_;
    std::size_t deviceStatusIndex_ = 0;
    QString currentDeviceStatusKey_;
};

} // namespace tovrin::desktop
