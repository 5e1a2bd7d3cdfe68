#pragma once
#include <functional>

namespace platform {

// Ends the program in order when it is asked to stop by SIGTERM, SIGINT or
// SIGHUP: the three signals are blocked in the calling thread (and so in every
// thread it starts afterwards) and a watcher thread waits for them; on one it
// runs the handler (closing the data cleanly) and then ends the process with
// 128 + the signal's number. Install it early, before other threads start.
// A second call replaces the handler. A signal the program was started to
// ignore stays ignored.
void WatchTermination(std::function<void(int signal)> handler);

}  // namespace platform
