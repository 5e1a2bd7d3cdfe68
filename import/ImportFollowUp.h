#pragma once
#include <functional>
#include <string>

// Runs the steps that bring the derived state up to date after an import
// (or another job) stored its data: the corporate actions, the grouping,
// the selection, the screens. Their failure (an exception, an allocation
// failure) does not undo what was stored: it is caught here, the current
// grouping is left to be rebuilt whole on its next use
// (HGroupManager::MarkRegroupAll), and what failed is returned in words.
// A read of the stored trades or groups that the steps' regroup found
// refused is such a failure too (the grouping then waits for its rebuild
// already). Empty when every step ran.
std::string RunAfterStoring(const std::function<void()>& steps);

// The message of a job that stored its data and whose follow-up then failed:
// what was stored (a sentence; may be empty when nothing new was), what
// failed afterwards, and that the gains and losses are rebuilt on their next
// use, so that nothing needs to be stored again. An import (imported) also
// asks not to import the same data again.
std::string StoredThenFailedMessage(const std::string& stored, const std::string& failure, bool imported = true);

// The job's closing message with what the corporate-action engine could not
// apply to what the job stored (taken once, TakeCorporateActionNotices);
// warning tells whether anything was added.
std::string WithCorporateActionNotices(const std::string& text, bool* warning = nullptr);
