/*
 * Builds the wording of the properties dock from a channel descriptor and a few facts passed
 * beside it. inspectorTexts asks one small helper for each value, while the rich-text functions
 * join HTML fragments in which one string often opens a tag and a later one closes it, so the
 * order of the pieces matters. Number formatting, the check for valid bridge settings and the
 * range part are shared, which keeps the variants in agreement. Nothing is kept between calls: a
 * changed channel shows only when the caller asks for its text again.
 */
#include "desktop/window/channel_properties_texts.h"

#include "core/channel_texts.h"
#include "core/runtime_text.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/controller/low_pass_validation.h"
#include "desktop/panels/sensor_texts.h"
#include "sources/vmt620/arrival_envelope.h"

#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Also stands for an empty device label and for a low-pass setting that fails validation.
const QString kNone = QStringLiteral("—");

// The precision counts significant digits, not decimals, and trailing zeros are dropped: with 4,
// 12.3456 becomes "12.35" and 2.50 becomes "2.5".
QString number(double value, int precision) {
    return QString::number(value, 'g', precision);
}

QString rateNumber(const ChannelDescriptor& channel) {
    return number(sampleRateHz(channel.rate), 8);
}

// Translated before escaping, so that the translation is given the label as the core wrote it, not
// one holding HTML entities.
QString escapedLabel(const std::string& label) {
    return translateCoreLabel(label).toHtmlEscaped();
}

// Escapes first and inserts the breaks after; the other way round the <br> tags would themselves
// be escaped and appear as text.
QString withLineBreaks(QString text) {
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
}

// Callers rely on this before they dereference bridgeSettings: settings that are present but not
// valid count as none.
bool hasValidBridgeSettings(const ChannelDescriptor& channel) {
    return channel.sensor.bridgeSettings.has_value() && channel.sensor.bridgeSettings->valid;
}

// The data unit: the sensor's once the scale converts, else the raw count.
QString escapedDataUnit(const ChannelDescriptor& channel) {
    return channel.scale.valid ? escapedLabel(channel.sensor.unit) : QStringLiteral("count");
}

QString inputText(const ChannelDescriptor& channel) {
    if (channel.bridgeExcitationVolts) {
        return tr("%1 · 激励 %2 V").arg(signalChainText(channel), number(*channel.bridgeExcitationVolts, 4));
    }
    return signalChainText(channel);
}

// The first source that has a range wins: the scale's output range, then a valid bridge nameplate,
// then a voltage nameplate. The two nameplates must have a range above zero, so an unfilled 0
// falls through to the next source. The voltage nameplate brings its own unit code, the others use
// the sensor's unit. The units stay unescaped because the inspector shows plain text.
QString rangeText(const ChannelDescriptor& channel) {
    const QString sensorUnit = translateCoreLabel(channel.sensor.unit);
    if (channel.scale.outputRange) {
        return QStringLiteral("%1 %2").arg(number(*channel.scale.outputRange, 9), sensorUnit);
    }
    if (hasValidBridgeSettings(channel) && channel.sensor.bridgeSettings->range > 0.0) {
        return QStringLiteral("%1 %2").arg(number(channel.sensor.bridgeSettings->range, 9), sensorUnit);
    }
    if (channel.sensor.voltageNameplate && channel.sensor.voltageNameplate->range > 0.0) {
        const VoltageNameplate& nameplate = *channel.sensor.voltageNameplate;
        return QStringLiteral("%1 %2").arg(number(nameplate.range, 9),
                                           QString::fromStdString(unitSymbol(nameplate.unitCode)));
    }
    return tr("未设置");
}

QString lowPassText(const ChannelDescriptor& channel, bool replayPage, const std::optional<LowPassSettings>& lowPass) {
    // Tested before the setting itself, so a replay channel gets this text whether or not a
    // low-pass setting is passed in.
    if (replayPage) {
        return tr("使用记录配置快照");
    }
    if (!lowPass) {
        return tr("关闭");
    }
    try {
        // Shows the value validateLowPass returns for the channel's present rate, not the stored
        // setting directly.
        return QStringLiteral("%1 Hz").arg(number(validateLowPass(*lowPass, sampleRateHz(channel.rate)), 6));
    } catch (const std::invalid_argument&) {
        // A stored setting the channel's present rate no longer allows: the
        // filter does not run as set, so no cut-off is claimed.
        return kNone;
    }
}

