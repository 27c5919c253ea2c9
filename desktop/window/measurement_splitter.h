#pragma once

// The vertical splitter between a workspace's plots and its spectrum panel.
// It remembers the spectrum panel of its deck, the widget its handle's grip
// is centred under.

#include <QSplitter>

namespace tovrin::desktop {

class MeasurementSplitter : public QSplitter {
    Q_OBJECT

public:
    MeasurementSplitter(Qt::Orientation orientation, QWidget* parent);
    ~MeasurementSplitter() override;

    void setReferenceWidget(QWidget* reference) { reference_ = reference; }
    QWidget* referenceWidget() const { return reference_; }

private:
    QWidget* reference_ = nullptr;
};

} // namespace tovrin::desktop
