// Switching the theme and the padlock icon of the layout lock.
//
// applyTheme is the one path of a theme change. Each part restyles itself in
// a fixed order; a part not built yet is skipped, and only the widgets whose
// style sheets are built per theme get a new sheet. The painted widgets ask
// for the theme when they paint, so the closing repaint brings them over.
#include "desktop/window/main_window.h"

#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/calibration_panel.h"
#include "desktop/panels/math_panel.h"
#include "desktop/window/calibration_page.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/devices_dock.h"
#include "desktop/window/live_page.h"
#include "desktop/window/padlock_icon.h"
#include "desktop/window/properties_dock.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/status_docking.h"
#include "desktop/window/window_menus.h"
#include "desktop/window/window_toolbar.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QToolButton>

namespace tovrin::desktop {

namespace {

// Part can be any class with an applyTheme() that takes no arguments. The call is resolved at
// compile time, so the part's full header must be included above, not just a forward declaration.
template <typename Part>
void restyle(Part* part) {
    if (part != nullptr) {
        part->applyTheme();
    }
}

void setSheet(QWidget* widget, const QString& sheet) {
    if (widget != nullptr) {
        widget->setStyleSheet(sheet);
    }
}

// A header view is a scroll area and paints its sections on its viewport, so the update has to go
// to the viewport, not to the header itself.
void repaintHeader(QTableView* table) {
    if (table != nullptr) {
        table->horizontalHeader()->viewport()->update();
    }
}

void repaintTable(QTableView* table) {
    if (table != nullptr) {
        table->horizontalHeader()->viewport()->update();
        table->viewport()->update();
    }
}

} // namespace

void MainWindow::applyTheme(bool dark, bool persist) {
    const Theme theme = dark ? Theme::Dark : Theme::Light;
    // Must come before the parts are restyled: their applyTheme() and layoutLockIcon() are given
    // no theme, so the new one has to be in force already. persist goes no further than this call.
    setTheme(theme, persist);
    QApplication::setPalette(themePalette(theme));
    setStyleSheet(mainWindowStyleSheet(theme));

    if (parts_.toolbar != nullptr) {
        parts_.toolbar->applyHeaderTheme(dark);
    }
    if (menus_ != nullptr) {
        menus_->checkTheme(dark);
    }

    if (parts_.devices != nullptr) {
        setSheet(parts_.devices->deviceSidebarScroll(), deviceSidebarStyleSheet(theme));
    }
    if (parts_.properties != nullptr) {
        setSheet(parts_.properties->inspectorShell(), inspectorStyleSheet(theme));
    }
    if (parts_.livePage != nullptr) {
        setSheet(parts_.livePage->toggleLiveSpectrum(), checkedButtonStyleSheet(theme));
    }
    if (parts_.replayWorkspace != nullptr) {
        setSheet(parts_.replayWorkspace->toggleReplaySpectrum(), checkedButtonStyleSheet(theme));
    }

    // The icon is set from code, not by a style sheet, so the new sheets above do not change it.
    updateLayoutLockIcon();
    if (parts_.toolbar != nullptr) {
        // The frozen state itself has not changed. It is passed again so that the tool bar shows
        // it once more under the new theme.
        parts_.toolbar->showFrozen(state_.displayFrozen);
    }

    QTableView* configTable = parts_.configurationPage != nullptr ? parts_.configurationPage->configTable() : nullptr;
    QTableView* valuesTable = parts_.statusDock != nullptr ? parts_.statusDock->valuesTable() : nullptr;
    repaintHeader(configTable);
    repaintHeader(valuesTable);

    // Null until attachStatusDocking has made it, and it stays null in a window without a channel
    // status dock.
    restyle(statusDocking_.get());
    restyle(parts_.livePlotDeck);
    restyle(parts_.replayPlotDeck);
    restyle(parts_.liveNumericDeck);
    restyle(parts_.replayNumericDeck);
    // Two levels may be missing: the conditional covers the page, and restyle covers a null panel.
    restyle(parts_.livePage != nullptr ? parts_.livePage->liveSpectrumPanel() : nullptr);
    restyle(parts_.replayWorkspace != nullptr ? parts_.replayWorkspace->replaySpectrumPanel() : nullptr);
    restyle(parts_.configurationPage != nullptr ? parts_.configurationPage->mathPanel() : nullptr);
    restyle(parts_.calibrationPage != nullptr ? parts_.calibrationPage->calibrationPanel() : nullptr);

    // The same slot that runs on Controller::updated. It comes after the restyling, and the
    // repaints below come after it, so they also show what it changed.
    refresh();

    repaintTable(valuesTable);
    repaintTable(configTable);
    // findChildren searches recursively, so nested widgets are reached too. update() only
    // schedules a paint, and Qt merges repeated requests, so the loop does not paint each widget
    // on the spot. The window is not among its own children, hence the separate update() below.
    for (QWidget* widget : findChildren<QWidget*>()) {
        widget->update();
    }
    update();
}

void MainWindow::updateLayoutLockIcon() {
    if (parts_.layoutLock != nullptr) {
        parts_.layoutLock->setIcon(layoutLockIcon(parts_.layoutLock->isChecked()));
    }
}

} // namespace tovrin::desktop
