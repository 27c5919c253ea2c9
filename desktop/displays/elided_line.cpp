/*
 * Fits a label's text to its width, keeping the whole text apart from what the label shows. New
 * text and the label's own resize, show and font events all lead to fit(), which works from the
 * kept text, so a widened label regains what was cut.
 */
#include "desktop/displays/elided_line.h"

#include <QEvent>
#include <QLabel>
#include <QStringList>

namespace tovrin::desktop {

ElidedLine::ElidedLine(QLabel* label) : QObject(label), label_(label) {
    label_->setTextFormat(Qt::PlainText);
    label_->setSizePolicy(QSizePolicy::Ignored, label_->sizePolicy().verticalPolicy());
    label_->installEventFilter(this);
}

ElidedLine::~ElidedLine() = default;

void ElidedLine::setText(const QString& text, const QString& detail) {
    if (text == text_ && detail == detail_) {
        return;
    }
    text_ = text;
    detail_ = detail;
    fit();
}

// Only watches: the base class's result lets the label still handle the event itself.
bool ElidedLine::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::FontChange)) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

// A label not yet shown has no width of its own: it holds the whole text.
void ElidedLine::fit() {
    const int room = label_->contentsRect().width();
    const QString shown = label_->isVisible() && room > 0
                              ? label_->fontMetrics().elidedText(text_, Qt::ElideRight, room)
                              : text_;
    // Text and tooltip are set only when they differ, which spares the label needless updates
    // while it is resized.
    if (label_->text() != shown) {
        label_->setText(shown);
    }
    QStringList tips;
    if (shown != text_) {
        tips << text_;
    }
    if (!detail_.isEmpty()) {
        tips << detail_;
    }
    // With nothing cut and no detail this is empty, which removes an earlier tooltip.
    const QString tip = tips.join(QLatin1Char('\n'));
    if (label_->toolTip() != tip) {
        label_->setToolTip(tip);
    }
}

} // namespace tovrin::desktop
