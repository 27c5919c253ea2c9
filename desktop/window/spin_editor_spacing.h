#pragma once

// Gives the text of every spin box shown inside the main window (dialogs
// parented to it included) a 16 px left margin, so numbers do not touch the
// rounded frame the style sheet draws. Installed on the application object,
// it sees each spin box as it is shown; it never consumes an event.

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tovrin::desktop {

class SpinEditorSpacing : public QObject {
    Q_OBJECT

public:
    static constexpr int kLeftMargin = 16;

    // root: the widget whose descendants are served; also the parent.
    explicit SpinEditorSpacing(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> root_;
};

} // namespace tovrin::desktop
