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
//                            channel-list change and refresh

#include "desktop/window/nameplate_settings.h"
#include "desktop/window/window_tick.h"

#include <QPointer>
#include <QString>
#include <QTabWidget>

#include <functional>
#include <set>

class QLabel;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace tovrin::desktop {

class AcquisitionTaskPanel;
class ChannelModel;
class Controller;
class MathPanel;

class ConfigurationPage : public QTabWidget {
    Q_OBJECT

public:
    using StatusNotice = std::function<void(const QString&)>;

    // window: the first parent of the page (so that the table is measured
    // in the window's style) and the holder of the apply row, outside any
    // layout; notice: shows a status-bar notice.
    ConfigurationPage(Controller& controller, QWidget* window, StatusNotice notice);
    ~ConfigurationPage() override;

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

private:
    void buildChannelInputSettings(QWidget* settings);
    void buildApplyRow(QWidget* parent);

    // configuration_table.cpp
    void setUpConfigTable(QVBoxLayout* card);
    void setInitialColumnWidths();
    void removeCellEditors();
    void noteUserResize(int column, int newSize);
    void refitColumns();
    void capTableHeight();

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
};

} // namespace tovrin::desktop
