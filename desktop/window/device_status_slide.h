#pragma once

// "deviceStatusSlide": the device status card's page change, drawn over the
// card for 180 ms. The old card leaves to one side while the new one enters
// from the other; the slide hides itself at the end and lets the mouse
// through all the while.

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace tovrin::desktop {

class DeviceStatusSlide : public QWidget {
    Q_OBJECT

public:
    explicit DeviceStatusSlide(QWidget* parent);
    ~DeviceStatusSlide() override;

    QVariantAnimation animation;
    QPixmap fromImage;
    QPixmap toImage;
    int direction = 1; // +1: the new card enters from the right; -1 from the left

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovrin::desktop
