#pragma once

// The text a call throws, for comparing exception kinds and messages in
// table-driven tests.

#include <QString>

#include <exception>
#include <functional>

namespace testsupport {

// The text of the exception of kind Exception that call throws, or a marker
// naming what happened instead.
template <typename Exception>
QString messageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& error) {
        return QString::fromUtf8(error.what());
    } catch (const std::exception& error) {
        return QStringLiteral("<other exception: %1>").arg(QString::fromUtf8(error.what()));
    }
    return QStringLiteral("<no exception>");
}

} // namespace testsupport
