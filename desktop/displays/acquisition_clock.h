#pragma once

// The acquisition clock of the live display editor: the label
// "acquisitionClockStatus" that the main window fills once before the editor
// opens and again on every refresh while it is open.

#include <QString>

class QWidget;

namespace tovrin::desktop {

// "开始采集后显示计时" while no acquisition time is known (elapsed negative),
// else the elapsed time and the selected channel's latest sample time, both
// with two decimals. sampleEndSeconds is 0 when the channel has no status.
QString acquisitionClockText(double elapsedSeconds, double sampleEndSeconds);

// Sets that text on the label "acquisitionClockStatus" among root's
// descendants; nothing when root holds no such label.
void updateAcquisitionClock(QWidget& root, double elapsedSeconds, double sampleEndSeconds);

} // namespace tovrin::desktop
