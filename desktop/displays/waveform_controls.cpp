/*
 * Lets a tool button or slider skip its styled painting when nothing it shows has changed. Each
 * paint condenses the style option and font into a comparable look; a match with the stored look
 * allows the kept picture to be put back, otherwise the base control paints and picture and look
 * are stored together.
 */
#include "desktop/displays/waveform_controls.h"

#include <QEvent>
#include <QPainter>

namespace tovrin::desktop {

StyleOptionLook StyleOptionLook::of(const QStyleOption& option, const QFont& font) {
    // The palette is compared by cache key, so an equal palette built separately merely costs a
    // fresh paint.
    return {option.state, option.rect, option.direction, font, option.palette.cacheKey()};
}

ControlLook<QToolButton> ControlLook<QToolButton>::of(const Option& option, const QFont& font) {
    return {StyleOptionLook::of(option, font),
            option.text,
            option.icon.cacheKey(),
            option.iconSize,
            option.toolButtonStyle,
            option.arrowType,
            option.features,
            option.subControls,
            option.activeSubControls};
}

ControlLook<QSlider> ControlLook<QSlider>::of(const Option& option, const QFont& font) {
    // Values fill the fields by position; six neighbours are plain ints, so a swapped pair would
    // still compile.
    return {StyleOptionLook::of(option, font),
            option.orientation,
            option.minimum,
            option.maximum,
            option.sliderPosition,
            option.sliderValue,
            option.singleStep,
            option.pageStep,
            option.tickPosition,
            option.tickInterval,
            option.upsideDown};
}

template <typename Control>
bool KeptPaintControl<Control>::event(QEvent* event) {
    if (event->type() != QEvent::Paint) {
        kept_.forget();
    }
    return Control::event(event);
}

template <typename Control>
void KeptPaintControl<Control>::paintEvent(QPaintEvent* event) {
    typename ControlLook<Control>::Option option;
    this->initStyleOption(&option);
    const ControlLook<Control> look = ControlLook<Control>::of(option, this->font());
    bool fromKept = false;
    {
        // (the painter ends before the control paints afresh with its own)
        QPainter painter(this);
        // Before the first fresh paint keptLook_ is empty, which equals no look, so this passes
        // false.
        fromKept = kept_.paintFromKept(painter, this->size(), keptLook_ == look);
    }
    if (fromKept) {
        return;
    }
    Control::paintEvent(event);
    kept_.keep();
    keptLook_ = look;
}

// The member templates are defined only here, so another control type needs its own instantiation
// and ControlLook.
template class KeptPaintControl<QToolButton>;
template class KeptPaintControl<QSlider>;

} // namespace tovrin::desktop
