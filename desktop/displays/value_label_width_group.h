#pragma once

// Waveforms that share one value-label width, so that the plots of a deck
// start at the same x however wide each plot's own labels are. Each member
// reports the width its labels need whenever it paints; every member paints
// with the widest, and those that painted narrower are repainted.

#include <QPointer>
#include <utility>
#include <vector>

namespace tovrin::desktop {

class Waveform;

class ValueLabelWidthGroup {
public:
    // Records what member needs and gives the width it paints with.
    int report(Waveform* member, int needed);
    // Takes member out; the others repaint when the shared width shrinks.
    void leave(const Waveform* member);

    int width() const;

private:
    void repaintOthers(const Waveform* except) const;

    std::vector<std::pair<QPointer<Waveform>, int>> members_;
};

} // namespace tovrin::desktop
