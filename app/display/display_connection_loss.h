#pragma once

// When the connection to the X server breaks (the server died, an ssh -X
// link dropped), Qt's X11 plug-in says "The X11 connection broke" and calls
// exit(1) at once, from the main thread, deep inside its event processing:
// no destructor runs, so a recording would be left without its footer, the
// session log without its end and the instance socket in place, and the
// code would be the one of a command-line error.
//
// The warning comes from the same call, just before the exit. The handler
// here recognises it on the main thread and runs the program's orderly end
// right there, while every object of the run still exists, then ends the
// process itself with its own code and one line, so that the plug-in's
// exit is never reached. Logging rules that quiet warnings
// (QT_LOGGING_RULES="*.warning=false") would have the framework drop that
// warning before any handler: the watch keeps every category's warnings
// coming to it and drops the quieted ones itself, after looking at them.
// Should the end itself come back into the plug-in's
// event processing and reach that exit, an exit handler still gives the
// process its own code.

#include <functional>

namespace tovrin::desktop {

class DisplayConnectionLoss {
public:
    // orderlyEnd finishes the run as closing the window would, without the
    // event loop. Only one may exist at a time.
    explicit DisplayConnectionLoss(std::function<void()> orderlyEnd);
    ~DisplayConnectionLoss();
    DisplayConnectionLoss(const DisplayConnectionLoss&) = delete;
    DisplayConnectionLoss& operator=(const DisplayConnectionLoss&) = delete;
};

} // namespace tovrin::desktop
