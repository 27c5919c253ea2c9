// The scenario box's rows, its selection and the connect button, and how a
// connection attempt shows that the window is busy.
#include "core/translation.h"
#include "desktop/window/device_scenario_model.h"
#include "desktop/window/widget_updates.h"
#include "desktop/window/window_toolbar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCursor>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>

namespace tovrin::desktop {

void WindowToolbar::updateDeviceSelector(const std::vector<DeviceListEntry>& devices, bool realDevices,
                                         bool multiSimulation) {
    // The list is not rebuilt under the user's pointer.
    if (updatingDeviceSelector_ || scenarioSelect_->view()->isVisible()) {
        return;
    }
    const QScopedValueRollback<bool> updating(updatingDeviceSelector_, true);
    const int previousRow = scenarioSelect_->currentIndex();
    const QVariant previousPort = scenarioSelect_->itemData(previousRow, DeviceScenarioModel::PortPathRole);
    const QVariant previousUsbSerial =
        scenarioSelect_->itemData(previousRow, DeviceScenarioModel::UsbSerialRole);
    const QSignalBlocker blocker(scenarioSelect_);

    QList<DeviceScenarioModel::Item> items = DeviceScenarioModel::fixedRows(multiSimulation);
    items.reserve(DeviceScenarioModel::kFixedRowCount + static_cast<qsizetype>(devices.size()));
    for (const DeviceListEntry& entry : devices) {
        items.append(DeviceScenarioModel::deviceRow(entry));
    }
    scenarioModel_->replaceItems(std::move(items));

    // The same instrument stays chosen across rebuilds; when its row went,
    // the box shows what the controller runs.
    int row = previousRow == DeviceScenarioModel::kAllInstrumentsRow || realDevices
                  ? DeviceScenarioModel::kAllInstrumentsRow
                  : DeviceScenarioModel::kSimulationRow;
    if (previousPort.isValid()) {
        const int found =
            scenarioSelect_->findData(previousPort, DeviceScenarioModel::PortPathRole, Qt::MatchExactly);
        if (found >= DeviceScenarioModel::kFixedRowCount &&
            scenarioSelect_->itemData(found, DeviceScenarioModel::UsbSerialRole) == previousUsbSerial) {
            row = found;
        }
    }
    scenarioSelect_->setCurrentIndex(row);

    // The button says what a click does for the row shown.
    const bool connected = scenarioSelect_->itemData(row, DeviceScenarioModel::ConnectedRole).toBool();
    setTextIfChanged(connectVmt620_, connected ? desktop::tr("断开") : desktop::tr("连接"));
    // A narrow header takes its room from the scenario box, never from this
    // button's text.
    const int wholeText = connectVmt620_->sizeHint().width();
    if (connectVmt620_->minimumWidth() < wholeText) {
        connectVmt620_->setMinimumWidth(wholeText);
    }
    setToolTipIfChanged(connectVmt620_,
                        row >= DeviceScenarioModel::kFixedRowCount
                            ? scenarioSelect_->itemText(row)
                            : desktop::tr("同时连接所有已接入的VMT620；连接仅查询，开始预览才开启激励。"));
}

void WindowToolbar::beginConnectionAttempt() {
    if (connectionAttempts_++ > 0) {
        return;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    for (QWidget* control : {static_cast<QWidget*>(scenarioSelect_), static_cast<QWidget*>(connectVmt620_)}) {
        control->setEnabled(false);
        // The attempt holds the event loop: paint the disabled look now.
        control->repaint();
    }
}

void WindowToolbar::endConnectionAttempt() {
    if (connectionAttempts_ == 0 || --connectionAttempts_ > 0) {
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    setEnabledIfChanged(scenarioSelect_, deviceControlsUsable_);
    setEnabledIfChanged(connectVmt620_, deviceControlsUsable_);
}

} // namespace tovrin::desktop