QString scalingText(const ChannelDescriptor& channel) {
    // Comes before the scale test: a simulated channel with a valid scale must not be called a
    // real device.
    if (channel.simulated) {
        return tr("模拟数据专用");
    }
    return channel.scale.valid ? tr("已换算 · 真实设备") : tr("未标定 · ADC 原始码");
}

QString calibrationStateText(const ChannelDescriptor& channel) {
    // Without calibration points the scale can still be valid through the nameplate, so validity
    // decides the wording only here. Once points exist, only the kind of input they map from makes
    // a difference.
    if (channel.scale.points.empty()) {
        return channel.scale.valid ? tr("按铭牌灵敏度与量程换算；尚未做多点标定") : tr("参数不完整，显示 ADC 原始码");
    }
    return channel.scale.voltageInput ? tr("已应用多点标定（固件校准电压 → 载荷）") : tr("已应用多点标定");
}

// The rate, and beneath it a departure beyond what the times follow: how
// far the samples' rate is off and what that does to their times.
QString rateText(const ChannelDescriptor& channel, const RateBeyondLimit* departure) {
    const QString rate = QStringLiteral("%1 SPS").arg(rateNumber(channel));
    // The test for a positive configured rate also protects the division below.
    if (departure == nullptr || departure->configuredRateHz <= 0.0) {
        return rate;
    }
    // Signed departure in percent: configured 1000 and measured 1012.5 give (1.0125 - 1) * 100,
    // shown as "+1.25" beside "1012.5 SPS".
    const double percent = (departure->measuredRateHz / departure->configuredRateHz - 1.0) * 100.0;
    return rate + QLatin1Char('\n') +
           tr("实测 %1 SPS（%2 %），超出 ±%3 %：时间仍按 %4 SPS，逐渐偏离电脑时钟")
               .arg(QString::number(departure->measuredRateHz, 'f', 1), QString::asprintf("%+.2f", percent),
                    number(vmt620::ArrivalEnvelope::kLargestDeparture * 100.0, 3), rateNumber(channel));
}

} // namespace

InspectorTexts inspectorTexts(const ChannelDescriptor* channel, bool replayPage,
                              const std::optional<LowPassSettings>& lowPass, const RateBeyondLimit* departure) {
    InspectorTexts texts;
    // Returns with editable and described still false, so the caller has no channel to open or
    // describe.
    if (channel == nullptr) {
        texts.device = kNone;
        texts.values.fill(kNone);
        return texts;
    }
    const QString device = deviceLabelWithoutPort(*channel);
    texts.device = device.isEmpty() ? kNone : device;
    // The values are told apart by position alone, so this order must match the one given at
    // InspectorTexts.
    texts.values = {sensorIdentityText(*channel),
                    inputText(*channel),
                    rateText(*channel, replayPage ? nullptr : departure),
                    rangeText(*channel),
                    lowPassText(*channel, replayPage, lowPass),
                    scalingText(*channel)};
    texts.editable = !replayPage;
    texts.described = true;
    return texts;
}

// Every non-empty result starts with its own <br>, so callers append it directly and an empty one
// leaves no blank line.
QString rangePartText(const ChannelDescriptor& channel, const QString& escapedUnit) {
    const std::optional<double>& outputRange = channel.scale.outputRange;
    // A calibrated range takes precedence over the nameplate's: with points, an output range of
    // 500 and a bridge range of 1000, the text says 500 and names no sensitivity. Without points
    // the same channel shows the bridge's sensitivity and 1000.
    if (!channel.scale.points.empty() && outputRange) {
        return tr("<br>量程：%1 %2").arg(number(*outputRange, 9), escapedUnit);
    }
    if (hasValidBridgeSettings(channel)) {
        const BridgeSettings& bridge = *channel.sensor.bridgeSettings;
        return tr("<br>灵敏度：%1 mV/V<br>量程：%2 %3")
            .arg(number(bridge.sensitivityMvPerV, 9), number(bridge.range, 9), escapedUnit);
    }
    // Reached only without calibration points and without valid bridge settings.
    if (outputRange) {
        return tr("<br>量程：%1 %2").arg(number(*outputRange, 9), escapedUnit);
    }
    return {};
}

