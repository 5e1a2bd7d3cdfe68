#pragma once
#include <functional>

// The hand-off of work to the user-interface thread. Page operations run on
// that thread only; a worker thread that asks for one (a refresh of every
// screen at the end of a sync) hands it over here and goes on.
//
// The shell marks its thread at start and installs a poster that queues a
// function on its event loop; tests install one that collects the functions
// and run them themselves.

// The calling thread becomes the user-interface thread.
void MarkUiThread();
// True on the user-interface thread, and while no thread is marked.
bool OnUiThread();
// How a function reaches the user-interface thread's event loop; empty: no
// poster (functions from other threads then wait in the framework's own queue,
// which the user-interface thread runs at its next page message or by
// RunPendingUiCalls).
void SetUiThreadPoster(std::function<void(std::function<void()>)> post);
// Runs the function at once on the user-interface thread; from any other
// thread hands it over and returns without running it.
void RunOnUiThread(std::function<void()> call);
// Runs the functions waiting in the framework's own queue; on the
// user-interface thread only (nothing elsewhere). Returns how many ran.
int RunPendingUiCalls();
