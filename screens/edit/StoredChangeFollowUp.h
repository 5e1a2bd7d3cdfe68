#pragma once
#include <functional>
#include <string>

// Runs what follows a change that an editing dialog has stored (the regroup,
// the screens' refresh). When it fails (an exception, an allocation failure)
// the change stays stored: the user is told what was stored and that the
// gains and losses are rebuilt on their next use, the grouping is marked for
// that rebuild, and nothing is thrown on to the dialog or the event loop.
// True when every step ran.
bool FollowStoredChange(const std::string& stored, const std::function<void()>& steps);
