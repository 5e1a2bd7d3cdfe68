#pragma once
#include <cstdint>
#include <string>

#include "screens/framework/HPage.h"

namespace platform {
class PrintDevice;
}
class HStatusSummaryViewModel;

// The texts the Accounts screen shows through the message boxes.
constexpr unsigned int kStrAccountHasLockedGroups = 61334;
constexpr unsigned int kStrAccountHasGroups = 61259;
extern const char* const kUnableToDeleteAccount;

// The page behind the Accounts screen (page 0): the list of the current
// client's accounts, the information panel of the selected account and the
// deletion of an account with everything it holds.
class HAccountsScreen : public HPage {
 public:
  HAccountsScreen();
  ~HAccountsScreen() override = default;

  void attach(IPageHost* host) override;
  void refresh() override;
  void refreshAll() override;

  // Fills the information panel of the selected account; 0.
  int processSelChange();
  // Deletes the selected account: 1 when it was refused, cancelled or could
  // not be deleted, 0 when it was deleted or none is selected.
  int processDelete();
  // Tells why the selected account cannot be deleted (locked groups, the
  // trades of an applied corporate action, or a read that failed) and
  // returns true; false, saying nothing, when nothing stands in the way or
  // none is selected. The screen asks it before it asks whether to delete.
  bool RefuseDelete();
  // Message 15: fills the five transaction histories of the device's status
  // summary model for the current selection and lays the report out; the
  // printer's result (1 without a device or model). Message 6: draws the
  // device's current page.
  int processPreparePrint(platform::PrintDevice* device);
  int processPrint(platform::PrintDevice* device);
  // The five histories of the current selection into the model's sections.
  static void FillStatusSummarySections(HStatusSummaryViewModel& model);

  // Announces every symbol that has transactions in the account changed
  // (NotifyRecordChanged); the pages are not refreshed.
  static void NotifyAccountSymbols(const std::string& acctId);

 protected:
  int HandleMessage(int code, std::intptr_t arg) override;

 private:
  // Reads the accounts into the account list; false when they cannot be read.
  bool FillAccountList();
  // The id of the selected account; empty when none.
  std::string SelectedAccountId() const;
  void SetText(int id, const std::string& text);
};

// Gives the pairs of the three groupings (fixed, current and kept) whose open
// trade carries the old account name the new name in their open and close
// trades. When the names differ, those pairs also take the mark-to-market
// setting; the pairs of other accounts keep theirs.
void RenameAccountInGroups(const std::string& oldName, const std::string& newName, bool markToMarket);
