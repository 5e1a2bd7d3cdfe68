#pragma once
#include <functional>
#include <set>
#include <string>

// Runs what follows a change that an editing dialog has stored (the regroup,
// the screens' refresh). When it fails (an exception, an allocation failure)
// the change stays stored: the user is told what was stored and that the
// gains and losses are rebuilt on their next use, the grouping is marked for
// that rebuild, and nothing is thrown on to the dialog or the event loop.
// True when every step ran.
bool FollowStoredChange(const std::string& stored, const std::function<void()>& steps);

// FollowStoredChange of a change that touched the symbols: each is announced
// and the change followed up (NotifyStoredChange).
bool FollowStoredSymbols(const std::string& stored, const std::set<std::string>& symbols);

// FollowStoredChange of a change whose symbols were announced already (or
// that touched none): the screens' refresh (NotifyAllPages).
bool FollowStoredRefresh(const std::string& stored);

// For a dialog that tells what it stored in a message of its own: runs the
// steps as FollowStoredChange does, shows nothing, and gives that message's
// text, with what failed afterwards added when a step failed (failed, when
// given, tells whether one did).
std::string FollowStoredChangeText(const std::string& stored, const std::function<void()>& steps,
                                   bool* failed = nullptr);

// Stores a user's change of trades together with the re-apply of the
// corporate actions it queues (StoreWithReapply): true when both landed.
// When the re-apply was refused or failed, nothing of the change is stored
// and the user is told why (the engine's notice) and that nothing was
// stored; a write that returned false is left to the caller to tell
// (writeFailed, when given, says which it was).
bool StoreChangeWithReapply(const std::function<bool()>& write, bool* writeFailed = nullptr);
