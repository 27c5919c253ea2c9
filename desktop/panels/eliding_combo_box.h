#pragma once

// A combo box of a fixed width whose current text may be longer than the
// width: the text is shown shortened with an ellipsis, and the whole text is
// the combo box's tool tip while it is shortened. Fitted to its contents, it
// asks for the room its longest entry needs.

#include "desktop/displays/whole_items_combo_box.h"

namespace tovrin::desktop {

class ElidingComboBox : public WholeItemsComboBox {
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // Whether the box draws its current text cut.
    bool isTextElided() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The current text as the box draws it: whole, or cut to its room.
    QString shownText(const QStyleOptionComboBox& option) const;
    void updateElidedToolTip();

    QString elidedToolTip_; // the tool tip this box set itself, so one set by others is kept
};

} // namespace tovrin::desktop
