#include "core/channel_texts.h"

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
    return QStringLiteral("±%1 mV/V").arg(mvPerV, 0, 'g', 6);
}

QString voltageRangeLabel(double volts) {
    return QStringLiteral("±%1 V").arg(volts, 0, 'g', 6);
}

} // namespace tovrin::desktop
