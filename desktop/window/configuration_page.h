#pragma once

// The channel configuration page (stack page 0), the tab widget
// "configurationTabs": 通道设置 with the channel configuration card and its
// table "configTable", 数字运算 with the math-channel panel and 采集模式 with
// the acquisition-task panel. The page also builds the sensor nameplate form
// (shown on the calibration page) and the hidden apply row, sizes the
// table's columns (keeping the ones the user sized by hand) and caps its
// height to its rows, and renames the selected channel.
//
//   configuration_page.cpp   widget tree and the apply row
//   configuration_table.cpp  the table's set-up, column widths and height cap
//   channel_rename.cpp       the rename dialog
//   configuration_page_refresh.cpp  the page's share of the window's
//                            channel-list change and refresh, and the
//                            rebuild of the table and the nameplate form
//   configuration_page_guards.cpp   the channel-selection guards
//   configuration_page_nameplate.cpp  the nameplate form's handlers
//   configuration_page_pending.cpp  the settings that hold back starting
//
// The editors themselves know no window (desktop/panels): the row editors
// (ChannelRowEditors) and the nameplate editor with its drafts
// (NameplateEditor). What the rebuild must reach outside the page (the live
// plots, the status table, the device tree, the properties text, the
// window's refresh, the calibration tab and panel) the window lends it.

#include "core/data_source.h"
#include "desktop/panels/channel_row_editors.h"
#include "desktop/window/nameplate_settings.h"
#include "desktop/window/window_tick.h"

#include <QPointer>
#include <QString>
#include <QTabWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class QLabel;
class QPushButton;
class QTableView;
class QTreeWidgetItem;
class QVBoxLayout;

namespace tovrin::desktop {

class AcquisitionTaskPanel;
class CalibrationAccess;
class ChannelModel;
class Controller;
class MathPanel;
class NameplateEditor;

class ConfigurationPage : public QTabWidget {
    Q_OBJECT

public:
    using StatusNotice = std::function<void(const QString&)>;

    // What the page reaches outside itself; an empty hook is skipped.
    struct WindowHooks {
        std::function<int()> currentPage;                             // the page of "workspaces"
        std::function<void(const std::string&)> showSelectedChannel; // the live plots follow the selection
        std::function<void(const std::string&)> showStatusRow;       // "valuesTable" shows the selection
        std::function<void()> syncDeviceTreeSelection;
        std::function<void()> writeChannelProperties; // the "channelProperties" text
        // The "channelProperties" text of a calculated channel after a nameplate edit.
        std::function<void()> writeEditedChannelProperties;
        std::function<void()> refresh;                // the window's refresh
        std::function<void()> showCalibrationTab;     // "workspaceTabs" to 标定换算
    };

    // window: the first parent of the page (so that the table is measured
    // in the window's style) and the holder of the apply row, outside any
    // layout; notice: shows a status-bar notice.
    ConfigurationPage(Controller& controller, QWidget* window, StatusNotice notice);
    ~ConfigurationPage() override;

    // Joins the page to the window once every part exists; calibration: the
    // calibration page's session (null: none).
    void attachWindow(WindowHooks hooks, std::unique_ptr<CalibrationAccess> calibration);

    QTableView* configTable() const { return configTable_; }
    ChannelModel* configModel() const { return configModel_; }
    QLabel* configurationHint() const { return configurationHint_; }
    QPushButton* renameChannel() const { return renameChannel_; }
    // The form is placed by the calibration page; until then the page owns it.
    NameplateSettings* nameplateSettings() const { return nameplateSettings_; }
    QWidget* applyRow() const { return applyRow_; }
    QPushButton* applySettings() const { return applySettings_; }
    QPushButton* discardSettings() const { return discardSettings_; }
    QLabel* settingsAppliedLabel() const { return settingsAppliedLabel_; }
    MathPanel* mathPanel() const { return mathPanel_; }
    AcquisitionTaskPanel* acquisitionTaskPanel() const { return acquisitionTaskPanel_; }

    // Column sizing: true while the program itself sizes "configTable"
    // columns; the columns the user resized by hand keep their width.
    bool columnsSizing() const { return columnsSizing_; }
    const std::set<int>& userSizedColumns() const { return userSizedColumns_; }
    // Runs resize with the program's sizing flag set, so that the widths it
    // sets are not taken for the user's.
    void sizeColumns(const std::function<void()>& resize);

    // The rename dialog of the selected channel; nothing without one, a
    // notice while a recording is written or finished.
    void renameChannelDialog();

