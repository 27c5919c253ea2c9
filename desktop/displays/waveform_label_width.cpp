// The width of the value labels left of the plot: what the five labels need,
// or the widest of the waveforms of one deck, so that their plots line up.
#include "desktop/displays/value_label_width_group.h"
#include "desktop/displays/waveform.h"

#include <QFontMetrics>

#include <algorithm>

namespace tovrin::desktop {

namespace {

constexpr int kMinimumValueLabelWidth = 50;

} // namespace

void Waveform::setValueLabelGroup(std::shared_ptr<ValueLabelWidthGroup> group) {
    if (group == valueLabelGroup_) {
        return;
    }
    if (valueLabelGroup_ != nullptr) {
        valueLabelGroup_->leave(this);
    }
    valueLabelGroup_ = std::move(group);
    update();
}

int Waveform::valueLabelWidth(const QFontMetrics& metrics, const std::vector<QString>& labels) {
    int needed = kMinimumValueLabelWidth;
    for (const QString& label : labels) {
        needed = std::max(needed, metrics.horizontalAdvance(label));
    }
    return valueLabelGroup_ != nullptr ? valueLabelGroup_->report(this, needed) : needed;
}

} // namespace tovrin::desktop
