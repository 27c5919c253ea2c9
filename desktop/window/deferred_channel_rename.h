#pragma once

// The rename the device tree's name editor hands on (the devices dock gives
// it to the tree's ChannelNameDelegate). A rename changes the channel list,
// which rebuilds the tree that is still inside the editor's commit, so it
// runs from the event loop instead; on the replay page, whose tree lists the
// recording's channels rather than the devices', it is dropped.

#include "desktop/window/channel_name_delegate.h"

class QObject;

namespace tovrin::desktop {

class Controller;
struct WindowState;

// The controller and the state must outlive context; the deferred rename
// goes with context.
ChannelNameDelegate::Rename deferredChannelRename(Controller& controller, const WindowState& state,
                                                  QObject* context);

} // namespace tovrin::desktop
