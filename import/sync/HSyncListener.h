#pragma once
#include <string>

#include "core/HTable.h"

// The one notification interface of the download workers: the Sync Download
// engine reports its runs through it, and the web price service reports its
// HTTP failures through the same interface. Calls come from worker threads;
// an implementation that shows them hands them to the UI thread itself.
class HSyncListener {
 public:
  virtual ~HSyncListener() = default;

  // A run starts, before any worker exists: one row per work item (the
  // account's sync columns, the item's date window in columns 13 and 14).
  virtual void BeginRun(const HTable& workTable) = 0;
  // Kept for the interface's shape; nothing calls it.
  virtual void Reserved(int, int) {}
  // The status text of a work item.
  virtual void SetAccountStatus(int workIndex, const std::string& status) = 0;
  // A message of a work item; code 0 for information, else an error code.
  virtual void AddMessage(int workIndex, const std::string& text, int code) = 0;
  // The progress of a work item, in percent.
  virtual void SetAccountProgress(int workIndex, int percent) = 0;
  // The last worker is done (before the duplicates file is written).
  virtual void RunFinished() = 0;
  // The run is over, also when nothing was started.
  virtual void RunEnded() = 0;
  // A server asks for a new password for the account.
  virtual void PasswordChangeRequired(int acctId, const std::string& acctName) = 0;

 protected:
  HSyncListener() = default;
  HSyncListener(const HSyncListener&) = default;
  HSyncListener& operator=(const HSyncListener&) = default;
};
