/*
 * Turns an archived calibration document into a view for the user interface, and a view back into
 * a channel scale. A document is first matched against the channel's current method and binding,
 * then its points pass through the scale builder, which applies its own checks. The way back runs
 * the same builder again, so a view that no longer suits the channel is refused there too.
 */
#include "desktop/controller/voltage_input_calibration.h"

#include "core/calibration.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/controller/calibration_bindings.h"
#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/voltage_input_scale.h"

#include <QJsonArray>
#include <QJsonValue>

#include <stdexcept>

namespace tovrin::desktop {
namespace {

// Codes of the unit table.
constexpr std::uint32_t kLastUnitCode = 58;

// The code table is scanned from 0 to kLastUnitCode and compared as UTF-8. A unit with a higher
// code is refused until that constant is raised.
bool isUnitSymbol(const QString& text) {
    const std::string symbol = text.toStdString();
    for (std::uint32_t code = 0; code <= kLastUnitCode; ++code) {
        if (unitSymbol(code) == symbol) {
            return true;
        }
    }
    return false;
}

bool belongsTo(const QJsonObject& document, const ChannelDescriptor& channel) {
    // An empty method has to be ruled out explicitly, because a document without a "method" entry
    // also reads as empty text and would otherwise match. A missing "format" reads as 0 and fails.
    const QString method = voltageInputMethod(channel);
    return document.value(QStringLiteral("format")).toInteger(0) == 1 && !method.isEmpty() &&
           document.value(QStringLiteral("method")).toString() == method &&
           document.value(QStringLiteral("binding")) == QJsonValue(voltageCalibrationBinding(channel)) &&
           isUnitSymbol(document.value(QStringLiteral("unit")).toString()) &&
           !document.value(QStringLiteral("revision")).toString().isEmpty();
}

} // namespace

std::optional<SavedCalibrationView> voltageInputCalibrationView(const ChannelDescriptor& channel,
                                                                const QJsonObject& document, bool onlyIfEnabled) {
    // This comes before the ownership check, so with onlyIfEnabled a disabled document that
    // belongs to another sensor gives none instead of an error.
    if (document.isEmpty() || (onlyIfEnabled && !document.value(QStringLiteral("enabled")).toBool(true))) {
        return std::nullopt;
    }
    if (!belongsTo(document, channel)) {
        throw std::runtime_error(trStdString("标定档与当前传感器或输入条件不匹配"));
    }
    const bool iepe = channel.input == InputKind::iepe;
    // A missing IEPE frequency reads as 0, which the scale builder refuses because it is below 1
    // Hz. Voltage inputs carry no frequency at all.
    const std::optional<double> referenceFrequencyHz =
        iepe ? std::optional<double>(document.value(QStringLiteral("referenceFrequencyHz")).toDouble(0.0))
             : std::nullopt;
    ChannelScale scale = voltageInputCalibrationScale(
        channel, parseCalibrationPoints(document.value(QStringLiteral("points")).toArray(), kRawAbscissa),
        document.value(QStringLiteral("revision")).toString().toStdString(), referenceFrequencyHz);

    SavedCalibrationView view;
    // Points and revision come from the finished scale and not from the document, so the view
    // holds what the builder produced.
    view.points = std::move(scale.points);
    view.unit = document.value(QStringLiteral("unit")).toString();
    view.message = iepe ? tr("已读取 IEPE 多点标定 · 参考频率 %1 Hz").arg(QString::number(*referenceFrequencyHz, 'g', 9))
                        : tr("已读取本机电压输入标定");
    view.canEnable = true;
    view.revision = QString::fromStdString(scale.revision);
    const double range = document.value(QStringLiteral("range")).toDouble(0.0);
    // An absent, non-positive or too large range does not invalidate the curve; the view just
    // keeps its default range.
    if (range > 0.0 && range <= kMaxStoredRange) {
        view.range = range;
    }
    view.referenceFrequencyHz = referenceFrequencyHz;
    return view;
}

std::optional<SavedCalibrationView> readVoltageInputCalibration(const ChannelDescriptor& channel, bool onlyIfEnabled) {
    return voltageInputCalibrationView(channel, readVoltageCalibrationFile(channel), onlyIfEnabled);
}

ChannelScale voltageInputScaleFromView(const ChannelDescriptor& channel, const SavedCalibrationView& view) {
    // The builder throws if the channel's limit, input revision or rate no longer suits the curve.
    // It is not given the range, which is therefore set on the finished scale.
    ChannelScale scale =
        voltageInputCalibrationScale(channel, view.points, view.revision.toStdString(), view.referenceFrequencyHz);
    scale.outputRange = view.range;
    return scale;
}

} // namespace tovrin::desktop
