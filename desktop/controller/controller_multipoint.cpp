// Taking and saving a multipoint curve: one point's capture on the running
// preview, and the save along the road the channel's devices call for.

#include "desktop/controller/controller.h"

#include "core/calibration.h"
#include "core/physical_quantities.h"
#include "core/translation.h"
#include "desktop/controller/channel_helpers.h"
#include "core/units.h"
#include "desktop/controller/calibration_bindings.h"
#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/voltage_companion.h"
#include "desktop/controller/voltage_input_scale.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tovrin::desktop {

namespace {

// Both bounds are inclusive and apply to curves stored in an instrument: 2 and 11 points pass, 1
// and 12 are refused.
constexpr std::size_t kMinLoadingPoints = 2;
constexpr std::size_t kMaxLoadingPoints = 11;
// MultipointSettings supplies unit and range but no sensitivity, so a curve made with them carries
// this value in its bridge settings.
constexpr double kMultipointSensitivityMvPerV = 1.0;

// The time is taken in UTC, so the computer's time zone does not enter the revision.
QString revisionNow(QStringView method) {
    return calibrationRevision(method, QDateTime::currentDateTimeUtc());
}

// The simulator stores raw codes as whole numbers and loads in thousandths.
CalibrationPoints roundedForDevice(CalibrationPoints points) {
    // std::round takes halves away from zero: a code of 1000.5 becomes 1001 and -2.5 becomes -3. A
    // load of 12.3456 becomes 12.346.
    for (CalibrationPoint& point : points) {
        point.first = std::round(point.first);
        point.second = roundToThousandths(point.second);
    }
    return points;
}

bool valuesWithinRange(const CalibrationPoints& points, double range) {
    return std::all_of(points.begin(), points.end(),
                       [range](const CalibrationPoint& point) { return std::fabs(point.second) <= range; });
}

} // namespace

