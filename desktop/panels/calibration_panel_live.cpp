// The live reading under the capture buttons: what a point captured now
// would see.

#include "desktop/panels/calibration_panel.h"

#include "core/sample_flags.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_updates.h"

#include <QLabel>
#include <QSpinBox>

namespace tovrin::desktop {

namespace {

// The returned pointer points into the snapshot, so it is good only as long as that snapshot
// stands. An unknown id gives null.
const ChannelLiveStatus* liveStatus(const AcquisitionSnapshot& snapshot, const std::string& id) {
    for (const ChannelLiveStatus& status : snapshot.channels) {
        if (status.id == id) {
            return &status;
        }
    }
    return nullptr;
}

// Stricter than a mere count of samples: a channel with a notice has no reading to show, even if
// samples came in.
bool hasReading(const ChannelLiveStatus* status) {
    return status && status->samples > 0 && status->notice.empty();
}

} // namespace

// Chooses one of three forms by input: volts for IEPE and voltage channels, firmware voltage for a
// real bridge, raw code for the rest. Without samples the first and last keep the default text,
// while the real bridge shows dashes.
void CalibrationPanel::showLiveReading(const RefreshFacts& f) {
    const AcquisitionSnapshot& snapshot = controller_->snapshot();
    const ChannelLiveStatus* status = f.channel ? liveStatus(snapshot, f.channel->id) : nullptr;
    // True only with a status, and a status only exists with a channel, so the branches that test
    // this can read both without a null check.
    const bool sampled = status && status->samples > 0;
    const int decimals = calibrationDecimals_->value();
    QString reading = tr("尚无实时数据");
    if (f.iepe || f.voltage) {
        if (sampled) {
            // One arg call with several strings fills all places at once, so a percent sign in a
            // unit is not taken for a further place.
            reading = (f.iepe ? tr("瞬时电压 %1 V　换算值 %2 %3") : tr("当前电压 %1 V　换算值 %2 %3"))
                          .arg(QString::number(status->lastRaw, 'f', 6), QString::number(status->lastValue, 'f', decimals),
                               QString::fromStdString(f.channel->sensor.unit));
        }
    } else if (f.bridge && f.real) {
        // The firmware voltage comes from a second channel, whose id is this one's plus a suffix.
        // This branch reads f.channel untested, so f.bridge may be set only together with a
        // channel. Voltage and converted value are judged separately: one can be a dash while the
        // other shows a number.
        const ChannelLiveStatus* companion = liveStatus(snapshot, f.channel->id + kVoltageChannelSuffix);
        const QString volts = hasReading(companion)
                                  ? QString::number(companion->lastValue, 'f', 3) + QStringLiteral(" µV")
                                  : QStringLiteral("—");
        // Without a valid scale the value has not been converted, so it is labelled as counts and
        // not with the sensor's unit.
        const QString unit = f.channel->scale.valid ? QString::fromStdString(f.channel->sensor.unit)
                                                    : QStringLiteral("count");
        const QString value = hasReading(status)
                                  ? QString::number(status->lastValue, 'f', decimals) + QLatin1Char(' ') + unit
                                  : QStringLiteral("—");
        reading = tr("固件校准电压 ") + volts + tr("　换算值 ") + value;
    } else if (sampled) {
        const QString unit = f.channel->scale.valid ? QString::fromStdString(f.channel->sensor.unit)
                                                    : QStringLiteral("count");
        // The alarm text only warns here; takeCaptureResult is what refuses a point with the same
        // flag.
        reading = tr("当前原始码 %1 count　换算值 %2 %3　%4")
                      .arg(QString::number(status->lastRaw, 'f', 1), QString::number(status->lastValue, 'f', decimals),
                           unit,
                           (status->flags & SampleFlags::deviceInvalid) != 0 ? tr("测量条件报警，不能用于采点")
                                                                             : QString());
    }
    setTextIfChanged(calibrationLiveReading_, reading);
}

} // namespace tovrin::desktop
