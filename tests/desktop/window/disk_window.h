// A window whose recordings go to a disk that the test controls, recording
// the simulator's preview.
#pragma once

#include "tests/support/refusing_disk.h"
#include "window_rig.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>
#include <thread>

namespace testsupport {

inline std::unique_ptr<tovrin::desktop::MainWindow> makeWindowOnDisk(const tovrin::test::RefusingDisk& disk) {
    tovrin::desktop::ControllerServices services;
    services.recordingWrite = disk.write();
    return makeWindow(std::move(services));
}

// Starts the preview and a recording to path; true once the disk holds the
// recording's first bytes, false when it did not start or after 20 s.
inline bool startRecordingOnDisk(tovrin::desktop::Controller& controller, const tovrin::test::RefusingDisk& disk,
                                 const QString& path) {
    if (!controller.startPreview() || !controller.startRecording(path)) {
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (disk.written() == 0 && waited.elapsed() < 20000) {
        controller.refreshAcquisition();
        std::this_thread::yield();
    }
    return disk.written() > 0;
}

// A window of a private home recording to a file in a folder of its own, on
// a disk that fills when the test says so: how a recording ends as the
// window closes.
struct WindowRecordingOnDisk {
    explicit WindowRecordingOnDisk(const QString& fileName) : recorded(folder.filePath(fileName)) {}
    // True once the recording holds its first bytes.
    bool start() { return startRecordingOnDisk(window->controller(), disk, recorded); }

    PrivateWindowHome home;
    QTemporaryDir folder;
    QString recorded;
    tovrin::test::RefusingDisk disk{ENOSPC};
    std::unique_ptr<tovrin::desktop::MainWindow> window = makeWindowOnDisk(disk);
};

} // namespace testsupport
