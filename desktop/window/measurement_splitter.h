#pragma once

// The vertical splitter between a workspace's plots and its spectrum panel.
// It remembers the spectrum panel of its deck, the widget its handles'
// grips are centred under; each handle repaints when that widget moves.

#include <QPointer>
#include <QSplitter>
#include <QSplitterHandle>

namespace tovrin::desktop {

class LayoutGeometryObserver;

class MeasurementSplitterHandle : public QSplitterHandle {
    Q_OBJECT

public:
    MeasurementSplitterHandle(Qt::Orientation orientation, QSplitter* splitter, QWidget* reference);
    ~MeasurementSplitterHandle() override;

    QWidget* referenceWidget() const { return reference_; }
    // Centres the grip under reference from now on.
    void setReferenceWidget(QWidget* reference);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> reference_;
    LayoutGeometryObserver* observer_;
};

class MeasurementSplitter : public QSplitter {
    Q_OBJECT

public:
    MeasurementSplitter(Qt::Orientation orientation, QWidget* parent);
    ~MeasurementSplitter() override;

    // Also re-targets the handles made before.
    void setReferenceWidget(QWidget* reference);
    QWidget* referenceWidget() const { return reference_; }

protected:
    QSplitterHandle* createHandle() override;

private:
    QPointer<QWidget> reference_;
};

} // namespace tovrin::desktop