// Starts the capture of one point on the selected channel. isIdle is not asked, because a running
// preview is what the capture reads from; an acquisition task or a recording is refused instead,
// including one that is still stopping.
bool Controller::startCalibrationCapture(double seconds) {
    try {
        if (taskRunning()) {
            throw std::logic_error(trStdString("请先停止采集任务。"));
        }
        const ChannelDescriptor* selected = selectedChannel();
        if (selected && selected->calculated) {
            throw std::logic_error(trStdString("请选择物理输入通道执行此操作"));
        }
        const RecordingWriter::State recording = snapshot_.recording.state;
        if (recording == RecordingWriter::State::Recording || recording == RecordingWriter::State::Stopping) {
            throw std::logic_error(trStdString("请先停止记录再进行标定"));
        }
        // The checks above already allow for a null selection, so a running task or recording is
        // named first. Everything below dereferences the pointer freely.
        if (!selected) {
            throw std::logic_error(trStdString("请选择物理输入通道执行此操作"));
        }
        // An IEPE input needs both a voltage limit and the revision of an input calibration;
        // lacking either one is enough to refuse.
        if (selected->input == InputKind::iepe &&
            (!selected->voltageLimit || selected->inputCalibrationRevision.empty())) {
            throw std::logic_error(trStdString("IEPE 多点标定需要已校准的电压输入。"));
        }
        if (selected->input == InputKind::engineering) {
            throw std::logic_error(trStdString("此通道提供模拟测量值"));
        }
        // A point taken right after the excitation came on would drift; the
        // stored preheat setting stays as the user chose it.
        if (source_->supportsExcitationPreheat() && !source_->excitationPreheat()) {
            source_->setExcitationPreheat(true);
        }
        // On real devices a bridge's point is captured on its companion voltage channel, while the
        // simulator captures the bridge channel itself. saveInstrumentBridgeCurve relies on this
        // when it marks the scale as a voltage input.
        const std::string capturedId = selected->input == InputKind::bridge && realDevices_
                                           ? voltageCompanionChannel(channels_, *selected).id
                                           : selected->id;
        startedCaptureNumber_ = engine_->startCalibrationCapture(capturedId, seconds);
        refreshAcquisition();
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

// Checks the request, decides whether the curve takes effect at once, and hands it to one of three
// saves: voltage or IEPE input, bridge on a real instrument, or simulated bridge. The shared
// checks come before the first write, so a request refused here changes neither file nor device.
bool Controller::saveMultipointCalibration(CalibrationPoints points, std::int32_t mode,
                                           std::optional<double> naturalZero,
                                           std::optional<MultipointSettings> settings) {
    try {
        const ChannelDescriptor* selected = selectedChannel();
        if (selected && selected->calculated) {
            throw std::logic_error(trStdString("请选择物理输入通道执行此操作"));
        }
        if (!isIdle()) {
            throw std::logic_error(trStdString("请先停止采集和记录再保存标定"));
        }
        if (!selected) {
            throw std::invalid_argument(settings ? trStdString("请核对传感器单位、量程及标定点的目标值。")
                                                 : trStdString("请先设置传感器参数"));
        }
        // A copy, since the save functions go on reading the descriptor while they change the
        // engine, and they reload channels_ at the end.
        const ChannelDescriptor channel = *selected;
        // This guarantees that an IEPE channel has settings from here on. saveVoltageInputCurve
        // dereferences them for the reference frequency without testing again.
        if (channel.input == InputKind::iepe && (!settings || mode != 0 || naturalZero)) {
            throw std::invalid_argument(trStdString("IEPE 标定需要独立的参考频率、单位和量程。"));
        }
        // Loads are checked against the range here because the points are moved away in the calls
        // below.
        if (settings && (!validMultipointSettings(channel, *settings) || !valuesWithinRange(points, settings->range))) {
            throw std::invalid_argument(trStdString("请核对传感器单位、量程及标定点的目标值。"));
        }
        // With parameters a new curve replaces only a curve already in use;
        // otherwise it waits for an explicit enable.
        const bool enabled = !settings || !channel.scale.points.empty();
        if (isVoltageInput(channel)) {
            return saveVoltageInputCurve(channel, std::move(points), settings, enabled);
        }

        // Parameters given with the request win over the nameplate. Without them a valid bridge
        // nameplate is required, as a curve has to have a unit and a range.
        BridgeSettings curveSettings;
        if (settings) {
            curveSettings = BridgeSettings{settings->unitCode, kMultipointSensitivityMvPerV, settings->range, true};
        } else if (channel.sensor.bridgeSettings && channel.sensor.bridgeSettings->valid) {
            curveSettings = *channel.sensor.bridgeSettings;
        } else {
            throw std::invalid_argument(trStdString("请先设置传感器参数"));
        }
        // Returns nothing that is looked at, so a sensor can be rejected here only by an
        // exception, which ends the save before a revision is made.
        validateBridgeSensor(curveSettings);
        // Settings decide first, on real and simulated devices alike. Only without them does the
        // kind of device choose between the two loading methods. multipointSettings later uses the
        // revision to tell which documents carry the user's parameters.
        const QStringView method = settings      ? kMultipointMethod
                                   : realDevices_ ? kVoltageLoadingMethod
                                                  : kLoadingMethod;
        const QString revision = revisionNow(method);
        if (realDevices_) {
            return saveInstrumentBridgeCurve(channel, std::move(points), mode, curveSettings, settings, revision,
                                             enabled);
        }
        return saveSimulatedBridgeCurve(channel, std::move(points), mode, naturalZero, curveSettings, settings,
                                        revision, enabled);
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

// Saves a voltage or IEPE curve to a local file and, if enabled, puts it to use in the engine.
// Without settings the channel's own unit is used and no output range is set.
bool Controller::saveVoltageInputCurve(const ChannelDescriptor& channel, CalibrationPoints points,
                                       const std::optional<MultipointSettings>& settings, bool enabled) {
    const QString method = voltageInputMethod(channel);
    const std::uint8_t unitCode = settings ? settings->unitCode : channelUnitCodeOrDefault(channel);
    const QString unit = QString::fromStdString(unitSymbol(unitCode));
    const std::optional<double> referenceFrequencyHz =
        channel.input == InputKind::iepe ? std::optional<double>(settings->referenceFrequencyHz) : std::nullopt;
    // The points are moved in here, and the file's curve is then filled from the resulting scale.
    // File and engine thus hold the same points under the same revision.
    ChannelScale scale =
        voltageInputCalibrationScale(channel, std::move(points), revisionNow(method).toStdString(), referenceFrequencyHz);

    VoltageInputCurve curve;
    curve.enabled = enabled;
    curve.unit = unit;
    curve.points = scale.points;
    curve.revision = QString::fromStdString(scale.revision);
    curve.referenceFrequencyHz = referenceFrequencyHz;
    if (settings) {
        curve.unitCode = settings->unitCode;
        curve.range = settings->range;
        scale.outputRange = settings->range;
    }
    // The file comes before the engine: if writing throws, the engine keeps the scale it had.
    writeCalibrationFile(calibrationFilePath(channel), voltageInputCalibrationDocument(channel, curve));
    if (enabled) {
        engine_->setChannelScale(channel.id, scale, unit.toStdString(), std::nullopt);
    }
    loadChannelSettings();
    emit channelsChanged();
    refreshAcquisition();
    emit message(enabled ? desktop::tr("多点标定已保存到本机并启用")
                         : desktop::tr("标定点表已保存，可单独启用多点标定。"));
    return true;
}

// Stores the curve in the instrument itself, then keeps a local copy of what is read back. The
// record is written even when the curve is not enabled; only the engine's scale waits in that
// case.
bool Controller::saveInstrumentBridgeCurve(const ChannelDescriptor& channel, CalibrationPoints points,
                                           std::int32_t mode, const BridgeSettings& curveSettings,
                                           const std::optional<MultipointSettings>& settings,
                                           const QString& revision, bool enabled) {
    DataSource& device = source_->deviceFor(channel.id);
    // Tested before anything is written, so the refusal leaves the old table in the device as it
    // was.
    if (!device.supportsPortableCalibration()) {
        throw std::logic_error(trStdString("跨电脑标定需要升级采集器固件至 0.17.13；当前设备的旧点表保持不变"));
    }
    const ChannelDescriptor& companion = voltageCompanionChannel(channels_, channel);
    if (points.size() < kMinLoadingPoints || points.size() > kMaxLoadingPoints) {
        throw std::invalid_argument(trStdString("电压载荷标定需要2～11个点"));
    }
    // The points were captured on the companion voltage channel, so the scale has to be marked as
    // one that takes a voltage.
    ChannelScale scale = loadingCalibration(std::move(points), revision.toStdString());
    scale.voltageInput = true;
    if (settings) {
        scale.outputRange = settings->range;
    }

    vmt620::PortableCalibration record;
    record.points = scale.points;
    record.bridgeSettings = curveSettings;
    record.sensorIdentity = channel.sensor.serial;
    record.revision = scale.revision;
    // Ties the record to the companion's electrical table by its sequence number, since that is
    // the channel the points were measured on.
    record.tableSequence = companion.deviceElectrical->sequence;
    record.gain = channel.gain;
    record.calibrationMode = static_cast<std::uint8_t>(mode);
    record.sensorDirection = channel.sensor.direction;
    record.sixWire = channel.sixWire;
    // Carries the enabled decision into the device: 1 for a curve that takes effect now, 0 for one
    // that waits.
    record.conditionsBound = enabled ? 1 : 0;
    engine_->savePortableCalibration(channel.id, record);

    // The instrument now holds the curve; the local copy is what it reads back.
    if (const QJsonObject copy = readStoredCalibrationDocument(); !copy.isEmpty()) {
        writeCalibrationFile(deviceVoltageCopyFilePath(channel), copy);
    }
    if (enabled) {
        engine_->setChannelScale(channel.id, scale,
                                 settings ? std::optional<std::string>(unitSymbol(settings->unitCode)) : std::nullopt,
                                 std::nullopt);
    }
    loadChannelSettings();
    emit channelsChanged();
    refreshAcquisition();
    emit message(enabled ? desktop::tr("标定已写入采集器并读回确认，换电脑连接后自动使用，无需本机档案")
                         : desktop::tr("标定点表已保存，可单独启用多点标定。"));
    return true;
}

// Saves the curve to the simulator and to a local file under the same revision, and enables it if
// asked.
bool Controller::saveSimulatedBridgeCurve(const ChannelDescriptor& channel, CalibrationPoints points,
                                          std::int32_t mode, std::optional<double> naturalZero,
                                          const BridgeSettings& curveSettings,
                                          const std::optional<MultipointSettings>& settings, const QString& revision,
                                          bool enabled) {
    // Rounding comes before everything else that uses the points, so the scale, the document and
    // the device receive identical values.
    ChannelScale scale = loadingCalibration(roundedForDevice(std::move(points)), revision.toStdString());
    if (settings) {
        scale.outputRange = settings->range;
    }
    // Extends the channel's binding with the parameters the curve was made for. multipointSettings
    // reads this object back to propose them for the next curve, provided the revision is a
    // multipoint one.
    QJsonObject binding = bridgeCalibrationBinding(channel, rawCodeBasis_);
    binding.insert(QStringLiteral("unitCode"), curveSettings.unitCode);
    binding.insert(QStringLiteral("range"), curveSettings.range);
    binding.insert(QStringLiteral("sensorValid"), curveSettings.valid);
    binding.insert(QStringLiteral("sensitivityMvPerV"), curveSettings.sensitivityMvPerV);

    BridgeLoadingCurve curve;
    curve.enabled = enabled;
    curve.binding = binding;
    curve.points = scale.points;
    curve.revision = QString::fromStdString(scale.revision);
    curve.mode = mode;
    curve.naturalZero = naturalZero;
    const QJsonObject document = bridgeLoadingDocument(curve);

    // The pending copy outlives a failed device write; the old file stays.
    const QString pendingPath = pendingCalibrationFilePath(channel);
    writeCalibrationFile(pendingPath, document);
    engine_->writeDeviceCalibration(channel.id, scale.points, static_cast<std::uint32_t>(mode));
    writeCalibrationFile(calibrationFilePath(channel), document);
    QFile::remove(pendingPath);

    if (enabled) {
        // The unit is passed only when settings supplied one; otherwise the engine is given none.
        engine_->setChannelScale(channel.id, scale,
                                 settings ? std::optional<std::string>(unitSymbol(settings->unitCode)) : std::nullopt,
                                 std::nullopt);
    }
    loadChannelSettings();
    emit channelsChanged();
    emit message(desktop::tr("模拟多点标定已保存"));
    refreshAcquisition();
    return true;
}

} // namespace tovrin::desktop
