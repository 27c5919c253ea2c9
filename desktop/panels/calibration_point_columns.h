#pragma once

// The columns of the calibration point table and the marks its cells share.

#include <QString>

namespace tovrin::desktop {

enum CalibrationPointColumn {
    kLabelColumn = 0,  // direction or point label
    kTargetColumn = 1, // the target, the only editable column
    kMeanColumn = 2,   // measured mean (IEPE: the AC RMS)
    kNoiseColumn = 3,  // noise σ (IEPE: the DC component)
    kStatusColumn = 4, // sample count and status
    kPointColumnCount = 5,
};

// A cell without a reading.
inline const QString kNoReading = QStringLiteral("—");
// Text colour of a reading that was not accepted.
inline const QString kRefusedReadingColour = QStringLiteral("#c62828");

} // namespace tovrin::desktop
