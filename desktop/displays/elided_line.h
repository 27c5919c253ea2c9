#pragma once

// A one-line label that keeps to the width it is given: where its whole text
// does not fit, it shows the start of it ending in "…", and the whole text
// in its tooltip, with any detail it was given. The label asks for no width
// of its own, so a long line never widens what holds it.

#include <QObject>
#include <QString>

class QLabel;

namespace tovrin::desktop {

class ElidedLine : public QObject {
    Q_OBJECT

public:
    // Becomes a child of label and watches it.
    explicit ElidedLine(QLabel* label);
    ~ElidedLine() override;

    // detail: more to read in the tooltip, below the whole text when that
    // is cut short; empty for none.
    void setText(const QString& text, const QString& detail = {});
    const QString& text() const { return text_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit();

    QLabel* label_;
    QString text_;
    QString detail_;
};

} // namespace tovrin::desktop
