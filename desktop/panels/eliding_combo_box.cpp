#include "desktop/panels/eliding_combo_box.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// The label is drawn a pixel in from each side of the edit field.
constexpr int kLabelInset = 2;
constexpr int kIconGap = 4;

} // namespace

ElidingComboBox::ElidingComboBox(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::currentTextChanged, this, [this] { updateElidedToolTip(); });
}

int ElidingComboBox::textRoom(const QStyleOptionComboBox& option) const {
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + kIconGap;
    return field.width() - kLabelInset - icon;
}

QSize ElidingComboBox::sizeHint() const {
    QSize hint = QComboBox::sizeHint();
    if (sizeAdjustPolicy() != QComboBox::AdjustToContents || count() == 0) {
        return hint;
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.rect.setWidth(hint.width());
    // What the style keeps around the text is the same at every width.
    const int surround = hint.width() - textRoom(option);
    // Text is laid out at fractions of a pixel: a width rounded down would
    // leave the last letter a fraction too little room, and it would be cut.
    const QFontMetricsF metrics(font());
    int widest = 0;
    for (int index = 0; index < count(); ++index) {
        widest = std::max(widest, int(std::ceil(metrics.horizontalAdvance(itemText(index)))));
    }
    hint.setWidth(std::max(hint.width(), widest + surround));
    return hint;
}

bool ElidingComboBox::isTextElided() const {
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return shownText(option) != option.currentText;
}

QString ElidingComboBox::shownText(const QStyleOptionComboBox& option) const {
    return fontMetrics().elidedText(option.currentText, Qt::ElideRight, textRoom(option));
}

bool ElidingComboBox::event(QEvent* event) {
    // A text chosen with the box's signals blocked (a task shown on a tab
    // switch) never told the box: the tip is made current when it is asked
    // for.
    if (event->type() == QEvent::ToolTip) {
        updateElidedToolTip();
    }
    return QComboBox::event(event);
}

void ElidingComboBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText(option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ElidingComboBox::resizeEvent(QResizeEvent* event) {
    QComboBox::resizeEvent(event);
    updateElidedToolTip();
}

void ElidingComboBox::changeEvent(QEvent* event) {
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateElidedToolTip();
    }
}

void ElidingComboBox::updateElidedToolTip() {
    const QString wanted = isTextElided() ? currentText() : QString();
    if (toolTip() == elidedToolTip_ && wanted != elidedToolTip_) {
        setToolTip(wanted);
    }
    elidedToolTip_ = wanted;
}

} // namespace tovrin::desktop
