// The header's scenario box and its connect button. Connecting is
// synchronous: while the controller connects or disconnects, the wait
// cursor shows and both controls are disabled; a failure opens the error
// dialog with the controller's own reason once all of that is undone.
#include "desktop/window/main_window.h"

#include "core/translation.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/device_connection_error_dialog.h"
#include "desktop/window/device_connection_guards.h"
#include "desktop/window/device_scenario_model.h"
#include "desktop/window/window_toolbar.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// Connects and disconnects instruments from two entry points, a choice in the scenario box and a
// click on the connect button. Both act only while devicesMayChange holds, read the endpoint from
// the row's item data and let a message collector supply the failure text, with this default when
// it has none. An accepted click and every choice, even a refused one, end by updating the
// selector and the status panel.
QString connectFailureDefault() {
    return desktop::tr("无法连接所选设备，请检查设备连接后重试。");
}

// A row without these roles, or row -1 when nothing is selected, gives empty strings, and the
// callers take an empty path to mean that no particular port was chosen.
vmt620::SerialEndpoint endpointOfRow(const QComboBox& box, int row) {
    return {box.itemData(row, DeviceScenarioModel::PortPathRole).toString().toStdString(),
            box.itemData(row, DeviceScenarioModel::UsbSerialRole).toString().toStdString()};
}

} // namespace

void MainWindow::updateDeviceSelector() {
    // The last argument is true only outside real-device mode: with realDevices true and
    // multiDevice true it is still false.
    parts_.toolbar->updateDeviceSelector(controller_->deviceList(), controller_->realDevices(),
                                         !controller_->realDevices() && controller_->multiDevice());
}

bool MainWindow::devicesMayChange() const {
    // Without a configuration page no settings can be waiting, so the idle check alone decides.
    return controller_->isIdle() &&
           (parts_.configurationPage == nullptr || !parts_.configurationPage->hasPendingSettings());
}

void MainWindow::scenarioActivated(int row) {
    resetDeviceStatusPaging();
    if (row == DeviceScenarioModel::kSimulationRow) {
        if (devicesMayChange()) {
            // The busy scope ends with this block, before the selector is updated below.
            const ConnectionBusyScope busy(*parts_.toolbar);
            controller_->useSimulatedDevices(false);
        }
    } else if (row > DeviceScenarioModel::kSeparatorRow && !controller_->realDevices() && devicesMayChange()) {
        // In real-device mode a choice connects nothing: the button does.
        QString failure;
        if (!connectScenarioRow(row, failure)) {
            QComboBox* box = parts_.toolbar->scenarioSelect();
            {
                // The blocker keeps this change of index from emitting the box's signals. It sits
                // in its own block so that the signals work again before the dialog opens.
                const QSignalBlocker blocker(box);
                box->setCurrentIndex(DeviceScenarioModel::kSimulationRow);
            }
            showDeviceConnectionError(this, tr("连接设备失败"), failure);
        }
    }
    updateDeviceSelector();
    refreshStatusPanel();
}

bool MainWindow::connectScenarioRow(int row, QString& failureDetail) {
    const QComboBox& box = *parts_.toolbar->scenarioSelect();
    const vmt620::SerialEndpoint endpoint = endpointOfRow(box, row);
    // The collector has to exist before the connection is tried, so that it is there for what the
    // controller reports meanwhile, and has to last until messageOr reads it.
    const ControllerMessageCollector collector(*controller_);
    bool connected = false;
    {
        const ConnectionBusyScope busy(*parts_.toolbar);
        // No port: every discovered instrument.
        connected = endpoint.devicePath.empty() ? controller_->connectVmt620(QString())
                                                : controller_->connectEndpoint(endpoint);
    }
    if (!connected) {
        // Written on failure only; after a success the caller's string is unchanged.
        failureDetail = collector.messageOr(connectFailureDefault());
    }
    return connected;
}

void MainWindow::toggleDeviceConnection() {
    if (!devicesMayChange()) {
        return;
    }
    // Remembers which operation failed, because the dialog opens only after the collector and the
    // busy scope are gone and needs the matching title.
    enum class Failure { None, Connect, Disconnect };
    Failure failure = Failure::None;
    QString detail;
    {
        ControllerMessageCollector collector(*controller_);
        const QComboBox& box = *parts_.toolbar->scenarioSelect();
        const int row = box.currentIndex();
        const vmt620::SerialEndpoint endpoint = endpointOfRow(box, row);
        // A row without a port can only connect; this branch never disconnects anything.
        if (endpoint.devicePath.empty()) {
            const ConnectionBusyScope busy(*parts_.toolbar);
            if (!controller_->connectVmt620(QString())) {
                failure = Failure::Connect;
            }
        } else {
            const std::vector<DeviceListEntry> connectedNow = controller_->connectedDevices();
            // Path and USB serial must both match. If the row was built for serial A and serial B
            // now sits on the same path, this is false while the row still says connected, so the
            // click ends in the notice below.
            const bool listedConnected =
                std::any_of(connectedNow.begin(), connectedNow.end(), [&](const DeviceListEntry& entry) {
                    return entry.devicePath == endpoint.devicePath &&
                           entry.usbSerialNumber == endpoint.usbSerialNumber;
                });
            const bool rowConnected = box.itemData(row, DeviceScenarioModel::ConnectedRole).toBool();
            if (listedConnected != rowConnected) {
                // Another path connected or disconnected the instrument
                // after the list was built: acting could do the opposite of
                // what the button said.
                const QString changed = tr("设备连接已变化，请重新选择设备。");
                // The notice goes to the collector as well, so the dialog has it as a reason. It
                // counts as a connect failure even when the button would have disconnected.
                collector.collect(changed);
                showStatusMessage(changed);
                failure = Failure::Connect;
            } else if (rowConnected) {
                const ConnectionBusyScope busy(*parts_.toolbar);
                if (!controller_->disconnectDevice(QString::fromStdString(endpoint.devicePath))) {
                    failure = Failure::Disconnect;
                }
            } else {
                const ConnectionBusyScope busy(*parts_.toolbar);
                if (!controller_->connectEndpoint(endpoint)) {
                    failure = Failure::Connect;
                }
            }
        }
        // Read inside the block because the collector dies at its end. After a success the text is
        // built too, but nothing shows it.
        detail = collector.messageOr(failure == Failure::Disconnect ? tr("无法断开所选设备，请重试。")
                                                                    : connectFailureDefault());
    }
    // Runs before the dialog, so the box and the status panel are already updated when the error
    // appears.
    updateDeviceSelector();
    refreshStatusPanel();
    if (failure == Failure::Disconnect) {
        showDeviceConnectionError(this, tr("断开设备失败"), detail);
    } else if (failure == Failure::Connect) {
        showDeviceConnectionError(this, tr("连接设备失败"), detail);
    }
}

} // namespace tovrin::desktop
