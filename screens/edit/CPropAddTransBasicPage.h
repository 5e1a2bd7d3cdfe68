#pragma once
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"

class CTransSheet;
class HFieldRecord;
class TransRecord;

// "Basic Info.", the first page of the add/modify transaction sheet: one
// trade typed by hand (action, account, symbol, transacted and settled date
// and time, the amounts tied by one equation, the optional fees, a manual
// basis adjustment and a note) and whether it goes to the transaction list
// (optionally under risk monitoring) or to the watch list.
//
// The model holds what every control shows (texts, list items and
// selections, checks, enabled states, the four date-time values); the form
// copies the user's input in through the handlers and shows the state again
// after each. The page runs no SQL itself: it reaches the sheet through
// CTransSheet and the symbol data through the symbol cache.
class CPropAddTransBasicPage {
 public:
  enum Control {
    kAccountCombo = 1182,
    kActionCombo = 1147,
    kSymbolCombo = 1179,
    kQuantityEdit = 1040,
    kPriceEdit = 1042,
    kCommissionEdit = 1004,
    kFxEdit = 1162,
    kTotalEdit = 1161,
    kMiscEdit = 1552,
    kSecEdit = 1698,
    kFedTaxEdit = 1553,
    kBasisAdjEdit = 1196,
    kExAssAdjEdit = 1831,
    kNoteEdit = 1554,
    kDescriptionEdit = 1160,
    kQuantityLabel = 1426,
    kQuantityMarker = 1446,
    kPriceLabel = 1427,
    kPriceMarker = 1445,
    kCommissionLabel = 1428,
    kCommissionMarker = 1444,
    kTotalLabel = 1429,
    kTotalMarker = 1443,
    kMiscLabel = 1515,
    kMiscMarker = 1697,
    kTradeDate = 1322,
    kTradeTime = 1549,
    kSettleDate = 1550,
    kSettleTime = 1551,
    kRiskMonitorCheck = 1382,
    kJournalInCheck = 1384,
    kTransactionListRadio = 1544,
    kWatchListRadio = 1501,
    kKeepOpenCheck = 1776,
    kAddToGroup = 1545,
    kAdjustmentsGroup = 1558,
  };
  // The nine amount fields, in the validators' order.
  enum Amount { kQuantity, kPrice, kCommission, kFx, kTotal, kMisc, kSec, kFedTax, kBasisAdj, kAmountCount };
  // The five cells of the equation, in the order the marker is looked for.
  enum Cell { kCellQuantity, kCellPrice, kCellCommission, kCellTotal, kCellMisc, kCellCount, kNoCell = -1 };
  // List choice.
  enum ListChoice { kTransactionList = 0, kRiskMonitored = 1, kWatchList = 2 };

  static constexpr size_t kSymbolLimit = 20;
  static constexpr size_t kNoteLimit = 250;
  static const char* const kMarked;    // "(*):"
  static const char* const kUnmarked;  // "( ):"
  static const char* const kInconsistentMessage;
  static const char* const kOtherTypeMessage;

  explicit CPropAddTransBasicPage(CTransSheet& sheet);

  static int AmountControl(Amount field);
  static int CellMarker(Cell cell);
  static const std::map<int, std::string>& ToolTips();

  // ------------------------------------------------------------------ state
  const std::string& Text(int id) const;
  void SetText(int id, const std::string& text);
  bool IsEnabled(int id) const;
  void Enable(int id, bool on) { m_Enabled[id] = on; }
  bool IsChecked(int id) const;
  void SetCheck(int id, bool on) { m_Checked[id] = on; }
  // The date-time value of a picker (kTradeDate .. kSettleTime).
  const COleDateTime& DateTime(int id) const;
  // The pickers' accepted range: 1900-01-01 00:00:00 to today 23:59:59.
  COleDateTime MinDate() const { return m_MinDate; }
  COleDateTime MaxDate() const { return m_MaxDate; }

  // The combos' items (text, item data) and selected positions (-1 none);
  // the sheet fills them.
  using Items = std::vector<std::pair<std::string, int>>;
  const Items& ActionItems() const { return m_ActionItems; }
  void SetActionItems(Items items);
  int ActionIndex() const { return m_ActionSel; }
  const Items& AccountItems() const { return m_AccountItems; }
  void SetAccountItems(Items items);
  int AccountIndex() const { return m_AccountSel; }
  const std::vector<std::string>& SymbolItems() const { return m_SymbolItems; }
  void SetSymbolItems(std::vector<std::string> items);

  int GetAction() const { return m_Action; }
  int GetListChoice() const { return m_ListChoice; }
  void SetListChoice(int choice) { m_ListChoice = choice; }
  bool IsJournalIn() const { return m_JournalIn; }
  double Value(Amount field) const { return m_Values[field]; }
  void SetValue(Amount field, double value) { m_Values[field] = value; }
  Cell MarkedCell() const;
  // The control to give the focus with its whole text selected after a
  // refusal (0 none); taking it clears it.
  int TakeFocusRequest();

