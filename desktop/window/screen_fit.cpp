#include "desktop/window/screen_fit.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// How far a span of length size starting at from must move to lie within
// [low, high): 0 when it does, or when it is longer than that range.
int shiftInto(int from, int size, int low, int high) {
    if (from + size > high) {
        return std::max(high - size, low) - from;
    }
    return from < low ? low - from : 0;
}

} // namespace

void fitWithinScreen(QWidget& window, QSize leastSize) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const QSize frameExtra = frame.size() - window.size();
    const QSize room = available.size() - frameExtra;
    // On a screen without room for the least size the window may be made
    // as small as the screen, title bar included, and its pages scroll for
    // the rest; back on a larger screen the least size holds again.
    const QSize least = leastSize.boundedTo(room.expandedTo(QSize(1, 1)));
    if (window.minimumSize() != least) {
        window.setMinimumSize(least);
    }
    const QSize size = window.size().boundedTo(room);
    if (size != window.size()) {
        window.resize(size);
    }
    const QSize frameSize = size + frameExtra;
    const QPoint shift(shiftInto(frame.x(), frameSize.width(), available.left(), available.right() + 1),
                       shiftInto(frame.y(), frameSize.height(), available.top(), available.bottom() + 1));
    if (!shift.isNull()) {
        window.move(window.pos() + shift);
    }
}

} // namespace tovrin::desktop
