// SIGTERM and SIGINT as a request to stop: the frame loops look at Received() and end the run
// the ordinary way (World::Quit runs the quit handlers and saves preferences). Installed before
// the first window, so SDL, which only takes signals nobody handles, leaves them to us; windowed
// and headless runs see them alike. A second signal ends the process at once, for a run that
// no longer reaches the loop's check.
//
// Install also ignores SIGXFSZ: under a file-size limit (ulimit -f) a write past it then fails
// with an error, which every writer handles as it does a full disk, instead of ending the run
// mid-write with no quit handlers.
#pragma once

namespace engine {

class StopSignals {
public:
    static void Install();
    /// The signal that asked to stop, 0 while none has.
    static int Received();
    /// "SIGTERM", "SIGINT".
    static const char* Name(int signal);
};

}  // namespace engine
