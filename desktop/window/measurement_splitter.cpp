#include "desktop/window/measurement_splitter.h"

namespace tovrin::desktop {

MeasurementSplitter::MeasurementSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {}

MeasurementSplitter::~MeasurementSplitter() = default;

} // namespace tovrin::desktop
