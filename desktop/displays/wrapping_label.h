#pragma once

// A label of plain text that breaks into lines, and asks its layout for the
// height of all its lines at the width it has. A plain word-wrapped label
// asks for one line only, so that a page of them believes itself shorter
// than it is, and the window cuts off whatever lies below.

#include <QLabel>

namespace tovrin::desktop {

class WrappingLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    ~WrappingLabel() override;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace tovrin::desktop
