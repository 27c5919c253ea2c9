// A controller whose simulated device is a clocked source, with a private
// recording folder for its acquisition tasks, and the definitions the tests
// start from.
#pragma once

#include "clocked_source.h"
#include "controller_rig.h"
#include "desktop/controller/acquisition_task_definition.h"
#include "tests/support/refusing_disk.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

inline const std::string kUnscaled = "dev/raw";

// Two bridge inputs and one input without a valid scale.
inline std::vector<tovrin::ChannelDescriptor> taskRigChannels(bool simulated = true) {
    std::vector<tovrin::ChannelDescriptor> channels = rigChannels();
    tovrin::ChannelDescriptor raw = tovrin::testing::bridgeChannel(kUnscaled, "Raw");
    raw.scale.valid = false;
    channels.push_back(raw);
    for (tovrin::ChannelDescriptor& channel : channels) {
        channel.simulated = simulated;
    }
    return channels;
}

class TaskRig {
public:
    // diskError: the system's reason the tasks' disk gives once it refuses.
    explicit TaskRig(bool simulatedChannels = true, int diskError = ENOSPC)
        : disk(diskError), feed(std::make_shared<ClockedFeed>(makeManualClock(false))),
          origin(feed->clock()->throughSuspendNow()),
          rig(options(simulatedChannels)),
          c(*rig.controller), messages(&c, &tovrin::desktop::Controller::message) {}

    tovrin::desktop::AcquisitionTaskDefinition definition(tovrin::desktop::AcquisitionTaskMode mode,
                                                          const std::string& id = "task_1") const {
        tovrin::desktop::AcquisitionTaskDefinition d;
        d.taskId = id;
        d.taskName = QStringLiteral("Test ") + QString::fromStdString(id);
        d.mode = mode;
        d.multipleTasks = true;
        d.channels = {kBridgeA};
        d.outputDirectory = folder.path();
        d.durationSeconds = 1.0;
        d.intervalSeconds = 2.0;
        d.delaySeconds = 1.0;
        d.triggerChannel = kBridgeA;
        d.threshold = 500.0;
        d.preSeconds = 0.0;
        d.postSeconds = 0.2;
        return d;
    }

    // The rig's wall clock now, in UTC.
    QDateTime utcNow() const {
        const auto since =
            std::chrono::duration_cast<std::chrono::milliseconds>(feed->clock()->throughSuspendNow() - origin);
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(kRigUtcStart.time_since_epoch()).count() +
                since.count(),
            Qt::UTC);
    }

    // Moves time on while the stream runs, then refreshes and steps the tasks.
    void run(std::chrono::milliseconds total) {
        feed->run(total);
        c.refreshAcquisition();
        tovrin::desktop::ControllerProbe::tickTasks(c);
    }
    void tick() {
        c.refreshAcquisition();
        tovrin::desktop::ControllerProbe::tickTasks(c);
    }
    // Waits until the task's writer has closed its file, then steps.
    void settle(const std::string& id) {
        tovrin::desktop::ControllerProbe::engine(c).waitForTask(id);
        tick();
    }
    QString lastMessage() const { return messages.isEmpty() ? QString() : messages.last().first().toString(); }
    QStringList files() const { return QDir(folder.path()).entryList({"*.tov"}, QDir::Files, QDir::Name); }
    QString filePath(const QString& name) const { return QDir(folder.path()).absoluteFilePath(name); }
    const tovrin::desktop::AcquisitionTaskSettings* task(const std::string& id = "task_1") const {
        return tovrin::desktop::ControllerProbe::task(c, id);
    }

    PrivateHome home;
    QTemporaryDir folder;
    tovrin::test::RefusingDisk disk; // takes every file's bytes until told otherwise
    std::shared_ptr<ClockedFeed> feed;
    tovrin::SteadyClock::TimePoint origin; // the rig's wall clock reads kRigUtcStart here; it runs through a suspend
    ControllerRig rig;
    tovrin::desktop::Controller& c;
    QSignalSpy messages;

private:
    RigOptions options(bool simulatedChannels) {
        RigOptions o;
        o.channels = taskRigChannels(simulatedChannels);
        o.clock = feed->clock();
        o.recordingWrite = disk.write();
        std::vector<tovrin::ChannelDescriptor> channels = o.channels;
        auto feedRef = feed;
        o.makeSource = [channels, feedRef](std::unique_ptr<ScriptedSource>) {
            return std::make_unique<ClockedSource>(channels, feedRef);
        };
        return o;
    }
};

} // namespace testsupport
