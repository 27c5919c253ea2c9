#pragma once

// What a second launch asks of the user's running window, and what it says
// of the options the running window does not take.

#include "app/single_instance/window_activation.h"

#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QStringList>
#include <optional>

namespace tovrin::desktop {

struct LaunchRequest;

struct HandoffRequest {
    QString path;                 // the recording to open, absolute; empty: only come to the front
    std::optional<int> workspace; // the workspace --configure or --calibration asks for
    ActivationTokens tokens;      // the launch's, for the window to come to the front with
    // Why a launch without a terminal was refused, for the window to show;
    // the path and workspace are then empty.
    QString refusal;
};

// The request of a launch with the window, with the launch's tokens; the
// recording is made absolute here, where it was named.
HandoffRequest handoffRequestOf(const LaunchRequest& request, const ActivationTokens& tokens);

// The options given to the launch that only a starting window takes (its
// language, theme and devices, and Qt's own), as they were written.
QStringList optionsLeftToANewWindow(const LaunchRequest& request);

// On the socket a request is a magic number, then its fields; the window
// answers kHandoffAccepted once it has read it, then what became of it.
inline constexpr quint32 kHandoffRequestMagic = 0x54565233; // "TVR3"
inline constexpr QDataStream::Version kHandoffStreamVersion = QDataStream::Qt_6_0;
inline constexpr char kHandoffAccepted = '1';

// The bytes a launch sends.
QByteArray encodedHandoffRequest(const HandoffRequest& request);

// The request's fields on the socket, in this order.
QDataStream& operator<<(QDataStream& out, const HandoffRequest& request);
QDataStream& operator>>(QDataStream& in, HandoffRequest& request);

} // namespace tovrin::desktop
