#pragma once

// The channel status dock "channelStatusDock": the table "valuesTable" of
// every channel's device, current value, unit, rate and state, with the
// status model behind it. On the replay page the same table picks the
// channels for the CSV export, whose button "exportCsv" sits in the dock's
// title bar. Two geometry helpers keep the dock in step with the page above
// it: the drag handle in the gap above the dock and the observer that lines
// the table up with the page's plots.

#include "desktop/window/window_tick.h"

#include <QColor>
#include <QDockWidget>

#include <map>
#include <string>

class QMainWindow;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;

namespace tovrin::desktop {

class ChannelModel;
class LayoutGeometryObserver;
class StatusDockResizeHandle;
class StatusTableHeader;
struct WindowState;

// What the geometry helpers watch beside the dock itself.
struct StatusDockSurroundings {
    QMainWindow* window = nullptr;
    QStackedWidget* workspaces = nullptr;
    QScrollArea* livePlots = nullptr;   // the live plot deck's scroll area
    QWidget* liveSpectrum = nullptr;
    QScrollArea* replayPlots = nullptr; // the replay plot deck's scroll area
    QWidget* replaySpectrum = nullptr;
    QScrollArea* calibration = nullptr; // "calibrationScrollArea"
    const WindowState* windowState = nullptr; // which page is shown
};

class StatusDock : public QDockWidget {
    Q_OBJECT

public:
    explicit StatusDock(QMainWindow* window);
    ~StatusDock() override;

    QWidget* channelStatusContent() const { return channelStatusContent_; }
    QTableView* valuesTable() const { return valuesTable_; }
    ChannelModel* statusModel() const { return statusModel_; }
    StatusTableHeader* statusHeader() const { return header_; }
    QPushButton* exportCsv() const { return exportCsv_; }
    StatusDockResizeHandle* resizeHandle() const { return resizeHandle_; }
    LayoutGeometryObserver* contentAlignment() const { return contentAlignment_; }

    // Builds the resize handle and the content alignment once every page
    // they watch exists.
    void attachGeometryHelpers(const StatusDockSurroundings& surroundings);

    // "exportCsv" follows the export selection of the replay rows.
    void updateExportButton();
    // The curve colours the table's channel dots take (channel id to colour):
    // the table delegate's "curveColors", channel id to "#rrggbb"; the table
    // repaints when they changed.
    void showCurveColours(const std::map<std::string, QColor>& colours);
    // Lines the table up with the plots of the page shown
    // (status_dock_alignment.cpp).
    void layoutStatusContentInsets();

    // The dock's share of the window's refresh (status_dock_refresh.cpp),
    // both for the live rows only: the replay page keeps the table as the
    // replay set it.
    // The curve colours, as showCurveColours.
    void refreshCurveColours(const WindowTick& tick, const std::map<std::string, QColor>& colours);
    // The value and status columns, while the display is not frozen.
    void refreshValues(const WindowTick& tick);

protected:
    // Watches the dock's content: the table shows only where it has room
    // for its header and a row.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setUpValuesTable();
    void showTableWhereARowFits();
    // status_dock_alignment.cpp
    QScrollArea* currentPageScrollArea() const;
    bool alignedWithCentralWidget() const;
    void showContentInsetsInTitleBar(int left, int right);

    QWidget* channelStatusContent_ = nullptr;
    QTableView* valuesTable_ = nullptr;
    ChannelModel* statusModel_ = nullptr;
    StatusTableHeader* header_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    StatusDockResizeHandle* resizeHandle_ = nullptr;
    LayoutGeometryObserver* contentAlignment_ = nullptr;
    StatusDockSurroundings surroundings_;
};

} // namespace tovrin::desktop
