/*
 * Builds the sensor texts shown for a channel: the identity text takes its name part from the name
 * text, adds the serial, and falls back to a fixed label when both are left out.
 */
#include "desktop/panels/sensor_texts.h"

#include "core/runtime_text.h"
#include "core/translation.h"

namespace tovrin::desktop {

QString sensorNameText(const ChannelDescriptor& channel) {
    if (channel.calculated) {
        return translateRuntimeText(QString::fromStdString(channel.sensor.name));
    }
    return translateCoreLabel(channel.sensor.name);
}

QString sensorIdentityText(const ChannelDescriptor& channel) {
    const std::string& name = channel.sensor.name;
    QString text;
    // The placeholders are compared with the raw name, before translation, so the test does not
    // depend on the interface language.
    if (name != "手动配置传感器" && name != "未设置传感器参数") {
        text = sensorNameText(channel);
    }
    const std::string& serial = channel.sensor.serial;
    if (!channel.deviceCalculated && !serial.empty() && serial != "unknown") {
        if (!text.isEmpty()) {
            text += QLatin1Char('\n');
        }
        if (channel.calculated) {
            text += translateRuntimeText(QString::fromStdString(serial));
        } else {
            text += QStringLiteral("SN ") + translateCoreLabel(serial);
        }
    }
    return text.isEmpty() ? tr("未设置") : text;
}

} // namespace tovrin::desktop