QString channelPropertiesText(const ChannelDescriptor& channel, const QString& deviceDescription) {
    const QString unit = escapedLabel(channel.sensor.unit);
    // The unit counts as unknown only when bridge settings exist, are not valid and the scale has
    // no output range. In that case rangePartText returns nothing either, so the doubtful unit
    // does not turn up beside a range.
    const bool unitKnown =
        !channel.sensor.bridgeSettings || channel.sensor.bridgeSettings->valid || channel.scale.outputRange;
    // Ends inside an open paragraph, which both branches below close with their leading </p>.
    QString text = QStringLiteral("<h3>") + escapedLabel(channel.name) + tr("</h3><p>输入</p><p>") +
                   escapedLabel(channel.deviceName) + QStringLiteral("<br>") + signalChainText(channel).toHtmlEscaped() +
                   QStringLiteral("<br>") + rateNumber(channel) + tr(" SPS</p><hr><p>传感器</p><p>") +
                   withLineBreaks(sensorIdentityText(channel)) + tr("<br>传感器单位：") +
                   (unitKnown ? unit : tr("未设置")) + rangePartText(channel, unit) + tr("<br>数据单位：") +
                   escapedDataUnit(channel);
    if (channel.simulated) {
        text += tr("</p><hr><p>标定：模拟数据专用</p><p>时钟：设备本地时钟</p><p>数据来源：模拟器</p>");
    } else {
        // The calibration state (%2) stands before the device description (%1). Both go into a
        // single arg call, which replaces them in one pass, so a "%2" inside the description is
        // left alone.
        text += tr("</p><hr><p>%2</p><p>数据来源：真实 VMT620</p><p>%1</p><p>开始预览开启激励；停止采集关闭激励</p>")
                    .arg(deviceDescription.toHtmlEscaped(), calibrationStateText(channel));
    }
    return text;
}

std::optional<QString> editedChannelPropertiesText(const ChannelDescriptor& channel) {
    // The <h3> is left open here; each branch closes it at the start of its own text.
    const QString heading = QStringLiteral("<h3>") + escapedLabel(channel.name);
    // Tested before calculated, so a channel with both flags gets the firmware conversion text.
    if (channel.deviceCalculated) {
        return heading + tr("</h3><p>DAQ固件电气换算 · µV</p><p>与原始码同包上传，采用设备内独立电气表。</p>") +
               (channel.deviceElectricalByChop ? tr("<p>按斩波开、关选表，同组采样率共用；建表采样率仅作记录。</p>")
                                               : tr("<p>此固件要求采样率与建表采样率一致。</p>")) +
               tr("<p>无表、超出区间或ADC报警时显示无效。</p><p>参考条件须与建表时一致，不使用SENSE监测值自动修正。</p>");
    }
    if (channel.calculated) {
        return heading + tr("</h3><p>数字运算</p><p>") + sensorNameText(channel).toHtmlEscaped() +
               tr("</p><p>输出单位：") + escapedLabel(channel.sensor.unit) + QStringLiteral("<br>") +
               rateNumber(channel) + tr(" SPS</p><hr><p>按输入的全速工程值计算；配置页可编辑公式、输入和单位。</p>");
    }
    // No value means "leave the shown text as it is", which differs from an empty string that
    // would clear it.
    return std::nullopt;
}

// The label is escaped but not passed through translateCoreLabel, unlike the channel names above.
QString deviceSummaryText(const QString& deviceLabel, bool realDevices, const QString& deviceDescription) {
    return QStringLiteral("<h3>") + deviceLabel.toHtmlEscaped() + QStringLiteral("</h3><p>") +
           (realDevices ? deviceDescription.toHtmlEscaped() : tr("模拟设备")) + tr("</p><p>独立设备时钟</p>");
}

// Reads the descriptor alone and takes no device description, since a recording's text must not
// depend on what is connected now. The scale's revision is translated and escaped like a name.
QString recordSnapshotText(const ChannelDescriptor& channel) {
    const QString unit = escapedLabel(channel.sensor.unit);
    return tr("<h3>记录快照</h3><p>") + escapedLabel(channel.name) + QStringLiteral("<br>") +
           escapedLabel(channel.deviceName) + QStringLiteral("</p><hr><p>") +
           withLineBreaks(sensorIdentityText(channel)) + tr("</p><p>传感器单位：") + unit +
           rangePartText(channel, unit) + tr("<br>数据单位：") + escapedDataUnit(channel) + tr("<br>标定：") +
           escapedLabel(channel.scale.revision) + tr("</p><p>时间轴：使用记录中的样本时间</p>");
}

} // namespace tovrin::desktop
