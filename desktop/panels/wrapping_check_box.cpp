/*
 * Measures and paints a check box whose text wraps to the width it gets. The base class's one-line
 * size hint gives the height of the first line and, through the style, the left edge of the text.
 * The size methods and the painting share these two values and the same text flags, so a change to
 * one must be made in the other or the last lines are cut.
 */
#include "desktop/panels/wrapping_check_box.h"

#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>
#include <climits>

namespace tovrin::desktop {

namespace {

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;

} // namespace

WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    // Preferred lets a layout shrink the box below its one-line hint, down to minimumSizeHint().
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int WrappingCheckBox::lineHeight() const {
    return QCheckBox::sizeHint().height();
}

int WrappingCheckBox::textLeft() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // Measured in a one-line rectangle, so the answer does not depend on the widget's present
    // size.
    option.rect = QRect(0, 0, QCheckBox::sizeHint().width(), lineHeight());
    return style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).left();
}

// As narrow as its longest word.
QSize WrappingCheckBox::minimumSizeHint() const {
    int widest = 0;
    for (const QString& word : text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    }
    return {textLeft() + widest, lineHeight()};
}

bool WrappingCheckBox::hasHeightForWidth() const {
    return true;
}

int WrappingCheckBox::heightForWidth(int width) const {
    // At least 1 px wide, even when the width given ends before the text starts.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - textLeft()), INT_MAX), kTextFlags,
                                                  this->text());
    // The padding of one line is kept around all of them: with a line of 20, a font of 16 and
    // three lines making 48, the height is 52, which leaves 2 above and 2 below.
    return std::max(lineHeight(), text.height() + lineHeight() - fontMetrics().height());
}

// The style draws the indicator beside the first line; the text, wrapped,
// is drawn here.
void WrappingCheckBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString text = option.text;
    // Emptied after the copy is taken, or the style would draw the text a second time on one line.
    option.text.clear();
    option.rect.setHeight(lineHeight());
    painter.drawControl(QStyle::CE_CheckBox, option);
    const int top = (lineHeight() - fontMetrics().height()) / 2;
    const QRect area(textLeft(), top, width() - textLeft(), height() - top);
    style()->drawItemText(&painter, area, kTextFlags, palette(), isEnabled(), text, QPalette::WindowText);
}

// The whole rectangle takes the click, so the further lines of the text toggle the box too.
bool WrappingCheckBox::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

} // namespace tovrin::desktop
