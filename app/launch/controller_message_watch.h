#pragma once

// The newest text the controller showed the user: an operation that fails
// says why there, and an unattended run repeats it on the terminal.

#include <QMetaObject>
#include <QString>

namespace tovrin::desktop {

class Controller;

class ControllerMessageWatch {
public:
    explicit ControllerMessageWatch(Controller& controller);
    ~ControllerMessageWatch();
    ControllerMessageWatch(const ControllerMessageWatch&) = delete;
    ControllerMessageWatch& operator=(const ControllerMessageWatch&) = delete;

    // The newest message since the watch began, empty when none came.
    QString latest() const { return latest_; }

private:
    QString latest_;
    QMetaObject::Connection connection_;
};

} // namespace tovrin::desktop
