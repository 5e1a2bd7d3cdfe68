#pragma once
#include <functional>

// The embedded server checks the stack of the calling thread at every
// statement. For the process's initial thread the C library finds that stack
// by reading the whole memory map of the process each time, which costs more
// than most statements; other threads know their stack at once. Statements
// sent from the initial thread therefore run on one thread of their own, the
// caller waiting for them; other threads run them in place.
namespace statementthread {

// Runs work on the statement thread when called on the initial thread (and
// waits for it), else in place. What work throws is thrown on to the caller
// in either case. Calls must not overlap: the database lock serialises them.
void Run(const std::function<void()>& work);

// Ends the statement thread (before the server ends). A later Run starts it
// again.
void Stop();

}  // namespace statementthread
