/*
 * Formats the acquisition times and writes them to a label found by its object name. Renaming that
 * label would silently stop the display, since a missing label is no error.
 */
#include "desktop/displays/acquisition_clock.h"

#include "core/translation.h"

#include <QLabel>

namespace tovrin::desktop {

QString acquisitionClockText(double elapsedSeconds, double sampleEndSeconds) {
    // The negated comparison sends NaN to the waiting text too.
    if (!(elapsedSeconds >= 0.0)) {
        return tr("开始采集后显示计时");
    }
    return tr("经过 %1 s / 样本末端 %2 s")
        .arg(QString::number(elapsedSeconds, 'f', 2), QString::number(sampleEndSeconds, 'f', 2));
}

void updateAcquisitionClock(QWidget& root, double elapsedSeconds, double sampleEndSeconds) {
    auto* label = root.findChild<QLabel*>(QStringLiteral("acquisitionClockStatus"));
    if (label == nullptr) {
        return;
    }
    label->setText(acquisitionClockText(elapsedSeconds, sampleEndSeconds));
}

} // namespace tovrin::desktop
