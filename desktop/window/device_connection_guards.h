#pragma once

// What a device connection attempt of the scenario box or its button holds
// for its duration, released on every way out of the handler.

#include <QMetaObject>
#include <QString>

#include <optional>

namespace tovrin::desktop {

class Controller;
class WindowToolbar;

// Keeps the last notice the controller emits while the collector lives: the
// specific reason of a failed attempt, for the error dialog.
class ControllerMessageCollector {
public:
    explicit ControllerMessageCollector(Controller& controller);
    ~ControllerMessageCollector();
    ControllerMessageCollector(const ControllerMessageCollector&) = delete;
    ControllerMessageCollector& operator=(const ControllerMessageCollector&) = delete;

    // A reason the window found itself, taken as the last notice.
    void collect(const QString& text);
    // The last notice that is not blank, else fallback.
    QString messageOr(const QString& fallback) const;

private:
    QMetaObject::Connection connection_;
    std::optional<QString> last_;
};

// The wait cursor and the disabled scenario box and button around one
// controller call that connects or disconnects.
class ConnectionBusyScope {
public:
    explicit ConnectionBusyScope(WindowToolbar& toolbar);
    ~ConnectionBusyScope();
    ConnectionBusyScope(const ConnectionBusyScope&) = delete;
    ConnectionBusyScope& operator=(const ConnectionBusyScope&) = delete;

private:
    WindowToolbar& toolbar_;
};

} // namespace tovrin::desktop
