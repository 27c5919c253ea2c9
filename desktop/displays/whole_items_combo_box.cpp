#include "desktop/displays/whole_items_combo_box.h"

#include <QFontMetricsF>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// The label is drawn a pixel in from each side of the edit field.
constexpr int kLabelInset = 2;
constexpr int kIconGap = 4;

} // namespace

WholeItemsComboBox::WholeItemsComboBox(QWidget* parent) : QComboBox(parent) {}

int WholeItemsComboBox::textRoom(const QStyleOptionComboBox& option) const {
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int icon = option.currentIcon.isNull() ? 0 : option.iconSize.width() + kIconGap;
    return field.width() - kLabelInset - icon;
}

QSize WholeItemsComboBox::sizeHint() const {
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

} // namespace tovrin::desktop
