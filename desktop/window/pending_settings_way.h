#pragma once

// The controls that unsaved settings hold back (starting a preview or a
// task, choosing or connecting a device, the excitation preheat) are
// disabled meanwhile. Settings of a channel that is not selected show
// nowhere, so a held-back control says in its tooltip which channel's
// settings wait, and a click on it leads there. A disabled control takes no
// click of its own: the way is open only while it is disabled and settings
// wait.

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace tovrin::desktop {

class PendingSettingsWay final : public QObject {
public:
    // reason: why starting is held back, empty while nothing waits;
    // show: leads to the settings that wait.
    PendingSettingsWay(std::function<QString()> reason, std::function<void()> show, QObject* parent);

    void watch(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<QString()> reason_;
    std::function<void()> show_;
};

} // namespace tovrin::desktop
