/*
 * Turns a committed name edit into a rename that a zero-delay timer runs from the event loop.
 */
#include "desktop/window/deferred_channel_rename.h"

#include "desktop/controller/controller.h"
#include "desktop/window/window_state.h"

#include <QTimer>

namespace tovrin::desktop {

ChannelNameDelegate::Rename deferredChannelRename(Controller& controller, const WindowState& state,
                                                  QObject* context) {
    return [&controller, &state, context](const std::string& channelId, const QString& name) {
        if (state.page == kReplayPage) {
            return;
        }
        // The id and the name are captured by copy, since the references may be gone when the
        // timer fires.
        QTimer::singleShot(0, context, [&controller, channelId, name] { controller.renameChannel(channelId, name); });
    };
}

} // namespace tovrin::desktop
