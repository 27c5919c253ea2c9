/*
 * Keeps the last reported label width of each waveform and derives the shared width as their
 * maximum, so nothing has to be kept in step when an entry changes. Reporting and leaving both
 * compare that maximum before and after, and ask for repaints only when it moved.
 */
#include "desktop/displays/value_label_width_group.h"

#include "desktop/displays/waveform.h"

#include <algorithm>

namespace tovrin::desktop {

int ValueLabelWidthGroup::width() const {
    int widest = 0;
    for (const auto& [member, needed] : members_) {
        if (!member.isNull()) {
            widest = std::max(widest, needed);
        }
    }
    return widest;
}

int ValueLabelWidthGroup::report(Waveform* member, int needed) {
    const int before = width();
    std::erase_if(members_, [](const auto& entry) { return entry.first.isNull(); });
    const auto found = std::find_if(members_.begin(), members_.end(),
                                    [member](const auto& entry) { return entry.first == member; });
    if (found == members_.end()) {
        members_.emplace_back(member, needed);
    } else {
        found->second = needed;
    }
    const int after = width();
    if (after != before) {
        // The caller gets the new width as the return value and needs no repaint. With 50 and 60
        // recorded, a report of 70 from the first repaints only the second; its unchanged report
        // of 60 then triggers nothing more.
        repaintOthers(member);
    }
    return after;
}

void ValueLabelWidthGroup::leave(const Waveform* member) {
    const int before = width();
    std::erase_if(members_, [member](const auto& entry) { return entry.first.isNull() || entry.first == member; });
    if (width() != before) {
        repaintOthers(member);
    }
}

void ValueLabelWidthGroup::repaintOthers(const Waveform* except) const {
    for (const auto& [member, needed] : members_) {
        if (!member.isNull() && member != except) {
            member->update();
        }
    }
}

} // namespace tovrin::desktop
