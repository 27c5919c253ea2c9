/*
 * Gives a splitter handles that paint their own grip, placed with the help of a reference widget.
 * The splitter passes its reference to each handle it creates and pushes a later change to the
 * existing ones. Each handle's observer filters the reference's events and calls for a repaint.
 */
#include "desktop/window/measurement_splitter.h"

#include "core/translation.h"
#include "desktop/window/layout_geometry_observer.h"
#include "desktop/window/resize_grip.h"

#include <QPainter>

namespace tovrin::desktop {

MeasurementSplitterHandle::MeasurementSplitterHandle(Qt::Orientation orientation, QSplitter* splitter,
                                                     QWidget* reference)
    : QSplitterHandle(orientation, splitter),
      observer_(new LayoutGeometryObserver(this, [this] { update(); })) {
    // Makes Qt repaint the handle when the pointer enters or leaves, which keeps the underMouse()
    // state in paintEvent current.
    setAttribute(Qt::WA_Hover);
    setToolTip(desktop::tr("拖动调整波形与频谱的高度"));
    setReferenceWidget(reference);
}

MeasurementSplitterHandle::~MeasurementSplitterHandle() = default;

void MeasurementSplitterHandle::setReferenceWidget(QWidget* reference) {
    if (reference_ == reference) {
        return;
    }
    // The old widget's events would otherwise go on repainting this handle. The QPointer is
    // already null if that widget was destroyed.
    if (reference_ != nullptr) {
        reference_->removeEventFilter(observer_);
    }
    reference_ = reference;
    observer_->watch(reference);
    update();
}

void MeasurementSplitterHandle::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    paintResizeGrip(painter, *this, reference_, underMouse());
}

MeasurementSplitter::MeasurementSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {}

MeasurementSplitter::~MeasurementSplitter() = default;

void MeasurementSplitter::setReferenceWidget(QWidget* reference) {
    reference_ = reference;
    for (int i = 0; i < count(); ++i) {
        if (auto* measurementHandle = qobject_cast<MeasurementSplitterHandle*>(handle(i))) {
            measurementHandle->setReferenceWidget(reference);
        }
    }
}

QSplitterHandle* MeasurementSplitter::createHandle() {
    return new MeasurementSplitterHandle(orientation(), this, reference_);
}

} // namespace tovrin::desktop
