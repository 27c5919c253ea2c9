#pragma once

// The application's only top-level window. It assembles the objects that own
// the parts of the screen, lends the controller its display-layout provider,
// wires the controller's signals to the parts and runs the refresh; the
// parts keep their own state and read the shared facts from WindowState.
//
// The class is spread over files by concern:
//   main_window.cpp                     construction, destruction, the workspace,
//                                       status-bar notices, opening a recording,
//                                       the display-layout provider, the layout lock
//   main_window_ui.cpp                  buildUi: the widget tree
//   main_window_wiring.cpp              the controller's signals and their handlers
//   main_window_refresh.cpp             syncChannels and the refresh cycle
//   main_window_actions.cpp             preview, freeze, recording, opening a recording
//   main_window_devices.cpp             the scenario box and the connect button
//   main_window_status.cpp              the status presentation, inspector and device tree
//   main_window_configuration.cpp       the channel configuration table and its drafts
//   main_window_calibration.cpp         the calibration page's share of the handlers
//   main_window_live.cpp                the live display editor
//   main_window_replay.cpp              the open recording's changes and load progress
//   main_window_theme.cpp               theme switching and the padlock icon
//   main_window_docks.cpp               the docks' context menu
//   main_window_menus.cpp               the menus and what their actions reach
//   main_window_panel_layouts.cpp       the default dock layout, the presets,
//                                       the status-panel placements, focus mode
//   main_window_dialogs.cpp             the language and about dialogs, the
//                                       session log's folder
//   main_window_status_docking.cpp      the status dock's placement manager
//   main_window_layout_persistence.cpp  the window layout saved on close, restored at start
//   main_window_display_wiring.cpp      the live curve colours on the status table

#include "desktop/controller/controller.h"
#include "desktop/window/runtime_log_folder.h"
#include "desktop/window/window_parts.h"
#include "desktop/window/window_state.h"

#include <QJsonObject>
#include <QMainWindow>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class QCloseEvent;
class QMenu;
class QModelIndex;
class QStackedWidget;
class QTableView;
class QTreeWidgetItem;

namespace tovrin::desktop {

class ElidedLine;
class PlotRoomKeeper;
class PropertiesDockFold;
class ReplayWindowLink;
class StatusDocking;
class WindowMenus;
struct PageChannels;
struct StatusDockPlacement;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The two instrument factories go to the controller unchanged; services
    // let tests put the controller on their own clock and power backend.
    MainWindow(QWidget* parent, Controller::PortEnumerator portEnumerator, Controller::TransportFactory transportFactory,
               ControllerServices services = {});
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    Controller& controller() { return *controller_; }
    const Controller& controller() const { return *controller_; }
    const WindowState& windowState() const { return state_; }

    // Workspace numbers 0 configuration, 1 live, 2 replay, 3 calibration;
    // any other number does nothing.
    void setWorkspace(int workspace);
    // A text blank after trimming clears the status bar; any other shows for
    // 8 s, except that the port scan's repeated hint never replaces another
    // notice still in its time.
    void showStatusMessage(const QString& text);
    // Opens the recording for replay and shows the replay tab; false when the
    // controller refused it (the controller has reported why).
    bool openRecordingFile(const QString& path);
    // The live plot layout with "numericDisplays" set to the live cards' layout;
    // what a recording stores as its display layout.
    QJsonObject displayLayoutJson() const;
    // Locks or unlocks the measurement layout: decks, docks, the padlock and
    // "measurementLayoutLocked".
    void setLayoutLocked(bool locked);

