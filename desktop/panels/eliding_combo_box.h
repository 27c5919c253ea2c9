#pragma once

// A combo box of a fixed width whose current text may be longer than the
// width: the text is shown shortened with an ellipsis, and the whole text is
// the combo box's tool tip while it is shortened.

#include <QComboBox>

class QStyleOptionComboBox;

namespace tovrin::desktop {

class ElidingComboBox : public QComboBox {
public:
    explicit ElidingComboBox(QWidget* parent = nullptr);

    // Whether the box draws its current text cut.
    bool isTextElided() const;

    // Fitted to its contents, the box asks for the room its longest entry
    // needs inside the frame, arrow and padding its style draws, so that at
    // the width asked for no entry is cut.
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int textRoom(const QStyleOptionComboBox& option) const;
    // The current text as the box draws it: whole, or cut to its room.
    QString shownText(const QStyleOptionComboBox& option) const;
    void updateElidedToolTip();

    QString elidedToolTip_; // the tool tip this box set itself, so one set by others is kept
};

} // namespace tovrin::desktop
