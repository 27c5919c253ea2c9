// An acquisition-task panel on the real controller: simulated devices whose
// channel list a test may change, a hand-driven clock, private settings, data
// and task folders in a temporary home.
#pragma once

#include "desktop/controller/settings_keys.h"
#include "desktop/panels/acquisition_task_panel.h"
#include "tests/desktop/controller/clocked_source.h"
#include "tests/desktop/controller/controller_rig.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace tovrin::desktop {

// What the panel keeps to itself, for the tests.
struct AcquisitionTaskPanelProbe {
    // For changing stored entries: the panel judges them again.
    static std::vector<AcquisitionTaskEntry>& entries(AcquisitionTaskPanel& panel) {
        ++panel.entriesRevision_;
        return panel.entries_;
    }
    static void showEntry(AcquisitionTaskPanel& panel) { panel.showTaskEntry(); }
    static void storeEntry(AcquisitionTaskPanel& panel) { panel.storeTaskEntry(); }
    static void refresh(AcquisitionTaskPanel& panel) { panel.refreshTaskControls(); }
    static const QString& startMessage(const AcquisitionTaskPanel& panel) { return panel.startMessage_; }
};

} // namespace tovrin::desktop

namespace testsupport {

inline const std::string kUnscaled = "dev/raw";

// Two bridge inputs and one input without a valid scale, on one simulated device.
inline std::vector<tovrin::ChannelDescriptor> panelRigChannels() {
    std::vector<tovrin::ChannelDescriptor> channels = rigChannels();
    tovrin::ChannelDescriptor raw = tovrin::testing::bridgeChannel(kUnscaled, "Raw");
    raw.scale.valid = false;
    channels.push_back(raw);
    return channels;
}

class PanelRig {
public:
    explicit PanelRig(std::vector<tovrin::ChannelDescriptor> list = panelRigChannels())
        : channels(std::make_shared<std::vector<tovrin::ChannelDescriptor>>(std::move(list))),
          feed(std::make_shared<ClockedFeed>(makeManualClock(false))), rig(options()), c(*rig.controller),
          panel(&c) {
    }

    // Replaces the devices' channels, as a reconnection does.
    bool setChannels(std::vector<tovrin::ChannelDescriptor> list) {
        *channels = std::move(list);
        return c.useSimulatedDevices(false);
    }

    // Widgets the panel replaced are deleted first: they keep their names
    // until then.
    // The controller's refresh and task step, after the stream ran for total.
    void run(std::chrono::milliseconds total) {
        feed->run(total);
        tick();
    }
    void tick() {
        c.refreshAcquisition();
        tovrin::desktop::ControllerProbe::tickTasks(c);
    }
    // Until the task's writer has closed its file, then one step.
    void settle(const std::string& taskId) {
        tovrin::desktop::ControllerProbe::engine(c).waitForTask(taskId);
        tick();
    }

    template <typename Widget> Widget* find(const QString& name) const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return panel.findChild<Widget*>(name);
    }
    void click(const QString& button) const {
        auto* found = find<QAbstractButton>(button);
        QVERIFY2(found != nullptr, qPrintable(button));
        found->click();
    }
    void choose(const QString& combo, const QVariant& data) const {
        auto* found = find<QComboBox>(combo);
        QVERIFY2(found != nullptr, qPrintable(combo));
        const int index = found->findData(data);
        QVERIFY2(index >= 0, qPrintable(combo + QStringLiteral(": ") + data.toString()));
        found->setCurrentIndex(index);
    }

    PrivateHome home;
    QTemporaryDir folder;
    std::shared_ptr<std::vector<tovrin::ChannelDescriptor>> channels;
    std::shared_ptr<ClockedFeed> feed;
    ControllerRig rig;
    tovrin::desktop::Controller& c;
    tovrin::desktop::AcquisitionTaskPanel panel;

private:
    RigOptions options() {
        RigOptions o;
        o.channels = *channels;
        o.clock = feed->clock();
        o.makeSource = [list = channels, feedRef = feed](std::unique_ptr<ScriptedSource>) {
            return std::make_unique<ClockedSource>(*list, feedRef);
        };
        return o;
    }
};

} // namespace testsupport
