/*
 * Assembles each calibration document in one step from a curve or record, with the points written
 * under an abscissa name that tells raw input from microvolts. The bridge loading document takes
 * its binding ready-made from the curve, while the voltage-loading and voltage-input documents
 * have theirs built from the channel passed in, so that channel must be the one the curve belongs
 * to.
 */
#include "desktop/controller/calibration_documents.h"

#include "desktop/controller/calibration_bindings.h"
#include "desktop/controller/calibration_fragments.h"

#include <QJsonValue>

namespace tovrin::desktop {

// The direct-voltage flag matters only for voltage inputs. For other kinds the text is empty, and
// voltageInputCalibrationDocument would write it as "method" unchecked.
QString voltageInputMethod(const ChannelDescriptor& channel) {
    switch (channel.input) {
    case InputKind::iepe: return kIepeMethod.toString();
    case InputKind::voltage:
        return (channel.directVoltage ? kDirectVoltageMethod : kLvdtVoltageMethod).toString();
    default: return {};
    }
}

// "naturalZero" is present in every document: null says that none was used, which keeps that case
// apart from a zero of 0.0.
QJsonObject bridgeLoadingDocument(const BridgeLoadingCurve& curve) {
    return QJsonObject{
        {QStringLiteral("format"), 1},
        {QStringLiteral("enabled"), curve.enabled},
        {QStringLiteral("binding"), curve.binding},
        {QStringLiteral("points"), calibrationPointsJson(curve.points, kRawAbscissa)},
        {QStringLiteral("revision"), curve.revision},
        {QStringLiteral("mode"), curve.mode},
        {QStringLiteral("valueEncoding"), kMilliUnitEncoding.toString()},
        {QStringLiteral("naturalZero"), curve.naturalZero ? QJsonValue(*curve.naturalZero) : QJsonValue()},
    };
}

// The points, revision and mode come from the record; the channel serves only the binding. Any
// nonzero conditions-bound value counts as enabled.
QJsonObject voltageLoadingDocument(const ChannelDescriptor& channel, const vmt620::PortableCalibration& record) {
    return QJsonObject{
        {QStringLiteral("format"), 2},
        {QStringLiteral("enabled"), record.conditionsBound != 0},
        {QStringLiteral("inputUnit"), kMicrovoltInputUnit.toString()},
        {QStringLiteral("binding"), voltageLoadingBinding(channel, record)},
        {QStringLiteral("points"), calibrationPointsJson(record.points, kVoltageUvAbscissa)},
        {QStringLiteral("revision"), QString::fromStdString(record.revision)},
        {QStringLiteral("mode"), record.calibrationMode},
    };
}

QJsonObject voltageInputCalibrationDocument(const ChannelDescriptor& channel, const VoltageInputCurve& curve) {
    QJsonObject document{
        {QStringLiteral("format"), 1},
        {QStringLiteral("enabled"), curve.enabled},
        {QStringLiteral("method"), voltageInputMethod(channel)},
        {QStringLiteral("binding"), voltageCalibrationBinding(channel)},
        {QStringLiteral("unit"), curve.unit},
        {QStringLiteral("revision"), curve.revision},
        {QStringLiteral("points"), calibrationPointsJson(curve.points, kRawAbscissa)},
    };
    // These three tests ask whether a value is present, not whether it is nonzero, so a given 0 is
    // still written. An absent one leaves no member at all, unlike the null of "naturalZero".
    if (curve.referenceFrequencyHz) {
        document.insert(QStringLiteral("referenceFrequencyHz"), *curve.referenceFrequencyHz);
    }
    if (curve.unitCode) {
        document.insert(QStringLiteral("unitCode"), *curve.unitCode);
    }
    if (curve.range) {
        document.insert(QStringLiteral("range"), *curve.range);
    }
    return document;
}

// Uses the same member names as the optional ones of voltageInputCalibrationDocument, but here the
// unit code and range are required.
QJsonObject multipointSettingsDocument(std::uint8_t unitCode, double range,
                                       std::optional<double> referenceFrequencyHz) {
    QJsonObject document{{QStringLiteral("unitCode"), unitCode}, {QStringLiteral("range"), range}};
    if (referenceFrequencyHz) {
        document.insert(QStringLiteral("referenceFrequencyHz"), *referenceFrequencyHz);
    }
    return document;
}

} // namespace tovrin::desktop
