/*
 * Judges whether a stored calibration curve may become the selected channel's scale. The
 * document's format picks the path: format 2 is a voltage-loading record, format 1 in the
 * milli-unit encoding is a raw-code loading file, and everything else depends on the instrument's
 * own point table. With real devices a loading file must first agree with that table. Each path
 * fills one view; a mismatch leaves the curve visible with canEnable false and a message, while a
 * curve that cannot be evaluated at all throws.
 */
#include "desktop/controller/stored_calibration_evaluation.h"

#include "core/calibration.h"
#include "core/sample_rate.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/controller/calibration_bindings.h"
#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/voltage_companion.h"

#include <QJsonArray>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace tovrin::desktop {
namespace {

// A voltage-loading document holds 2 to 11 points, as the instrument does.
constexpr qsizetype kMinVoltageLoadingPoints = 2;
constexpr qsizetype kMaxVoltageLoadingPoints = 11;
// Up to this rate the instrument samples in chop mode; a raw-code curve does
// not carry over between chop and non-chop sampling.
constexpr double kChopModeMaxHz = 50.0;
// Unit code of a binding that names none.
constexpr qint64 kNoUnitCode = 255;

const QString kUnitCodeKey = QStringLiteral("unitCode");
const QString kRangeKey = QStringLiteral("range");
const QString kSensitivityKey = QStringLiteral("sensitivityMvPerV");
const QString kRateKey = QStringLiteral("rate");
const QString kElectricalRevisionKey = QStringLiteral("electricalRevision");

// The value as a whole number, or the fallback when it is no whole number.
qint64 integerOr(const QJsonValue& value, qint64 fallback) {
    return value.toInteger(fallback);
}

// A unit code as the row lookups take it; a code out of their range gives a
// code neither knows.
std::uint32_t unitCodeOf(const QJsonObject& binding) {
    const qint64 code = integerOr(binding.value(kUnitCodeKey), kNoUnitCode);
    // Checked before the cast, which would otherwise wrap: 4294967297 would turn into unit code 1.
    if (code < 0 || code > std::numeric_limits<std::uint32_t>::max()) {
        return static_cast<std::uint32_t>(kNoUnitCode);
    }
    return static_cast<std::uint32_t>(code);
}

QString symbolOr(const std::optional<UnitInfo>& unit) {
    return unit ? QString::fromUtf8(unit->symbol.data(), static_cast<qsizetype>(unit->symbol.size()))
                : tr("单位未确认");
}

// Eight significant digits, so 1234.56789 reads 1234.5679.
QString number8(double value) {
    return QString::number(value, 'g', 8);
}

// The reference points into context.channels and is valid only as long as they are.
const ChannelDescriptor& selectedChannelOf(const StoredCalibrationContext& context) {
    const auto found = std::find_if(context.channels.begin(), context.channels.end(),
                                    [&](const ChannelDescriptor& channel) { return channel.id == context.selectedChannelId; });
    if (found == context.channels.end()) {
        throw std::runtime_error(trStdString("请选择通道"));
    }
    return *found;
}

// The curve of the points and the revision, into the view.
void takeCurve(SavedCalibrationView& view, const QJsonObject& document, QStringView abscissaKey) {
    const QString revision = document.value(QStringLiteral("revision")).toString();
    // Points and revision are taken back from the built scale rather than from the document, so
    // the view holds what loadingCalibration made of them.
    ChannelScale scale = loadingCalibration(
        parseCalibrationPoints(document.value(QStringLiteral("points")).toArray(), abscissaKey), revision.toStdString());
    view.points = std::move(scale.points);
    view.revision = QString::fromStdString(scale.revision);
}

// An instrument's voltage-loading record, bound to the electrical tables of
// the bridge's voltage companion.
SavedCalibrationView evaluateVoltageLoading(const QJsonObject& document, const ChannelDescriptor& channel,
                                            const StoredCalibrationContext& context) {
    // Looked up before the document is examined, so a failing lookup is reported ahead of an
    // invalid document.
    const ChannelDescriptor& companion = voltageCompanionChannel(context.channels, channel);
    const qsizetype pointCount = document.value(QStringLiteral("points")).toArray().size();
    if (document.value(QStringLiteral("inputUnit")).toString() != kMicrovoltInputUnit ||
        pointCount < kMinVoltageLoadingPoints || pointCount > kMaxVoltageLoadingPoints) {
        throw std::runtime_error(trStdString("电压载荷标定档案无效"));
    }
    SavedCalibrationView view;
    takeCurve(view, document, kVoltageUvAbscissa);
    view.voltageInput = true;

    const QJsonObject stored = document.value(QStringLiteral("binding")).toObject();
    const std::optional<UnitInfo> unit = deviceUnitInfo(unitCodeOf(stored));
    view.unit = symbolOr(unit);

    // The binding expected under present conditions, built to be compared as a whole object: a key
    // present on one side only is already a mismatch. The rate is left out because this curve
    // serves every sampling rate, and the companion's revision ties it to the electrical table
    // instead.
    QJsonObject current = bridgeCalibrationBinding(channel, QString());
    current.remove(kRateKey);
    current.insert(kElectricalRevisionKey, QString::fromStdString(companion.scale.revision));
    if (isMultipointRevision(document)) {
        // Has to run before the comparison below, since it adjusts the expected binding for a
        // multipoint revision.
        copyNameplateBindingFields(current, stored);
        view.range = stored.value(kRangeKey).toDouble(0.0);
    }
    // Equal bindings are not enough: with an unknown unit code the curve stays disabled and, as
    // the electrical revisions agree, the last message is shown.
    if (unit && stored == current) {
        view.canEnable = true;
        view.message = tr("电压加载曲线已读取，可用于各采样档。");
    } else if (stored.value(kElectricalRevisionKey) != current.value(kElectricalRevisionKey)) {
        view.message = tr("设备电气标定表已更换，请重新进行多点标定。");
    } else {
        view.message = tr("电压加载曲线与当前传感器、单位、增益或接线条件不匹配。");
    }
    return view;
}

// The binding check of a raw-code loading file whose points are in the view.
void checkLoadingBinding(SavedCalibrationView& view, const QJsonObject& document, const ChannelDescriptor& channel,
                         const StoredCalibrationContext& context) {
    QJsonObject stored = document.value(QStringLiteral("binding")).toObject();
    QJsonObject current = bridgeCalibrationBinding(channel, context.rawCodeBasis);
    // Read before the key is removed from the stored binding below. The rate is kept out of the
    // object comparison because a changed rate alone need not rule the curve out; it is judged
    // separately at the end.
    const QJsonObject storedRate = stored.value(kRateKey).toObject();

    const std::optional<UnitInfo> unit = unitInfo(unitCodeOf(stored));
    view.unit = symbolOr(unit);
    stored.remove(kRateKey);
    current.remove(kRateKey);

    const bool multipoint = isMultipointRevision(document);
    if (multipoint) {
        copyNameplateBindingFields(current, stored);
        const double range = stored.value(kRangeKey).toDouble(0.0);
        // A missing range reads as 0 and leaves view.range empty, which later keeps a multipoint
        // curve from being enabled.
        if (range > 0.0 && range <= kMaxStoredRange) {
            view.range = range;
        }
    }

    if (stored != current) {
        view.canEnable = false;
        // The order of these tests decides which cause is named when several fields differ: first
        // the raw-code basis or filter, then conditions outside the nameplate, and last the
        // nameplate values, with both sets shown.
        const auto differs = [&](const QString& key) { return stored.value(key) != current.value(key); };
        if (differs(QStringLiteral("rawCodeBasis")) || differs(QStringLiteral("filterProfile"))) {
            view.message = tr("点表已读取；滤波配置或ADC原始码基准已变化，需重新进行多点标定后才能启用。");
        } else if (!differs(kUnitCodeKey) && !differs(kRangeKey) && !differs(kSensitivityKey)) {
            view.message = tr("点表已读取；传感器、单位、增益或接线条件不匹配，暂不能启用。");
        } else {
            view.message =
                tr("加载表绑定：%1 %2、%3 mV/V；当前铭牌：%4 %5、%6 mV/V。条件不匹配，请为当前传感器重新进行多点标定。")
                    .arg(number8(stored.value(kRangeKey).toDouble()), view.unit,
                         number8(stored.value(kSensitivityKey).toDouble()), number8(current.value(kRangeKey).toDouble()),
                         QString::fromStdString(channel.sensor.unit),
                         number8(current.value(kSensitivityKey).toDouble()));
        }
        return;
    }

    const SampleRate storedRateValue = readExactRate(storedRate);
    // The limit counts as chop mode. A curve stored at 10 Hz therefore still serves 50 Hz, but on
    // a real device not 100 Hz. Simulated devices skip this refusal and go on to the checks below.
    const bool storedChop = sampleRateHz(storedRateValue) <= kChopModeMaxHz;
    const bool currentChop = sampleRateHz(channel.rate) <= kChopModeMaxHz;
    if (context.realDevices && storedChop != currentChop) {
        view.canEnable = false;
        view.message = tr("点表已保留；采样率跨越斩波模式，请核对零点并在当前模式重新标定后启用。");
        return;
    }
    // The rate affects only the message from here on. Enabling needs a known unit and, for a
    // multipoint revision, an accepted range as well.
    view.canEnable = unit.has_value() && (!multipoint || view.range.has_value());
    view.message = sameSampleRate(storedRateValue, channel.rate)
                       ? tr("已读取保存的点表；点击启用多点标定用于测量换算。")
                       : tr("点表已读取；采样率已变化，但采样模式相同，可启用原曲线。建议核对零点与已知载荷。");
}

// The instrument's table holds loads as whole thousandths of a unit.
bool tableConfirms(const vmt620::DeviceCalibrationTable& table, const CalibrationPoints& local) {
    // Must come first: std::equal is given no end for the table and would read past a shorter one.
    if (table.points.size() != local.size()) {
        return false;
    }
    // Compares in order, codes exactly and loads after rounding: a local load of 12.3456 becomes
    // 12345.6, then 12346, and matches a stored 12346.
    return std::equal(local.begin(), local.end(), table.points.begin(),
                      [](const CalibrationPoint& mine, const std::pair<double, double>& theirs) {
                          // std::round rounds halves away from zero.
                          return mine.first == theirs.first && std::round(mine.second * 1000.0) == theirs.second;
                      });
}

bool sameConditions(const QJsonObject& document, const vmt620::DeviceCalibrationTable& table) {
    const QJsonObject binding = document.value(QStringLiteral("binding")).toObject();
    // A missing or fractional gain reads as 0. The rate must match in its exact JSON form, not
    // merely as a close frequency.
    return integerOr(binding.value(QStringLiteral("gain")), 0) == table.gain &&
           binding.value(kRateKey) == QJsonValue(exactRateJson(table.rate));
}

// Everything that is not a voltage-loading document or a loading file, and a
// loading file that the instrument's point table must confirm first.
SavedCalibrationView evaluateAgainstDeviceTable(SavedCalibrationView view, const QJsonObject& document,
                                                const ChannelDescriptor& channel,
                                                const StoredCalibrationContext& context, bool localCurve) {
    // Without an instrument there is no table to fall back on, so a document that is not a usable
    // loading file ends here.
    if (!context.realDevices) {
        throw std::runtime_error(trStdString("本机没有可读取的多点标定档案"));
    }
    // The table is only ever read here: it stays as the instrument has it.
    const vmt620::DeviceCalibrationTable table = context.readDevicePointTable(channel.id);
    // Thrown even when a local curve was read, because nothing on the instrument can confirm it.
    if (!table.valid || table.points.empty()) {
        throw std::runtime_error(trStdString("设备没有已保存的标定点"));
    }
    // On agreement the view keeps the local points, which are in real units, and the binding alone
    // decides about enabling. If points, gain or rate disagree, the instrument's points replace
    // them below.
    if (localCurve && tableConfirms(table, view.points) && sameConditions(document, table)) {
        checkLoadingBinding(view, document, channel, context);
        return view;
    }
    // These loads stay in the table's thousandths, unscaled, which is why the unit text calls them
    // stored values.
    view.points.assign(table.points.begin(), table.points.end());
    view.unit = tr("存储值（单位未确认）");
    view.message = tr("采集器中的旧原始码点表已读出，但本机缺少匹配的单位及传感器档案，暂不能启用。需迁入原标定电脑的匹配档案，或按当前条件重新标定；设备点表未改动。");
    view.canEnable = false;
    return view;
}

} // namespace

SavedCalibrationView evaluateStoredCalibration(const QJsonObject& document, const StoredCalibrationContext& context) {
    const ChannelDescriptor& channel = selectedChannelOf(context);
    // An empty document reads as format 0 and so takes the device-table path.
    const qint64 format = integerOr(document.value(QStringLiteral("format")), 0);
    if (format == 2) {
        return evaluateVoltageLoading(document, channel, context);
    }
    SavedCalibrationView view;
    const bool loadingFile =
        format == 1 && document.value(QStringLiteral("valueEncoding")).toString() == kMilliUnitEncoding;
    if (!loadingFile) {
        return evaluateAgainstDeviceTable(std::move(view), document, channel, context, false);
    }
    // The points must be in the view before the device-table evaluation, which compares them with
    // the instrument's.
    takeCurve(view, document, kRawAbscissa);
    if (context.realDevices) {
        return evaluateAgainstDeviceTable(std::move(view), document, channel, context, true);
    }
    checkLoadingBinding(view, document, channel, context);
    return view;
}

} // namespace tovrin::desktop
