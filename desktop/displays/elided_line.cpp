#include "desktop/displays/elided_line.h"

#include <QEvent>
#include <QLabel>

namespace tovrin::desktop {

ElidedLine::ElidedLine(QLabel* label) : QObject(label), label_(label) {
    label_->setTextFormat(Qt::PlainText);
    label_->setSizePolicy(QSizePolicy::Ignored, label_->sizePolicy().verticalPolicy());
    label_->installEventFilter(this);
}

ElidedLine::~ElidedLine() = default;

void ElidedLine::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    fit();
}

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
    if (label_->text() != shown) {
        label_->setText(shown);
    }
    const QString tip = shown == text_ ? QString() : text_;
    if (label_->toolTip() != tip) {
        label_->setToolTip(tip);
    }
}

} // namespace tovrin::desktop