  // ------------------------------------------------------------- handlers
  void OnInitDialog();
  void OnActionChange(int index);
  // The sheet selects the item of the action (or -1 for none) without the
  // handler; an unknown action selects none.
  void SelectActionValue(int action);
  void OnAccountChange(int index);
  void SelectAccountId(int accountId);
  // The symbol's text typed (cut to 20 characters, upper case).
  void OnSymbolEditChange(const std::string& text);
  void OnSymbolSelChange(const std::string& text);
  // Focus left the symbol; towardCancel when it moves to the sheet's Cancel.
  void OnSymbolKillFocus(bool towardCancel);
  // An amount edit's or the note's text typed.
  void OnTextChange(int id, const std::string& text);
  void OnQuantityKillFocus();
  void OnPriceKillFocus();
  void OnCommissionKillFocus();
  void OnAmountKillFocus(int id);
  // A label or marker double-clicked.
  void OnMarkQuantity() { Mark(kCellQuantity); }
  void OnMarkPrice() { Mark(kCellPrice); }
  void OnMarkCommission() { Mark(kCellCommission); }
  void OnMarkTotal() { Mark(kCellTotal); }
  void OnMarkMisc() { Mark(kCellMisc); }
  // A picker's value changed; false (nothing changes) outside the range.
  bool OnDateTimeChange(int id, const COleDateTime& value);
  void OnTransactionList();
  void OnRiskMonitor();
  void OnWatchList();
  void OnJournalIn();

  // ------------------------------------------------------------ amounts
  bool ValidateQuantity();
  bool ValidatePrice();
  bool ValidateCommission();
  bool ValidateFx();
  bool ValidateTotalAmount();
  bool ValidateMiscFee();
  bool ValidateSecFee();
  bool ValidateFedTax();
  bool ValidateBasisAdjustment();
  bool ValidateAll();
  // The refusal of a text typed into an amount field (by its control id):
  // the field's message and the range it takes; empty when the field takes
  // the text (an empty one counts as 0) and for other controls.
  static std::string AmountRefusal(int id, const std::string& text);
  bool ValidateAllButTotal();
  // One cell from the current values; false (nothing computed) while no
  // action is selected.
  bool CalcQuantity(double& out);
  bool CalcUnitPrice(double& out);
  bool CalcCommission(double& out);
  bool CalcTotalAmount(double& out);
  bool CalcMiscFee(double& out);
  void Recalculate();
  // True when the marked cell's figure is the one the others give (to the
  // sixth decimal), and also for a stored trade whose figures, action and
  // adjustments are as it was read (KeepStoredFigures): the total a broker
  // booked stays as booked, though its price may have had more decimals
  // than the sheet shows.
  bool CheckConsistency();
  // Notes the figures, action and adjustments of the stored trade just read.
  void KeepStoredFigures();

  // --------------------------------------------------------------- saving
  bool BuildTransactionRecord(TransRecord& record);
  bool FillHistoryRecord(HFieldRecord& record);
  static PackedTime PackDateTime(const COleDateTime& date, const COleDateTime& time);
  static void SplitDateTime(COleDateTime& date, COleDateTime& time, PackedTime packed);

 private:
  struct AmountRule;
  static const AmountRule& RuleOf(Amount field);
  bool Validate(Amount field);
  // As AmountRefusal, with the value the text holds when it is taken.
  static std::string Refusal(Amount field, const std::string& typed, double& value);
  void Refuse(int id, const std::string& message);
  void ParseAndReformat(Amount field);
  void ReadAction();
  double Multiplier() const;
  double Adjustments() const;
  bool Calc(Cell cell, double& out);
  void Mark(Cell cell);
  void ApplyConversionRate(const std::string& symbol);
  void RereadPrice();
  void EmptyCommissionToZero();
  std::string ActionText() const;

  CTransSheet& m_Sheet;
  std::map<int, std::string> m_Texts;
  std::map<int, bool> m_Enabled;
  std::map<int, bool> m_Checked;
  std::map<int, COleDateTime> m_DateTimes;
  COleDateTime m_MinDate, m_MaxDate;
  Items m_ActionItems, m_AccountItems;
  int m_ActionSel = -1;
  int m_AccountSel = -1;
  std::vector<std::string> m_SymbolItems;
  double m_Values[kAmountCount] = {};
  // The stored trade's figures, action and adjustments as read.
  bool m_HasStoredFigures = false;
  double m_StoredValues[kAmountCount] = {};
  int m_StoredAction = -1;
  double m_StoredAdjustments = 0.0;
  int m_Action = -1;
  int m_ListChoice = kTransactionList;
  bool m_JournalIn = false;
  int m_FocusRequest = 0;
};
