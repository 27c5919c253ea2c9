// A main window on the simulator whose settings, data, configuration and
// runtime folders are temporary folders of the test, never the user's, and
// whose controller holds its power locks in a fake backend and finds no
// instrument.
#pragma once

#include "desktop/window/main_window.h"
#include "tests/desktop/controller/fake_power_backend.h"
#include "tests/desktop/controller/private_storage.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testsupport {

class PrivateWindowHome {
public:
    PrivateWindowHome() {
        QCoreApplication::setOrganizationName(QStringLiteral("TOVRIN"));
        QCoreApplication::setApplicationName(QStringLiteral("TovrinMeasurement"));
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + QStringLiteral("/data")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", home_.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
        PrivateStorage::clearSettings();
    }
    QString path() const { return home_.path(); }

private:
    QTemporaryDir home_;
    PrivateStorage storage_;
};

inline std::unique_ptr<tovrin::desktop::MainWindow> makeWindow(tovrin::desktop::ControllerServices services = {}) {
    if (services.powerBackend == nullptr) {
        services.powerBackend = std::make_shared<FakePowerBackend>();
    }
    return std::make_unique<tovrin::desktop::MainWindow>(
        nullptr, [] { return std::vector<tovrin::vmt620::SerialEndpoint>{}; },
        [](const tovrin::vmt620::SerialEndpoint&) -> tovrin::vmt620::TransportPtr {
            throw std::runtime_error("no instrument in the tests");
        },
        std::move(services));
}

} // namespace testsupport
