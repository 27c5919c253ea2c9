#pragma once

// A combo box that, fitted to its contents, asks for the room its longest
// item needs inside the frame, arrow and padding its style draws, so that at
// the width asked for no item is cut. QComboBox's own measure rounds the text
// down to whole pixels and may not count a style sheet's padding as its
// style then draws it.

#include <QComboBox>

class QStyleOptionComboBox;

namespace tovrin::desktop {

class WholeItemsComboBox : public QComboBox {
public:
    explicit WholeItemsComboBox(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    // The room the style leaves the current text at option's width: the
    // edit field, short of the inset the label is drawn at and the icon.
    int textRoom(const QStyleOptionComboBox& option) const;
};

} // namespace tovrin::desktop
