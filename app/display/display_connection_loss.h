#pragma once

// When the connection to the X server breaks (the server died, an ssh -X
// link dropped), Qt's X11 plug-in calls exit(1) at once, from the main
// thread, deep inside its event processing: no destructor runs, so a
// recording would be left without its footer, the session log without its
// end and the instance socket in place, and the code would be the one of a
// command-line error.
//
// That exit is the evidence of the loss, whatever the plug-in said before
// it: its warning is text that the user's logging rules, or anything that
// handles Qt's messages, may drop. An exit handler armed while the watch
// lives looks at the connection itself when the process exits; when the
// connection has broken, it runs the program's orderly end right there,
// while every object of the run still exists (an exit unwinds nothing),
// then ends the process with its own code and one line. Should the end
// itself come back into the plug-in's event processing and exit again, the
// handler gives the process its code at once.

#include <functional>

namespace tovrin::desktop {

class DisplayConnectionLoss {
public:
    // orderlyEnd finishes the run as closing the window would, without the
    // event loop. It runs inside exit(), after the exit handlers registered
    // later have torn down what the framework keeps per thread: it may close
    // windows and write files, but must destroy no widget (a window's
    // destructor asks for the thread's graphics context and faults). Only
    // one may exist at a time.
    explicit DisplayConnectionLoss(std::function<void()> orderlyEnd);
    ~DisplayConnectionLoss();
    DisplayConnectionLoss(const DisplayConnectionLoss&) = delete;
    DisplayConnectionLoss& operator=(const DisplayConnectionLoss&) = delete;
};

} // namespace tovrin::desktop