    // Handlers of the controller's signals and of the widget tree's.
    void syncChannels();              // main_window_refresh.cpp
    void refresh();                   // main_window_refresh.cpp
    void rebuildChannelConfigTable(); // main_window_configuration.cpp
    void openChannelCalibration(const std::string& channelId);
    // The selection guard of the channel tables and the device tree, and the
    // tree's in-place rename (main_window_configuration.cpp).
    void selectChannelGuarded(const std::string& channelId);
    void editChannelNameInTree(QTreeWidgetItem* item);
    void editMeasurementDisplay(int frame); // main_window_live.cpp
    void onReplayChanged();                 // main_window_replay.cpp
    void updateReplayProgress();            // main_window_replay.cpp
    // The one path of a theme change at run time: every part restyles itself
    // in a fixed order; persist saves "ui/theme" (main_window_theme.cpp).
    void applyTheme(bool dark, bool persist);
    // Rearranges the docks for a status-dock placement.
    void applyStatusDockPlacement(const StatusDockPlacement& placement); // main_window_status_docking.cpp
    // The status dock's placement manager; null until the constructor made it.
    StatusDocking* statusDocking() const { return statusDocking_.get(); }
    // The window's context menu "panelsContextMenu"; the caller owns it.
    QMenu* createPopupMenu() override; // main_window_docks.cpp
    // The menus and their actions; null until buildUi made them.
    const WindowMenus* menus() const { return menus_; }

    // The dock layouts (main_window_panel_layouts.cpp). The default puts
    // the devices dock left, the properties dock right and the status dock
    // along the whole bottom edge. Presets 0 (properties over status on the
    // right), 1 (properties beside status at the bottom) and 2 (both as
    // tabs on the right, status in front; any other number) start from it.
    void restoreDefaultLayout();
    void applyPanelLayout(int preset);
    // The status dock across the whole bottom edge (true) or under the
    // middle column only.
    void setStatusPanelFullWidth(bool fullWidth);
    // Checks the placement the status dock has now; neither when it is not
    // docked at the bottom.
    void syncStatusPanelMenu();
    // Hides (on) or shows every dock.
    void setFocusMode(bool on);

    // The settings menu's dialogs and the folder of the session log
    // (main_window_dialogs.cpp). A folder that cannot be opened is reported
    // in the status bar.
    void showLanguageDialog();
    void showAboutDialog();
    void openRuntimeLogFolder();
    // What opens the folder; the desktop's default handler unless replaced.
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }

    // Handlers the widget tree connects (main_window_ui.cpp builds it).
    void showTabPage(int tab);                 // main_window_pages.cpp
    void workspacePageChanged(int page);       // main_window_pages.cpp
    void tableCurrentRowChanged(QTableView* view, const QModelIndex& current,
                                const QModelIndex& previous); // main_window_pages.cpp
    void scenarioActivated(int row);           // main_window_devices.cpp
    void toggleDeviceConnection();             // main_window_devices.cpp
    void updateDeviceSelector();               // main_window_devices.cpp
    void nameplateEdited();                    // main_window_nameplate.cpp
    void sensitivityUnitChanged(int index);    // main_window_nameplate.cpp
    void saveNameplate();                      // main_window_nameplate.cpp
    void discardNameplate();                   // main_window_nameplate.cpp
    void applyPendingSettings();               // main_window_nameplate.cpp
    void discardPendingSettings();             // main_window_nameplate.cpp
    void togglePreview();                      // main_window_actions.cpp
    void toggleFreeze();                       // main_window_actions.cpp
    void toggleRecording();                    // main_window_actions.cpp
    void openRecordingDialog();                // main_window_actions.cpp
    void excitationPreheatClicked(bool checked); // main_window_actions.cpp
    void showLiveCurveColours();               // main_window_display_wiring.cpp
    void onTaskStarted();                      // main_window_actions.cpp

protected:
    void closeEvent(QCloseEvent* event) override; // main_window_layout_persistence.cpp
    void showEvent(QShowEvent* event) override;

