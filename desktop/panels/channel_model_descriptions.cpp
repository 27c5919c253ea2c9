// The columns that describe a channel: name, device, measurement type, input
// range, excitation, quantity, unit and sample rate.
#include "desktop/panels/channel_model.h"
#include "desktop/panels/channel_model_cells.h"

#include "core/channel_texts.h"
#include "core/physical_quantities.h"
#include "core/runtime_text.h"
#include "core/translation.h"

#include <QStringList>

#include <string_view>

namespace tovrin::desktop::channel_cells {

namespace {

const QString kMissing = QStringLiteral("—");

bool onLegacyInstrument(const ChannelDescriptor& channel) {
    return std::string_view(channel.deviceId).starts_with("vmt620/");
}

// The first source that applies wins: a calculated channel shows its signal chain, then come the
// measurement types the channel reports, and last its plain input kind. Only the tooltip lists the
// supported types; the cell names the current one.
QString measurementTypeText(const ChannelDescriptor& channel, bool tooltip) {
    if (channel.calculated) {
        return signalChainText(channel);
    }
    if (const auto& types = channel.measurementType) {
        if (!tooltip) {
            // A bridge is shown by its concrete bridge type, which says more than the general mode
            // name.
            return types->current == MeasurementType::bridge ? bridgeTypeLabel(channel.bridgeType)
                                                             : inputModeLabel(types->current);
        }
        QStringList labels;
        for (const MeasurementType type : types->supported) {
            labels.append(inputModeLabel(type));
        }
        const QString list = labels.join(QStringLiteral(", "));
        return channel.simulated ? list : tr("固件支持的测量类型：%1").arg(list);
    }
    // Reached only when the channel reports no measurement types, so the tooltip explains where
    // the shown bridge type comes from.
    if (tooltip && !channel.simulated && onLegacyInstrument(channel)) {
        return tr("旧版固件：按 VMT620 桥路能力显示");
    }
    return channel.input == InputKind::bridge ? bridgeTypeLabel(channel.bridgeType) : channelKindLabel(channel.input);
}

QString inputRangeText(const ChannelDescriptor& channel, bool tooltip) {
    // A bridge limit takes precedence over a voltage limit; a channel with neither falls through
    // to the cases below.
    if (channel.bridgeLimitMvPerV) {
        return bridgeRangeLabel(*channel.bridgeLimitMvPerV);
    }
    if (channel.voltageLimit) {
        return voltageRangeLabel(*channel.voltageLimit);
    }
    if (channel.input != InputKind::bridge || channel.calculated) {
        return kMissing;
    }
    if (onLegacyInstrument(channel) || channel.deviceId == "sim-bridge") {
        // The converter's full scale follows from the gain alone; it is the
        // bridge's range only with six-wire sensing (or on the simulator).
        if (tooltip && channel.gain != 0 && (channel.sixWire || channel.simulated)) {
            // The factor 1000 turns the reciprocal of the gain into mV/V: a gain of 128 gives
            // 1000.0 / 128 = 7.8125 mV/V. The test for a zero gain above guards this division.
            return tr("ADC 理论满量程 %1（PGA %2）")
                .arg(bridgeRangeLabel(1000.0 / channel.gain), QString::number(channel.gain));
        }
        return tr("原始量程");
    }
    return kMissing;
}

QString excitationText(const ChannelDescriptor& channel) {
    if (!channel.bridgeExcitationVolts) {
        return kMissing;
    }
    // Four significant digits without trailing zeros: 5.0 gives "5 V" and 2.5 gives "2.5 V".
    return QStringLiteral("%1 V").arg(*channel.bridgeExcitationVolts, 0, 'g', 4);
}

QString unitText(const ChannelDescriptor& channel, bool tooltip, bool configurationTable) {
    // Without a valid scale the values are raw converter counts, whatever unit the sensor names.
    const QString current = channel.scale.valid ? QString::fromStdString(channel.sensor.unit) : QStringLiteral("count");
    // The configuration table shows the unit that belongs to the chosen quantity, even while the
    // output is still in another one. With a quantity unit of "kN" and an output in "count", the
    // cell reads "kN" and the tooltip names "count" as the current unit.
    if (configurationTable && !channel.calculated) {
        const QString quantityUnit = QString::fromStdString(defaultQuantityUnit(channel));
        if (!quantityUnit.isEmpty()) {
            if (!tooltip || quantityUnit == current) {
                return quantityUnit;
            }
            return tr("铭牌标定应用前，当前输出单位为 %1").arg(current);
        }
    }
    return current;
}

QString sampleRateText(const ChannelDescriptor& channel) {
    // A rate with a zero part (a damaged recording) has no value in hertz;
    // the table must still draw.
    if (channel.rate.numerator == 0 || channel.rate.denominator == 0) {
        return kMissing;
    }
    // Eight significant digits keep fractional rates apart: 25600/3 is shown as 8533.3333 SPS.
    return QString::number(sampleRateHz(channel.rate), 'g', 8) + QStringLiteral(" SPS");
}

} // namespace

// Only measurement type, input range and unit have a text of their own for the tooltip; the other
// columns return the same text for both uses. A column not handled here yields an invalid
// QVariant.
QVariant descriptionCell(const ChannelDescriptor& channel, int column, bool tooltip, bool configurationTable) {
    switch (column) {
    case ChannelModel::NameColumn:
        return translateCoreLabel(channel.name);
    case ChannelModel::DeviceColumn:
        return deviceLabelWithoutPort(channel);
    case ChannelModel::MeasurementTypeColumn:
        return measurementTypeText(channel, tooltip);
    case ChannelModel::InputRangeColumn:
        return inputRangeText(channel, tooltip);
    case ChannelModel::ExcitationColumn:
        return excitationText(channel);
    case ChannelModel::QuantityColumn:
        return quantityLabel(channel);
    case ChannelModel::UnitColumn:
        return unitText(channel, tooltip, configurationTable);
    case ChannelModel::SampleRateColumn:
        return sampleRateText(channel);
    default:
        return {};
    }
}

} // namespace tovrin::desktop::channel_cells
