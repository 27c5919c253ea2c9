/*
 * Carries the controller through sleep and wake as a small state machine. Going to sleep stops the
 * work and notes what to restore; waking chooses between manual reconnection, automatic
 * reconnection and nothing to reconnect. Attempts then run one per call until the instrument is
 * connected or given up, and finishWakeRecovery returns to normal operation. Meanwhile
 * systemSleeping_ and reconnectingDevice_ hold back automatic connection, and autoConnectWanted_
 * keeps the wish for it.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"

#include <QTimer>

namespace tovrin::desktop {

// Before sleep the USB instrument goes away; it comes back under a new
// device path, or not at all. So the will-sleep handling stops everything
// cleanly, and after wake only the single instrument connected before sleep
// is looked for again. Nothing here restarts acquisition, recording or a
// task: the user decides that.

namespace {

QString giveUpMessage() {
    return desktop::tr("唤醒后未能恢复原采集器连接，请检查 USB 并手动连接；不会自动开始采集或记录。");
}

} // namespace

// A repeated notification must do nothing: the monitor timer is stopped by then, and reading it
// again would turn autoConnectWanted_ off.
void Controller::onSystemWillSleep() {
    if (systemSleeping_) {
        return;
    }
    // During a reconnection the monitor was already stopped by the previous sleep, so the wish
    // noted then is kept.
    if (!reconnectingDevice_) {
        autoConnectWanted_ = portMonitorTimer_.isActive();
    }
    // A sleep in the middle of a reconnection finds simulated devices here, so the endpoint and
    // selection from the first sleep survive. With two instruments connected, no endpoint is
    // remembered and the user must reconnect.
    if (realDevices_) {
        const std::size_t connected = connectedInstrumentCount();
        severalDevicesAtSleep_ = connected >= 2;
        wakeReconnection_.remember(connected < 2 ? primaryInstrumentEndpoint() : std::nullopt);
        selectedAtSleep_ = selectedChannelId_;
    }
    systemSleeping_ = true;
    reconnectingDevice_ = false;
    portMonitorTimer_.stop();
    wakeRecoveryTimer_.stop();
    firstWakeAttemptTimer_.stop();
    markEnumerationStaleIfPending();

    // Logged before the interruption, so the fields show what the sleep cut off.
    logSessionEvent("system_will_sleep",
                    {{QStringLiteral("running"), snapshot_.running},
                     {QStringLiteral("recording"), snapshot_.recording.state == RecordingWriter::State::Recording}});

    if (snapshot_.running) {
        stopReason_ = desktop::tr("系统休眠，采集已中断；记录不会自动续录。");
        // Joins the worker; the manual recording fails with the reason.
        engine_->interrupt(stopReason_.toStdString());
        refreshAcquisition();
        if (snapshot_.recording.state == RecordingWriter::State::Failed) {
            retainedRecordingStatus_ = snapshot_.recording;
        }
    }
    endAcquisitionTasksForSleep(desktop::tr("系统休眠，采集任务已中断。"));
    powerMonitor_->setPreventIdleSleep(false);

    emit message(severalDevicesAtSleep_
                     ? desktop::tr("系统即将休眠；唤醒后请重新连接多台采集器，不会自动开始采集或记录。")
                     : desktop::tr("系统即将休眠；唤醒后将重新连接原采集器，不会自动开始采集或记录。"));
}

void Controller::onSystemDidWake() {
    if (!systemSleeping_) {
        return;
    }
    logSessionEvent("system_did_wake");
    systemSleeping_ = false;

    // Writers must finish first, so that the refresh sees how the recording really ended.
    engine_->waitForWriters();
    refreshAcquisition();
    // A recording the sleep broke stays visible, also across the switch below.
    if (snapshot_.recording.state == RecordingWriter::State::Failed) {
        retainedRecordingStatus_ = snapshot_.recording;
    }

    if (severalDevicesAtSleep_) {
        pauseAutomaticConnection();
        severalDevicesAtSleep_ = false;
        useSimulatedDevices(false);
        finishWakeRecovery();
        emit message(desktop::tr("系统已唤醒，请手动重新连接多台采集器；采集和记录不会自动恢复。"));
        return;
    }
    if (wakeReconnection_.remembered()) {
        // The switch reports its own failure, so the recovery just ends without another message.
        if (!useSimulatedDevices(false)) {
            finishWakeRecovery();
            return;
        }
        reconnectingDevice_ = true;
        wakeReconnection_.restart();
        emit updated();
        emit message(desktop::tr("系统已唤醒，正在重新连接原采集器；不会自动开始采集或记录。"));
        wakeRecoveryTimer_.start();
        scheduleFirstWakeAttempt();
        return;
    }
    finishWakeRecovery();
    emit message(desktop::tr("系统已唤醒；采集和记录不会自动恢复，请手动开始。"));
}

void Controller::scheduleFirstWakeAttempt() {
    firstWakeAttemptTimer_.setSingleShot(true);
    firstWakeAttemptTimer_.setInterval(WakeReconnection::kFirstAttemptDelayMs);
    // This runs on each wake; without the unique connection a second wake would make one timeout
    // start two attempts.
    connect(&firstWakeAttemptTimer_, &QTimer::timeout, this, &Controller::retryWakeReconnect, Qt::UniqueConnection);
    firstWakeAttemptTimer_.start();
}

// A timeout that arrives after the recovery has ended, or during another sleep, finds one of these
// conditions and does nothing.
void Controller::retryWakeReconnect() {
    if (systemSleeping_ || !reconnectingDevice_ || !wakeReconnection_.remembered()) {
        return;
    }
    const WakeReconnection::Attempt attempt = wakeReconnection_.attempt(
        [this] { return portEnumerator_ ? portEnumerator_() : std::vector<vmt620::SerialEndpoint>{}; },
        [this](const std::string& devicePath) {
            // Not reconnecting while connecting, so the connection is not refused as busy.
            reconnectingDevice_ = false;
            const bool connected = connectInstrumentAfterWake(devicePath);
            reconnectingDevice_ = !connected;
            return connected;
        });
    if (!attempt.enumerationFailure.empty()) {
        logSessionEvent("wake_reconnect_attempt_failed",
                        {{QStringLiteral("reason"), QString::fromStdString(attempt.enumerationFailure)}});
    }
    switch (attempt.outcome) {
    case WakeReconnection::Outcome::Connected:
        // The switch to the simulator replaced the selection, so the channel chosen before sleep
        // is put back.
        selectChannel(selectedAtSleep_);
        logSessionEvent("wake_device_reconnected");
        finishWakeRecovery();
        emit message(desktop::tr("唤醒后已重新连接原采集器。请手动开始预览；此前记录不会自动续录。"));
        return;
    case WakeReconnection::Outcome::GiveUp:
        giveUpWakeRecovery();
        return;
    case WakeReconnection::Outcome::TryAgain:
        // The timers and the remembered endpoint stay as they are, so a later call can try again.
        return;
    }
}

void Controller::giveUpWakeRecovery() {
    pauseAutomaticConnection();
    finishWakeRecovery();
    emit message(giveUpMessage());
}

void Controller::finishWakeRecovery() {
    wakeRecoveryTimer_.stop();
    firstWakeAttemptTimer_.stop();
    reconnectingDevice_ = false;
    // Otherwise a later sleep on simulated devices, which remembers nothing new, would wake up
    // searching for this old instrument.
    wakeReconnection_.forget();
    clearEnumerationStaleUnlessPending();
    if (autoConnectWanted_) {
        portMonitorTimer_.start();
    }
    emit updated();
}

// Returns true when the wish was merely stored, to be acted on by finishWakeRecovery; false means
// no sleep or recovery is in progress and the caller has to apply it.
bool Controller::deferAutoConnectWhileWaking(bool enabled) {
    if (!systemSleeping_ && !reconnectingDevice_) {
        return false;
    }
    autoConnectWanted_ = enabled;
    return true;
}

} // namespace tovrin::desktop
