/*
 * Turns descriptor fields into short display strings. The small label functions each format one
 * value, and signalChainText picks among them by testing the channel from the most specific origin
 * to the plainest. An absent optional setting leaves its part out of the text.
 */
#include "core/channel_texts.h"

#include "core/butterworth_low_pass.h"
#include "core/channel_references.h"
#include "core/runtime_text.h"
#include "core/translation.h"

namespace tovrin::desktop {

QString inputModeLabel(MeasurementType type) {
    switch (type) {
    case MeasurementType::voltage:
        return tr("电压");
    case MeasurementType::iepe:
        return QStringLiteral("IEPE");
    case MeasurementType::charge:
        return tr("电荷");
    case MeasurementType::bridge:
        return tr("桥路");
    case MeasurementType::current:
        return tr("电流");
    case MeasurementType::potentiometer:
        return tr("电位计");
    case MeasurementType::resistance:
        return tr("电阻");
    case MeasurementType::temperature:
        return tr("温度");
    case MeasurementType::ttl:
        return QStringLiteral("TTL");
    }
    // Reached when type holds a number that matches no enumerator, for example one cast from an
    // integer.
    return {};
}

QString bridgeTypeLabel(std::uint32_t bridgeType) {
    const QString bridge = tr("桥路");
    if (bridgeType == BridgeType::full) {
        return bridge;
    }
    QString text = bridge + QStringLiteral(" · ");
    if (bridgeType == BridgeType::half) {
        text += tr("1/2桥");
    } else if (bridgeType == BridgeType::quarter) {
        text += tr("1/4桥");
    }
    return text;
}

QString bridgeRangeLabel(double mvPerV) {
    // The 'g' format drops trailing zeros, so 2.0 gives "±2 mV/V" and 0.5 gives "±0.5 mV/V". A
    // plain %1 is written with a decimal point whatever the default locale is.
    return QStringLiteral("±%1 mV/V").arg(mvPerV, 0, 'g', 6);
}

QString voltageRangeLabel(double volts) {
    return QStringLiteral("±%1 V").arg(volts, 0, 'g', 6);
}

QString channelKindLabel(InputKind input) {
    switch (input) {
    case InputKind::bridge:
        return tr("桥路");
    case InputKind::iepe:
        return QStringLiteral("IEPE");
    case InputKind::voltage:
        return tr("电压");
    case InputKind::engineering:
        break;
    }
    return {};
}

QString deviceLabelWithoutPort(const ChannelDescriptor& channel) {
    // Translation comes first, so the port rule is applied to the text that is shown.
    const QString label = translateCoreLabel(channel.deviceName);
    if (channel.simulated) {
        return label;
    }
    return QString::fromStdString(deviceNameWithoutPort(label.toStdString()));
}

QString signalChainText(const ChannelDescriptor& channel) {
    // Both calculated flags are tested before the input kind because a derived channel keeps the
    // input kind of its base; tested later, a filter over a bridge would be described as a bridge.
    if (channel.deviceCalculated) {
        return tr("固件电气换算");
    }
    if (channel.calculated) {
        // The scale revision is what tells the two kinds of derived channel apart; derivedFrom
        // sets it.
        return channel.scale.revision == kButterworthLowPassRevision ? tr("低通滤波") : tr("数字运算");
    }
    if (channel.input == InputKind::bridge) {
        QString text = bridgeTypeLabel(channel.bridgeType);
        if (channel.bridgeLimitMvPerV) {
            text += QStringLiteral(" · ") + bridgeRangeLabel(*channel.bridgeLimitMvPerV);
        }
        return text;
    }
    // An engineering input without a measurement type falls through with an empty text, and stays
    // empty unless it has a voltage limit.
    if (channel.input == InputKind::engineering && channel.measurementType) {
        return inputModeLabel(channel.measurementType->current);
    }
    QString text;
    if (channel.input == InputKind::iepe) {
        text = QStringLiteral("IEPE");
    } else if (channel.input == InputKind::voltage) {
        text = tr("电压");
    }
    if (channel.voltageLimit) {
        text += QLatin1Char(' ') + voltageRangeLabel(*channel.voltageLimit);
    }
    return text;
}

} // namespace tovrin::desktop
