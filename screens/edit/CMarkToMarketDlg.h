#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

// "Mark-to-Market Adjustments": the open lots of an account flagged
// mark-to-market are treated as sold at the end of a tax period at a market
// price and bought back on the next day. The dialog chooses the account and
// the period's last day, lists the symbols open then with their quantity,
// takes a price per symbol typed in or downloaded from the web price
// service, applies the event through the mark-to-market processor, lists the
// events that exist and undoes an account's last event. It runs no
// statement of its own.
//
// Each listed event keeps its account's id: the last-event test of Delete
// compares with that account's latest event, so a renamed account's events
// are told apart correctly and an event whose account is gone is refused.
class CMarkToMarketDlg : public WizardPageModel {
 public:
  enum Control {
    kAccountCombo = 1942,
    kDatePicker = 1112,
    kRefreshButton = 1067,
    kUserRadio = 1419,
    kInternetRadio = 1420,
    kImportButton = 1952,
    kSymbolList = 1194,
    kEventList = 1424,
    kDeleteButton = 1423,
    kApplyButton = 1,
    kCloseButton = 2,
  };
  // The symbol list's cells.
  enum SymbolColumn { kColNotFound = 0, kColSymbol = 1, kColShares = 2, kColPrice = 3, kSymbolColumns = 4 };
  // The event list's cells: the id, the account's name, the day, the packed
  // date and (not shown) the account's id.
  enum EventColumn {
    kEventId = 0,
    kEventAccount = 1,
    kEventDay = 2,
    kEventPacked = 3,
    kEventAcctId = 4,
    kEventColumns = 5,
  };
  static constexpr double kMaxPrice = 200000.0;

  static const char* const kAfterLastEventMessage;
  static const char* const kNoAccountMessage;
  static const char* const kImportErrorMessage;
  static const char* const kImportedMessage;
  static const char* const kNotFoundMessage;
  static const char* const kIncompletePricesMessage;
  static const char* const kMergedAskMessage;
  static const char* const kMergedMessage;
  static const char* const kExpiredLeftOutMessage;
  static const char* const kExpiredOnlyMessage;
  static const char* const kOnlyLastEventMessage;
  static const char* const kDeleteFailedMessage;

  CMarkToMarketDlg();
  ~CMarkToMarketDlg() override;

  std::string Caption() const override { return "Mark-to-Market Adjustments"; }
  int DoModal();

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  static const std::map<int, std::string>& ToolTips();

  // The combo's entries (id, name) by name, and the one chosen (-1 none).
  const std::vector<std::pair<int, std::string>>& Accounts() const { return m_Accounts; }
  int SelectedAccountIndex() const { return m_AccountIndex; }
  int AccountId() const { return m_AcctId; }
  PackedTime EventDate() const { return m_EventDate; }
  PackedTime LastEventDate() const { return m_LastEventDate; }
  PackedTime MinDate() const;
  PackedTime MaxDate() const;
  const HTable& Symbols() const { return m_Symbols; }
  const HTable& Events() const { return m_Events; }
  int SelectedEvent() const { return m_SelectedEvent; }
  bool IsUserSource() const { return m_UserSource; }
  bool IsRefreshEnabled() const { return m_RefreshEnabled; }
  bool IsApplyEnabled() const { return m_ApplyEnabled; }
  bool IsImportEnabled() const { return !m_UserSource; }
  bool IsDeleteEnabled() const { return m_DeleteEnabled; }
  // Set when the focus goes to the Account combo; the form takes it once.
  bool TakeAccountFocus();

  // ------------------------------------------------------------ user input
  void OnAccountChange(int index);
  void OnDateChange(PackedTime date);
  void OnRefresh();
  void OnUserSource() { m_UserSource = true; }
  void OnInternetSource() { m_UserSource = false; }
  void OnImport();
  void OnApply();
  // The event list's selection: the row, -1 when none is selected.
  void OnEventSelectionChanged(int row);
  void OnDelete();
  // The question asked before the selected event is deleted.
  std::string DeleteQuestion() const;
  void OnClose() { EndPage(kAnswerCancel); }
  // A cell of the symbol list typed in place ("Not Found*" or "Price"):
  // false, with the cell unchanged, for a text with anything but digits and
  // points (what the key filter lets through).
  bool SetSymbolCell(int row, int column, const std::string& text);
  // The key filter: a printable character typed anywhere but in the date
  // picker is taken only when it is a digit or a point.
  static bool IsKeyAllowed(int code, bool inDatePicker);

 private:
  void FillEvents();
  void UpdateRefresh();
  bool CheckDate();
  std::string AccountName() const;

  std::vector<std::pair<int, std::string>> m_Accounts;
  int m_AccountIndex = -1;
  int m_AcctId = -1;
  PackedTime m_EventDate;
  PackedTime m_LastEventDate;
  HTable m_Symbols;
  HTable m_Events;
  int m_SelectedEvent = -1;
  bool m_UserSource = true;
  bool m_RefreshEnabled = false;
  bool m_ApplyEnabled = false;
  bool m_DeleteEnabled = false;
  bool m_FocusAccount = false;
};
