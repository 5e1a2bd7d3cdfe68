#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

// "Find/Edit Duplicate Transactions": finds the transactions of the chosen
// accounts that repeat another one (same date, hour, action, quantity,
// symbol and price), marks them as duplicates (hidden when the client hides
// duplicates) and lets the user ignore (keep), delete or clear each one.
// The finding and the marks are the duplicate finder's; the dialog orders the
// work, lists the rows and turns the user's ticks into the finder's choices.
//
// Every symbol whose marks a find or an update changed is announced, so that
// the regrouping after the dialog takes the new marks into account.
class CDuplicateTransDlg : public WizardPageModel {
 public:
  enum Column {
    kColId = 0,
    kColIgnore = 1,
    kColDelete = 2,
    kColClear = 3,
    kColDescription = 4,
    kColDate = 5,
    kColAction = 6,
    kColQuantity = 7,
    kColSymbol = 8,
    kColPrice = 9,
    kColCommission = 10,
    kColAmount = 11,
    kColumnCount = 12,
  };
  // A check cell: none (a "Reference" row), unticked, ticked.
  enum Check { kNoBox = -1, kUnticked = 0, kTicked = 1 };
  struct Row {
    HRow cells;
    int checks[3] = {kNoBox, kNoBox, kNoBox};  // Ignore, Delete, Clear
    // The stored state of a duplicate row (trans_dup), as the dialog knows it.
    int stored = 0;
    // Why the last "Update" could not apply this row's choice (empty when it
    // did or was not asked to).
    std::string failure;
    // A repeat a corporate action holds: the action, in words. It offers no
    // choice: the action must be undone before it can go.
    std::string heldBy;
    bool IsReference() const { return checks[0] == kNoBox && heldBy.empty(); }
    bool IsHeld() const { return !heldBy.empty(); }
  };
  struct ColumnInfo {
    const char* caption;
    bool right;
    int width;
  };

  static const char* const kRuleText;
  static const char* const kDefinitionText;
  static const char* const kIgnoreText;
  static const char* const kDeleteRefusedMessage;  // 61284
  // The rows whose choice the database refused, one line each below it.
  static const char* const kRowsNotUpdatedMessage;
  // Nothing of the update was kept; the server's message follows.
  static const char* const kUpdateFailedMessage;
  // Heads the refusal of an update whose commit the re-apply of the
  // corporate actions refused (the trades it deleted and the notice follow).
  static const char* const kUpdateRefusedMessage;
  // A search that found no duplicate.
  static const char* const kNoneFoundMessage;
  // Heads the list of repeats a corporate action holds, found by a search.
  static const char* const kHeldRepeatsMessage;
  // The message a search shows for the held repeats among its rows (empty
  // when there is none).
  static std::string HeldRepeatsText(const std::vector<Row>& rows);

  CDuplicateTransDlg();
  ~CDuplicateTransDlg() override;

  std::string Caption() const override { return "Find/Edit Duplicate Transactions"; }
  static const std::vector<ColumnInfo>& Columns();
  static const std::map<std::string, std::string>& ToolTips();

  // The account choice first ("Find Duplicate Transactions"); IDCANCEL
  // without showing the dialog when it is cancelled, else the dialog's end.
  int DoModal();
  // The first display: the find with the chosen accounts.
  void OnShowWindow();
  // "Find": the account choice again; on Continue the list is found afresh.
  void OnFind();
  // "Update": the ticked choices applied in one database transaction. A row
  // whose choice the database refuses for the row itself stays listed, with
  // its ticks and the reason, and the others are applied; any other failure
  // (the commit among them) keeps nothing and leaves the list as it was.
  // Either is told, in one message that first says what was changed. False
  // when anything was not applied.
  bool OnUpdate();
  // "Update: N transactions changed (a deleted, b ignored, ...)." or
  // "Update: nothing was changed.".
  static std::string UpdateSummary(int deleted, int ignored, int cleared, int marked);
  // "Close": every screen refreshed when anything changed; ends with IDOK.
  void OnClose();

  // The find itself (behind the progress window) and the list filled.
  bool RunFind(const std::vector<std::string>& accounts, bool exceptIgnored);

  const std::vector<Row>& Rows() const { return m_Rows; }
  // Ticks or unticks a check cell (column 1 to 3); false for a row or
  // column without a box.
  bool SetCheck(int row, int column, bool ticked);
  int GetCheck(int row, int column) const;

  bool DuplicatesFound() const { return m_Found; }
  bool DataChanged() const { return m_Changed; }
  // Preset the account choice (the first display uses it).
  void SetChosenAccounts(std::vector<std::string> accounts, bool exceptIgnored) {
    m_Accounts = std::move(accounts);
    m_ExceptIgnored = exceptIgnored;
  }

 private:
  bool ChooseAccounts();
  void FillRows(const HTable& found);

  std::vector<Row> m_Rows;
  std::vector<std::string> m_Accounts;
  bool m_ExceptIgnored = false;
  bool m_Found = false;
  bool m_Changed = false;
};
