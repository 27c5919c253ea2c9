#pragma once

// A spin box for the picker's hour, minute and second: 7 shows as "07".

#include <QSpinBox>

namespace tovrin::desktop {

// Builds a wrapping, centred, 76 × 32 box with the given object name and range.
QSpinBox* makeZeroPaddedSpinBox(const char* objectName, int maximum, QWidget* parent);

} // namespace tovrin::desktop