    // The page's share of the window's answer to a new channel list, run by
    // the window in its order between the other parts' shares.
    void syncChannelModel(const WindowTick& tick); // drafts of a changed quantity go; the model takes the list
    void pruneDrafts(const WindowTick& tick);      // pending inputs and drafts of channels that left
    void rebuildChannelTable();                    // the row editors of every channel
    // The page's share of every refresh: nameplate state, hint, row editors,
    // calibration panel and nameplate enable rules, settings state.
    void refreshEditors(const WindowTick& tick);
    // Input configurations or bridge nameplate drafts wait to be applied.
    bool hasPendingSettings() const;
    // Why pending settings hold back starting, naming their channel; empty
    // while nothing waits.
    QString pendingSettingsReason() const;
    // The way to the pending settings: selects their channel and, for a
    // nameplate draft, shows the calibration page that holds the form.
    void showPendingSettings();
    // The nameplate form holds an unsaved draft of the selected channel (the
    // serial-number draft not counted); set by the refresh.
    bool nameplateDraftPending() const { return nameplateDraftPending_; }

    // The input configurations held per sample group for the apply button;
    // nothing in the page adds one, every table edit reaches the controller
    // at once.
    const std::map<std::string, InputConfiguration>& pendingInputConfigurations() const;
    // The apply and discard buttons of the selected channel's sample group.
    void applyPendingSettings();
    void discardPendingSettings();

    // The selection guards, shared by every table and tree that selects a
    // channel: a calibration under way on the configuration or calibration
    // page keeps its channel selected (with a notice), elsewhere the
    // selection follows.
    void selectChannelGuarded(const std::string& channelId);
    // Selects the channel and shows its calibration; nothing for a channel
    // not listed, calculated or TTL.
    void openChannelCalibration(const std::string& channelId);
    // Starts renaming a channel item of the device tree in place; refused
    // (with a notice) while a recording is written or finished, nothing on
    // the replay page.
    void editChannelNameInTree(QTreeWidgetItem* item);

    // The nameplate form's handlers.
    void nameplateEdited();
    void sensitivityUnitChanged(int index);
    void saveNameplate();
    void discardNameplate();
    // TEDS data replaced the channel's sensor: its bridge draft is out of date.
    void dropBridgeDraft(const std::string& channelId);
    NameplateEditor& nameplateEditor() { return *nameplateEditor_; }

private:
    void buildChannelInputSettings(QWidget* settings);
    void buildEditors();
    void buildApplyRow(QWidget* parent);

    // configuration_table.cpp
    void setUpConfigTable(QVBoxLayout* card);
    void setInitialColumnWidths();
    void removeCellEditors();
    void noteUserResize(int column, int oldSize, int newSize);
    void refitColumns();
    void capTableHeight();

    // channel_rename.cpp: a recording is being written or finished.
    bool recordingActive() const;

    // configuration_page_pending.cpp: the channel whose settings wait.
    struct PendingChannel {
        std::string channelId; // empty: none
        bool nameplate = false; // a bridge nameplate draft, else an input configuration
    };
    PendingChannel pendingChannel() const;

    // configuration_page_refresh.cpp
    int currentPage() const;
    void prunePendingInputOf(const ChannelDescriptor& selected);
    void sizeEditorColumns(const ChannelRowEditors::ColumnWidths& widths);
    CalibrationAccess& calibration() const;

    Controller& controller_;
    StatusNotice notice_;
    QTableView* configTable_ = nullptr;
    ChannelModel* configModel_ = nullptr;
    QLabel* configurationHint_ = nullptr;
    QPushButton* renameChannel_ = nullptr;
    QPointer<NameplateSettings> nameplateSettings_;
    QWidget* applyRow_ = nullptr;
    QPushButton* applySettings_ = nullptr;
    QPushButton* discardSettings_ = nullptr;
    QLabel* settingsAppliedLabel_ = nullptr;
    MathPanel* mathPanel_ = nullptr;
    AcquisitionTaskPanel* acquisitionTaskPanel_ = nullptr;
    bool columnsSizing_ = false;
    std::set<int> userSizedColumns_;

    WindowHooks hooks_;
    std::unique_ptr<CalibrationAccess> calibration_;
    ChannelRowEditors* rowEditors_ = nullptr;
    std::unique_ptr<NameplateEditor> nameplateEditor_;
    std::map<std::string, InputConfiguration> pendingInputConfigurations_; // by sample group
    bool nameplateDraftPending_ = false;
};

} // namespace tovrin::desktop
