// The spectrum panel's header row: the title and cursor reading on the left,
// the frequency limit and resolution selectors on the right. When the panel
// is too narrow for all of them, the selectors take a row of their own
// below, and where even that row is too narrow the resolution goes under
// the frequency limit, so they always show their whole texts and the
// reading keeps its number; only a reading too long even for the title's
// row is cut, between fields.
#include "desktop/displays/frequency_panel.h"

#include "desktop/displays/readout_elide.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

namespace tovrin::desktop {

namespace {

int spacingOf(const QHBoxLayout* row) {
    return std::max(row->spacing(), 0);
}

int readingWidth(const QLabel& label, const QString& text) {
    const QMargins margins = label.contentsMargins();
    return QFontMetrics(label.font()).horizontalAdvance(text) + margins.left() + margins.right();
}

} // namespace

void SpectrumPanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placeHeader();
}

int SpectrumPanel::headerWidth() const {
    const QMargins margins = layout()->contentsMargins();
    return contentsRect().width() - margins.left() - margins.right();
}

int SpectrumPanel::selectorsInOneRowWidth() const {
    const int spacing = std::max(controlsGrid_->horizontalSpacing(), 0);
    return limitLabel_->sizeHint().width() + spacing + frequencyLimit_->sizeHint().width() + spacing +
           resolution_->sizeHint().width();
}

void SpectrumPanel::stackSelectors(bool stacked) {
    if (stacked == selectorsStacked_) {
        return;
    }
    selectorsStacked_ = stacked;
    controlsGrid_->removeWidget(resolution_);
    if (stacked) {
        controlsGrid_->addWidget(resolution_, 1, 1);
    } else {
        controlsGrid_->addWidget(resolution_, 0, 2);
    }
}

void SpectrumPanel::placeHeader() {
    arrangeHeader(false);
}

// keepWrapped: a new reading while the selectors are already below leaves
// them there, so the plot does not jump while the user moves the cursor.
void SpectrumPanel::arrangeHeader(bool keepWrapped) {
    if (headerRow_ == nullptr || layout() == nullptr) {
        return; // still being built
    }
    const int spacing = spacingOf(headerRow_);
    const int selectorsWidth = selectorsInOneRowWidth();
    int needed = title_->sizeHint().width() + spacing + selectorsWidth;
    if (!cursorText_.isEmpty()) {
        needed += spacing + readingWidth(*cursorReading_, cursorText_);
    }
    const bool wrapped = headerWidth() < needed || (keepWrapped && controlsWrapped_);
    if (wrapped != controlsWrapped_) {
        controlsWrapped_ = wrapped;
        headerRow_->removeWidget(controls_);
        controlsRow_->removeWidget(controls_);
        while (QLayoutItem* item = controlsRow_->takeAt(0)) {
            delete item;
        }
        if (wrapped) {
            // On their own row the selectors stay on the right.
            controlsRow_->addStretch();
            controlsRow_->addWidget(controls_);
        } else {
            headerRow_->addWidget(controls_);
        }
    }
    stackSelectors(wrapped && headerWidth() < selectorsWidth);
    showReadingInRoom();
}

void SpectrumPanel::showCursorReading(const QString& text) {
    const bool appears = cursorText_.isEmpty() != text.isEmpty();
    cursorText_ = text;
    arrangeHeader(!appears);
}

// The reading in the width the title's row leaves it, cut only between
// fields.
void SpectrumPanel::showReadingInRoom() {
    if (cursorText_.isEmpty()) {
        cursorReading_->hide();
        return;
    }
    const int spacing = spacingOf(headerRow_);
    int room = headerWidth() - title_->sizeHint().width() - spacing;
    if (!controlsWrapped_) {
        room -= controls_->sizeHint().width() + spacing;
    }
    room = std::max(room, 0);
    const QMargins margins = cursorReading_->contentsMargins();
    const int textRoom = room - margins.left() - margins.right();
    const QFontMetrics metrics(cursorReading_->font());
    const QString shown = elideAtFields(cursorText_, metrics, textRoom);
    cursorReading_->setMaximumWidth(room);
    cursorReading_->setText(shown);
    cursorReading_->setToolTip(cursorText_);
    cursorReading_->setVisible(metrics.horizontalAdvance(shown) <= textRoom);
}

} // namespace tovrin::desktop
