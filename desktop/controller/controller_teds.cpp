/*
 * Reads the TEDS memory of sensors through the engine, applies the nameplate found there to the
 * channel, and puts the device's own parameters back on request. Reads start from a new
 * connection, from the user's command or from the idle poll. Each valid read leaves its result in
 * tedsResults_ and its signature in tedsSignatures_, both keyed by channel id; the poll compares
 * signatures so that an unchanged sensor is not applied twice. Once parameters change on a
 * channel, its settings are loaded anew before tedsApplied and channelsChanged go out.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/channel_helpers.h"
#include "desktop/controller/teds_read_record.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {

namespace {


} // namespace

// An empty id stands for the selected channel. True implies that engine_ is set, which
// autoReadTeds and readTedsNameplate rely on when they call it without a check of their own.
bool Controller::supportsTeds(const std::string& channelId) const {
    if (!realDevices_ || !engine_ || !source_) {
        return false;
    }
    const ChannelDescriptor* channel = channels_.find(channelId.empty() ? selectedChannelId_ : channelId);
    if (!channel || channel->simulated || channel->calculated) {
        return false;
    }
    try {
        return source_->deviceFor(channel->id).supportsTeds();
    } catch (const std::exception&) {
        // A throw from the device lookup counts as no support. The poll gathers its candidates
        // outside its try block, so it depends on nothing escaping from here.
        return false;
    }
}

bool Controller::hasTedsParameters(const std::string& channelId) const {
    if (!realDevices_ || !engine_) {
        return false;
    }
    return engine_->hasTedsParameters(channelId.empty() ? selectedChannelId_ : channelId);
}

// Hands out a copy of the last stored read. It may be an invalid one, because recordTedsRead
// stores the result before it looks at its validity; after restoreDeviceSensorParameters there is
// none.
std::optional<vmt620::TedsReadResult> Controller::tedsReadResult(const std::string& channelId) const {
    const auto found = tedsResults_.find(channelId.empty() ? selectedChannelId_ : channelId);
    if (found == tedsResults_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool Controller::isBridgeChannel(const std::string& channelId) const {
    const ChannelDescriptor* channel = channels_.find(channelId);
    return channel && channel->input == InputKind::bridge;
}

// The result is kept whatever its status, the signature only for a valid read. With the signature
// gone, the next valid read counts as new to the poll, even if it comes from the same sensor.
void Controller::recordTedsRead(const std::string& channelId, const vmt620::TedsReadResult& read) {
    tedsResults_[channelId] = read;
    if (isValidTedsRead(read)) {
        tedsSignatures_[channelId] = tedsSignature(read);
    } else {
        tedsSignatures_.erase(channelId);
    }
}

// The first channel of a newly connected device; a failure is logged and the
// connection goes on.
bool Controller::autoReadTeds(const std::string& channelId) {
    if (!isBridgeChannel(channelId) || !supportsTeds(channelId)) {
        return false;
    }
    try {
        const vmt620::TedsReadResult read = engine_->readTeds(channelId);
        // Recorded before the nameplate is applied, so that a valid read which applyTedsNameplate
        // turns down is already known to the poll and is not taken for a new sensor.
        recordTedsRead(channelId, read);
        logSessionEvent("teds_auto_read", tedsLogRecord(channelId, read));
        if (!applyTedsNameplate(channelId, read)) {
            return false;
        }
        loadChannelSettings();
        enableSavedCalibrationAgain();
        return true;
    } catch (const std::exception& error) {
        logSessionEvent("teds_auto_read_failed", {{QStringLiteral("channel"), toQString(channelId)},
                                                  {QStringLiteral("error"), QString::fromUtf8(error.what())}});
        return false;
    }
}

// The device's own sensor parameters are back on the channel: its stored
// calibration applies again.
void Controller::reloadSensorAfterRestore(const std::string& channelId) {
    dropSavedCalibrationView();
    loadChannelSettings();
    if (isBridgeChannel(channelId)) {
        applyStoredCalibration(false);
    }
    // The first load ran before applyStoredCalibration; this one picks up whatever that call
    // changed on a bridge channel.
    loadChannelSettings();
}

// Returns true for a valid read even when its nameplate was not applied, and false for an invalid
// one. The refusals thrown at the top land in the catch below like any engine error, so they reach
// the user through reportOperationError.
bool Controller::readTedsNameplate() {
    try {
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集，再读取 TEDS 电子铭牌。"));
        }
        if (!supportsTeds()) {
            throw std::logic_error(trStdString("当前通道不支持读取 TEDS 电子铭牌。"));
        }
        // A copy, so that the id stays the same throughout even if a slot reacting to the signals
        // below changes the selection.
        const std::string channelId = selectedChannelId_;
        const QString id = toQString(channelId);
        const vmt620::TedsReadResult read = engine_->readTeds(channelId);
        recordTedsRead(channelId, read);
        logSessionEvent("teds_read", tedsLogRecord(channelId, read));

        if (!isValidTedsRead(read)) {
            const QString reason = tedsStatusText(read.status);
            // An invalid read also takes earlier TEDS values off the channel. Only if the engine
            // reports a restore are the settings reloaded and the change signals sent; otherwise
            // the message just gives the reason.
            if (engine_->restoreDeviceSensorParameters(channelId)) {
                reloadSensorAfterRestore(channelId);
                emit tedsApplied(id);
                emit channelsChanged();
                refreshAcquisition();
                emit message(desktop::tr("未读到有效 TEDS（%1），已恢复设备原有传感器参数。").arg(reason));
            } else {
                emit message(desktop::tr("未读到有效 TEDS：%1。").arg(reason));
            }
            emit updated();
            return false;
        }
        if (applyTedsNameplate(channelId, read)) {
            // Unlike the automatic reads, this path does not call enableSavedCalibrationAgain
            // after loading the settings.
            dropSavedCalibrationView();
            loadChannelSettings();
            emit tedsApplied(id);
            emit channelsChanged();
            refreshAcquisition();
            emit message(fillTedsNameplateNotice(
                desktop::tr("已读取 TEDS（SN %1，灵敏度 %2 mV/V，量程 %3 %4），已自动填充并启用灵敏度换算。"), read));
            return true;
        }
        const ChannelDescriptor* channel = channels_.find(channelId);
        const std::string storedSerial = channel ? channel->sensor.serial : std::string();
        const std::string tedsSerial = std::to_string(read.serialNumber);
        // The nameplate was read but not applied, so only the serials are compared, as text. An
        // empty serial or "unknown" counts as none stored. With "1234" stored, a read of 1234
        // gives the plain notice and a read of 1235 the mismatch notice.
        if (storedSerial.empty() || storedSerial == "unknown" || storedSerial == tedsSerial) {
            emit message(desktop::tr("已读取 TEDS 电子铭牌（SN %1）。").arg(read.serialNumber));
        } else {
            emit message(desktop::tr("已读取 TEDS（SN %1），与设备当前保存的传感器 SN（%2）不一致，请核对传感器。")
                             .arg(QString::fromStdString(tedsSerial), toQString(storedSerial)));
        }
        emit updated();
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

bool Controller::restoreDeviceSensorParameters() {
    try {
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集，再恢复设备传感器参数。"));
        }
        if (!engine_) {
            return false;
        }
        const std::string channelId = selectedChannelId_;
        // The engine goes first: if it declines or throws, the stored result and the loaded
        // settings stay as they were. Declining gives false without a message.
        if (!engine_->restoreDeviceSensorParameters(channelId)) {
            return false;
        }
        // The signature stays: the sensor still plugged in is not applied
        // again by the hot-plug poll.
        tedsResults_.erase(channelId);
        reloadSensorAfterRestore(channelId);
        emit tedsApplied(toQString(channelId));
        emit channelsChanged();
        refreshAcquisition();
        emit message(desktop::tr("已清除 TEDS 临时参数并恢复设备原有传感器参数。"));
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

// Every 2 s while instruments are idle: a sensor whose TEDS memory differs
// from the last valid read on its channel is applied. Failures are silent;
// the next poll reads again.
void Controller::pollTedsHotplug() {
    if (!realDevices_ || !engine_ || !isIdle() || enumerationPending()) {
        return;
    }
    // The ids are copied out first, so that the second loop does not walk channels_ while it
    // applies nameplates and switches the selection.
    std::vector<std::string> candidates;
    for (const ChannelDescriptor& channel : channels_) {
        if (!channel.calculated && channel.input == InputKind::bridge && supportsTeds(channel.id)) {
            candidates.push_back(channel.id);
        }
    }
    const std::string remembered = selectedChannelId_;
    bool anyApplied = false;
    QString notice;
    for (const std::string& channelId : candidates) {
        try {
            const vmt620::TedsReadResult read = engine_->readTeds(channelId);
            if (!isValidTedsRead(read)) {
                // Forgetting the signature lets a sensor that was unplugged and plugged in again
                // be applied again. The last stored result stays in tedsResults_.
                tedsSignatures_.erase(channelId);
                continue;
            }
            const std::string signature = tedsSignature(read);
            const auto stored = tedsSignatures_.find(channelId);
            // With A stored, a read of A is skipped and a read of B is applied. After an invalid
            // read there is no entry, so B is applied once more when it returns.
            if (stored != tedsSignatures_.end() && stored->second == signature) {
                continue; // the same sensor is still plugged in
            }
            // Stored before applying, so a nameplate that applyTedsNameplate declines is not tried
            // again on every poll, only once the signature changes.
            tedsSignatures_[channelId] = signature;
            tedsResults_[channelId] = read;
            logSessionEvent("teds_hotplug_read", tedsLogRecord(channelId, read));
            if (!applyTedsNameplate(channelId, read)) {
                continue;
            }
            // The reload calls below take no channel id, so the selection moves to this channel
            // for the time being and is put back after the loop.
            selectedChannelId_ = channelId;
            syncSelectedDevice();
            dropSavedCalibrationView();
            loadChannelSettings();
            enableSavedCalibrationAgain();
            emit tedsApplied(toQString(channelId));
            anyApplied = true;
            if (read.record) {
                // Each applied channel overwrites the notice, so when several sensors are found in
                // one poll only the last one is announced.
                notice = fillTedsNameplateNotice(
                    desktop::tr("检测到 TEDS 传感器接入（SN %1，灵敏度 %2 mV/V，量程 %3 %4），已自动读取并应用。"), read);
            }
        } catch (const std::exception&) {
            // Silent: the poll goes on with the next channel.
        }
    }
    if (!anyApplied) {
        return;
    }
    // If the remembered channel is no longer in the list, the last applied one stays selected.
    if (!remembered.empty() && channels_.contains(remembered)) {
        selectedChannelId_ = remembered;
        syncSelectedDevice();
    }
    emit channelsChanged();
    refreshAcquisition();
    if (!notice.isEmpty()) {
        emit message(notice);
    }
}

} // namespace tovrin::desktop
