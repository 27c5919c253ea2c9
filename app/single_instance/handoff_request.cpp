/*
 * Builds the request a launch sends to a running window and converts it to bytes and back.
 * encodedHandoffRequest writes the magic number and then the fields through operator<<; operator>>
 * reads the fields alone, so its caller takes the magic number off first. Nothing in the bytes
 * names a field, so both operators must keep the same order and types.
 */
#include "app/single_instance/handoff_request.h"

#include "app/launch/command_line.h"
#include "desktop/window/workspace_numbering.h"

#include <QFileInfo>

namespace tovrin::desktop {

HandoffRequest handoffRequestOf(const LaunchRequest& request, const ActivationTokens& tokens) {
    HandoffRequest handoff;
    const QString recording = request.recordings.value(0);
    if (!recording.isEmpty()) {
        // Resolved against this launch's working directory, which the running window need not
        // share: started in /data, a.rec becomes /data/a.rec.
        handoff.path = QFileInfo(recording).absoluteFilePath();
    }
    // As at a start: the calibration workspace when both are asked for.
    if (request.calibration) {
        handoff.workspace = static_cast<int>(Workspace::Calibration);
    } else if (request.configure) {
        handoff.workspace = static_cast<int>(Workspace::Configuration);
    }
    handoff.tokens = tokens;
    return handoff;
}

QStringList optionsLeftToANewWindow(const LaunchRequest& request) {
    QStringList options;
    const auto add = [&options](bool given, const char* option) {
        if (given) {
            options.append(QString::fromLatin1(option));
        }
    };
    add(request.language.has_value(), "--language");
    add(request.theme.has_value(), "--theme");
    add(request.simulateMulti, "--simulate-multi");
    add(request.noAutoConnect, "--no-auto-connect");
    add(request.connectVmt620, "--connect-vmt620");
    add(!request.vmt620Port.isEmpty(), "--vmt620-port");
    return options + request.qtOptions;
}

QByteArray encodedHandoffRequest(const HandoffRequest& request) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kHandoffStreamVersion);
    out << kHandoffRequestMagic << request;
    return bytes;
}

QDataStream& operator<<(QDataStream& out, const HandoffRequest& request) {
    return out << request.path << qint32(request.workspace.value_or(-1)) << request.tokens.startupId
               << request.tokens.activationToken << request.refusal;
}

QDataStream& operator>>(QDataStream& in, HandoffRequest& request) {
    qint32 workspace = -1;
    in >> request.path >> workspace >> request.tokens.startupId >> request.tokens.activationToken >> request.refusal;
    // An absent workspace travels as -1, so 0 remains a workspace of its own; other negative
    // numbers also read as none.
    request.workspace = workspace >= 0 ? std::optional<int>(workspace) : std::nullopt;
    return in;
}

} // namespace tovrin::desktop
