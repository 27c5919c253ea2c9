#pragma once

// A connection that lasts exactly as long as this object: made by the
// caller, broken when the object goes out of scope, by whatever way the scope
// is left (return or exception).

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace tovrin::desktop {

class ScopedConnection {
public:
    explicit ScopedConnection(QMetaObject::Connection connection) : connection_(std::move(connection)) {}
    ~ScopedConnection() { QObject::disconnect(connection_); }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

private:
    QMetaObject::Connection connection_;
};

} // namespace tovrin::desktop
