#pragma once
#include <functional>

// The user-interface thread is the thread of the application object; widgets
// are touched there only.

// True on the user-interface thread (and when there is no application object).
bool IsUiThread();

// Runs the function on the user-interface thread and returns once it ran: on
// that thread at once, from another thread through the thread's event loop
// while the caller waits. What the function throws reaches the caller. The
// caller must hold no lock the user-interface thread may take, and that
// thread must be running an event loop (a job's progress dialog does) or come
// back to one. Without an application object it runs on the caller; when the
// application goes away before running it, it never runs and the caller
// goes on.
void CallOnUiThread(const std::function<void()>& fn);

// Queues the function to run on the user-interface thread's event loop and
// returns at once (also on that thread); dropped when there is no application
// object. It is the poster the screen framework's hand-off is given.
void PostToUiThread(std::function<void()> fn);
// Made once on the user-interface thread (the shell does it at its start;
// the first post from that thread does too): the queue and timer through
// which PostToUiThread hands functions over from other threads.
void PrepareUiThreadPosts();

// Queues the function on the user-interface thread's event loop like
// PostToUiThread; there, while a job runs (its progress dialog's loop), it
// waits and runs once the last job has ended (platform::RunWhenNoJob). The
// poster of change follow-ups and of work handed over by workers.
void PostWhenNoJob(std::function<void()> fn);
