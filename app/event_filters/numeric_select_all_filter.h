#pragma once

// Makes the first plain click into a writable numeric editor (a spin box, or
// a line edit with a numeric validator) select its whole text, so that a new
// value can be typed at once. Dragging, double-clicking, typing and every
// later click behave as usual. It only observes events, never consumes them.

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QApplication;
class QWidget;

namespace tovrin::desktop {

class NumericSelectAllFilter : public QObject {
    Q_OBJECT

public:
    // The object name by which the application finds its one filter.
    static constexpr char kObjectName[] = "tovrinNumericSelectAllFilter";
    // Set to true on every editor the filter is installed on.
    static constexpr char kInstalledProperty[] = "_tovrinNumericSelectAllInstalled";

    // Follows the application's focus changes.
    explicit NumericSelectAllFilter(QApplication* application);

    // Arms the filter for the next click into widget when it is a writable
    // numeric editor; otherwise nothing is armed.
    void armFor(QWidget* widget);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void install(QLineEdit* lineEdit);
    void disarm();

    QPointer<QLineEdit> editor_;
    QPointer<QAbstractSpinBox> spinBox_;
    QPoint pressPosition_;
    bool pressed_ = false;
    bool dragged_ = false;
};

// Creates the application's select-all filter unless one exists already.
void ensureNumericSelectAllFilter(QApplication& application);

} // namespace tovrin::desktop