private:
    // Construction, in the order the constructor runs them.
    void setWindowIcons();
    void setDockLayoutOptions();
    void buildUi();             // main_window_ui.cpp
    void buildMenus();          // main_window_menus.cpp
    void connectMenus();        // main_window_menus.cpp
    void buildPages(QStackedWidget* workspaces); // main_window_ui.cpp
    void attachConfigurationPage(); // main_window_configuration.cpp
    void connectHeader();       // main_window_wiring.cpp
    void connectActionRows();   // main_window_wiring.cpp
    void connectPages();        // main_window_wiring.cpp
    void connectLate();         // main_window_wiring.cpp
    void connectController();   // main_window_wiring.cpp
    void restoreLayout();       // main_window_layout_persistence.cpp
    void attachStatusDocking(); // main_window_status_docking.cpp
    void applyStoredLayoutLock();
    // What the replay page reaches of the window (main_window_replay.cpp).
    std::unique_ptr<ReplayWindowLink> makeReplayWindowLink();

    // What the handlers hand on to the parts.
    void pageShown(int page);
    void onTedsApplied(const QString& channelId);                // main_window_wiring.cpp
    void onSelectionChanged();                                   // main_window_wiring.cpp
    void discardNameplateDrafts(const std::string& channelId);   // main_window_configuration.cpp
    void selectCalibrationMethodTab();                           // main_window_calibration.cpp
    void updateLayoutLockIcon();                                 // main_window_theme.cpp
    void setStatusDockingLocked(bool locked);                    // main_window_status_docking.cpp
    // Leaves the frozen display: the live plots follow the acquisition again.
    void leaveFrozenDisplay();                                   // main_window_actions.cpp
    // The frozen snapshots built while acquisition went on replace the
    // picture the plots were frozen with.
    void showFrozenSnapshots();                                  // main_window_actions.cpp
    // Devices may be switched: the controller is idle and no settings wait.
    bool devicesMayChange() const;                               // main_window_devices.cpp
    // Connects the instruments of a row of the scenario box; on failure,
    // false with the reason to show.
    bool connectScenarioRow(int row, QString& failureDetail);    // main_window_devices.cpp

    // The status presentation, the channel inspector and the device tree,
    // at their places in syncChannels and refresh (main_window_status.cpp).
    PageChannels currentPageChannels() const;
    void resetStatusModel();
    void rebuildDeviceTree();
    void syncDeviceTreeSelection();
    void updateInspector();
    void refreshStatusPanel();
    void resetDeviceStatusPaging();
    // "channelProperties" of the selected channel as configured, and after
    // a nameplate edit of a calculated channel.
    void writeChannelProperties();
    void writeEditedChannelProperties();
    void recordSnapshotShown(const ChannelDescriptor* channel);
    // The side docks and their connections (main_window_side_docks.cpp).
    void buildSideDocks();
    void connectSideDocks();

    // Selection routing (main_window_pages.cpp). replayCapable: the choice
    // comes from a view that lists the recording's channels on the replay
    // page (the device tree, the status table).
    void chooseChannel(const std::string& channelId, bool replayCapable);
    void showDeviceSummary(const QString& deviceLabel);
    void moveSelectionOffDeviceCalculated();

    // Destruction: no controller signal and no child's signal reaches the
    // window once its destructor has begun.
    void detachFromController();

    // Times the recording shown in the status line; the controller's clock,
    // taken before the services go to the controller.
    SteadyClockPtr statusClock_;
    std::optional<SteadyClock::TimePoint> recordingSince_; // the manual recording that runs
    // Built first of the window's parts, and shut down explicitly before the
    // rest.
    std::optional<Controller> controller_;
    WindowState state_;
    WindowParts parts_;
    // Deleted first by the destructor, before the docks it manages.
    std::unique_ptr<StatusDocking> statusDocking_;
    WindowMenus* menus_ = nullptr; // a child of the window
    PlotRoomKeeper* plotRoomKeeper_ = nullptr; // a child of the central widget
    PropertiesDockFold* propertiesDockFold_ = nullptr; // a child of the window
    ElidedLine* sessionStatusLine_ = nullptr;   // a child of the session status label
    UrlOpener urlOpener_ = desktopUrlOpener();
    bool screenFitConnected_ = false; // fitted again on moving to another screen
    QString shownReplayPath_;         // the recording the replay page was last scrolled for
};

} // namespace tovrin::desktop
