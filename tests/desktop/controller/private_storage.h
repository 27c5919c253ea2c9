#pragma once

// Settings and calibration archive in a temporary folder of the test, never
// the user's own.

#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/settings_keys.h"

#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtGlobal>

namespace testsupport {

class PrivateStorage {
public:
    PrivateStorage() {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, root_.path() + "/settings");
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, root_.path() + "/settings");
        useArchive(archiveFolder());
    }
    ~PrivateStorage() { qunsetenv(tovrin::desktop::kCalibrationDirVariable); }
    PrivateStorage(const PrivateStorage&) = delete;
    PrivateStorage& operator=(const PrivateStorage&) = delete;

    bool isValid() const { return root_.isValid(); }
    QString path() const { return root_.path(); }
    // The archive folder the tests use (not created).
    QString archiveFolder() const { return root_.path() + "/archive/calibrations"; }

    void useArchive(const QString& folder) const {
        qputenv(tovrin::desktop::kCalibrationDirVariable, folder.toUtf8());
    }

    // Empties the settings store between test functions.
    static void clearSettings() { tovrin::desktop::applicationSettings().clear(); }

private:
    QTemporaryDir root_;
};

} // namespace testsupport
