#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

struct TransSheetRequest;

// "Reconcile Transactions": one account's trades of a security-type group,
// a kind of trade and a trade-date range, listed with the amount that counts
// against the broker's 1099 figure. The user ticks the trades that make up
// that figure and compares their sum ("Reconciled") with the 1099 total
// typed in for the group, adds or corrects trades, and moves the trades the
// broker does not report into a second list; Save writes the ticks and
// files the moved trades away (to a CSV file that File > Import reads back)
// before deleting them.
//
// The form shows the combos, lists and figures of this model and passes the
// user's choices in; every rule is here. The trades list keeps its rows in
// display order (by day, then symbol); the form's row indexes are the
// model's.
class CReconcileTransDlg : public WizardPageModel {
 public:
  enum Control {
    kAccountCombo = 1769,
    kRangeTypeCombo = 1888,
    kYearCombo = 1887,
    kPeriodCombo = 1886,
    kFromPicker = 1772,
    kToPicker = 1773,
    kFromLabel = 1741,
    kToLabel = 1743,
    kGroupCombo = 1729,
    kKindCombo = 1768,
    kSecurityTypesButton = 1767,
    kEditTotalLink = 1766,
    kTotalButton = 1770,
    kTotalStatic = 1742,
    kReconciledStatic = 1764,
    kDifferenceStatic = 1740,
    kAmountStatic = 1749,
    kAdjustStatic = 1747,
    kNetStatic = 1748,
    kTransList = 1730,
    kRemovedList = 1732,
    kResetButton = 1771,
    kUpdateButton = 1777,
    kAddButton = 1746,
    kModifyButton = 1744,
    kMoveButton = 1745,
    kApplyLabel = 1889,
    kApplyButton = 1774,
    kSaveButton = 1,
    kCloseButton = 2,
  };
  // The cells of a row of either list.
  enum Column {
    kColDate = 0,
    kColAction = 1,
    kColQuantity = 2,
    kColSymbol = 3,
    kColDescription = 4,
    kColPrice = 5,
    kCol1099 = 6,
    kColReconciled = 7,
    kColClick = 8,
    kColAdjustments = 9,
    kColAmount = 10,
    kColId = 11,
    kColCusip = 12,
    kColNote = 13,
    kColumns = 14,
  };
  // SecurityTypeGroup values this dialog names.
  static constexpr int kGroupCash = 7;
  static constexpr int kGroupCurrencyConversion = 8;
  static constexpr int kGroupIndex = 9;
  static constexpr int kGroupGrossProceeds = 10;
  static constexpr int kGroupTotalPurchases = 11;
  // "All Types": no security-type filter (the number of groups).
  static constexpr int kAllTypes = 12;
  // TransActionRecon1099 values.
  static constexpr int kKindAll = 0;
  static constexpr int kKindBuysAll = 1;
  static constexpr int kKindSellsAll = 4;

  static const char* const kCaption;
  static const char* const kAccountsUnreadable;
  static const char* const kMoveRefused;
  static const char* const kUpdateFailed;
  static const char* const kTotalFailed;
  static const char* const kCloseQuestion;
  static const char* const kRemovedFileFailed;
  static const char* const kRemoveFailed;
  static const char* const kSaveCaption;
  static const char* const kEditTotalText;
  // The messages of the edit restrictions 1 to 6 (4 and 5 share one).
  static std::string RestrictionMessage(int restriction);
  // The tooltip of a control; empty for none.
  static std::string ControlTooltip(int id);
  // The column headings.
  static const char* const kHeadings[kColumns];

  // What the dialog opens or asks, replaced by tests. Defaults: the
  // transaction sheet of the editing dialogs (for the account's name), the
  // program's number question, the 1099 totals dialog, the setting
  // "backup", and nothing for the Transactions screen.
  struct Seams {
    std::function<int(const TransSheetRequest& request, const std::string& accountName)> transactionSheet;
    std::function<bool(const std::string& prompt, double& value)> askTotal;
    std::function<int(bool buyMode, const std::string& acctId)> totalsDialog;
    std::function<std::string()> backupFolder;
    // Switches the window to the Transactions screen and gives it the view
    // command.
    std::function<void(int command)> showTransactions;
  };
  static Seams& Dialogs();

  // One row of a list: its 14 cells, and for the trades list its tick.
  struct Row {
    HRow cells;
    bool ticked = false;
  };

  CReconcileTransDlg() = default;
  std::string Caption() const override { return kCaption; }

  // ------------------------------------------------- set before DoModal
  int m_AcctId = 0;
  HDateTime m_From;
  HDateTime m_To;
  bool m_Preset = false;
  void SetSecurityTypeGroup(int& group) { m_SecTypeGroup = group; }

  // Shows the dialog; IDCANCEL in every case.
  int DoModal();
  void OnInitDialog();

  // ------------------------------------------------- what the form shows
  using Choice = std::pair<int, std::string>;  // item data, text
  const std::vector<Choice>& Accounts() const { return m_Accounts; }
  int AccountIndex() const { return m_AccountIndex; }
  const std::vector<Choice>& Groups() const { return m_Groups; }
  int GroupIndex() const;
  const std::vector<Choice>& Kinds() const { return m_Kinds; }
  int KindIndex() const;
  const std::vector<Choice>& RangeTypes() const { return m_RangeTypes; }
  int RangeTypeIndex() const { return m_RangeTypeIndex; }
  const std::vector<Choice>& Years() const { return m_Years; }
  int YearIndex() const { return m_YearIndex; }
  const std::vector<Choice>& Periods() const { return m_Periods; }
  int PeriodIndex() const { return m_PeriodIndex; }
  bool IsTaxPeriodRange() const { return m_RangeTypeIndex > 0; }
  bool IsPeriodEnabled() const { return m_YearIndex != 0; }
  std::string FromLabel() const { return IsTaxPeriodRange() ? "Year: " : "From: "; }
  std::string ToLabel() const { return IsTaxPeriodRange() ? "Period:" : "To:"; }
  PackedTime PickerMin() const;
  PackedTime PickerMax() const;

  int SecTypeGroup() const { return m_SecTypeGroup; }
  int ReconKind() const { return m_ReconKind; }
  const std::string& SecTypeFilter() const { return m_SecTypeFilter; }
  const std::vector<Row>& TransRows() const { return m_Trans; }
  const std::vector<Row>& RemovedRows() const { return m_Removed; }
  int SelectedTransRow() const { return m_SelTrans; }
  int SelectedRemovedRow() const { return m_SelRemoved; }
  const std::string& SelectedTransId() const { return m_SelectedTransId; }
  // Counts up whenever the lists' rows or cells change other than by a tick.
  unsigned RowsRevision() const { return m_Revision; }

  double Total1099() const { return m_Total1099; }
  double TotalAmount() const { return m_TotalAmount; }
  double BasisAdjust() const { return m_BasisAdjust; }
  double Reconciled() const { return m_Reconciled; }
  double Difference() const { return m_Difference; }
  int ClickCount() const { return m_ClickCount; }
  bool DataChanged() const { return m_DataChanged; }
  // The six figures as shown (money amounts, 2 decimals), by static id.
  std::string FigureText(int id) const;
  // "(Security Types = ...):" and whether that link is active.
  const std::string& SecurityTypesText() const { return m_SecurityTypesText; }
  bool IsSecurityTypesActive() const { return m_SecurityTypesActive; }
  bool IsEditTotalVisible() const { return m_EditTotalVisible; }
  bool IsEditTotalEnabled() const { return m_HasAccounts; }
  bool IsTotalButtonActive() const { return m_TotalButtonActive; }
  bool IsApplyVisible() const { return m_ApplyVisible; }
  bool IsModifyEnabled() const { return m_ModifyEnabled; }
  bool HasAccounts() const { return m_HasAccounts; }
  bool IsAccountComboEnabled() const { return m_HasAccounts && !m_Preset; }

  // ------------------------------------------------- the user's choices
  void OnSelChangeAccount(int index);
  void OnSelChangeGroup(int index);
  void OnSelChangeKind(int index);
  void OnSelChangeRangeType(int index);
  void OnSelChangeYear(int index);
  void OnSelChangePeriod(int index);
  // A date picker changed (the day; whole days are taken).
  void OnFromChanged(PackedTime day);
  void OnToChanged(PackedTime day);
  // A trade's tick box (row in list order).
  void OnTick(int row, bool ticked);
  // The selection of the trades list (-1: none) and of the moved list.
  void OnSelectTrans(int row);
  void OnSelectRemoved(int row);
  void UpdateTotals() { ShowFigures(); }
  void OnResetClickCount();
  void OnEdit1099Total();
  void OnAdd();
  void OnModify();
  void OnMove();
  void ApplyViewToTransactionScreen();
  void OnSave();
  void OnClose();
  // Files the moved trades away and deletes them; true when both happened.
  bool RemoveExcessTransactions();

  // The rows again from the database for the current choice.
  void Load();
  // The view command of the Transactions screen for a kind.
  static int ViewCommandOfKind(int kind);
  // The security types of a single group as the filter lists them.
  static std::string TypesOfGroup(int group);
  // The text of a note with the "Unconfirmed" marker taken out.
  static std::string WithoutUnconfirmed(const std::string& note);
  // The proposed name of the removed trades' file at a local time.
  static std::string RemovedFileName(const HDateTime& now);

 private:
  void FillAccounts();
  void FillRangeControls();
  void RefillPeriods();
  void ApplyDateRange();
  // In "Year & Tax Period" the range becomes the chosen year's period.
  void TakeTaxPeriodRange();
  void FillAllKinds();
  void BuildTypeFilter();
  void SelectKind(int kind);
  void BuildSeveralTypes();
  void ComputeTotal1099();
  void ShowFigures();
  void SortTrans();
  void RefreshTransaction(const std::string& transId, bool modified);
  bool FormatRow(HRow& row, bool& reconciled) const;
  void AddSums(const HRow& cells, double sign);
  std::string AccountIdText() const { return std::to_string(m_AcctId); }
  std::string AccountName() const;
  int RunSheet(const TransSheetRequest& request);

  std::vector<Choice> m_Accounts;
  int m_AccountIndex = -1;
  std::vector<Choice> m_Groups;
  std::vector<Choice> m_Kinds;
  std::vector<Choice> m_RangeTypes;
  int m_RangeTypeIndex = 0;
  std::vector<Choice> m_Years;
  int m_YearIndex = 0;
  std::vector<Choice> m_Periods;
  int m_PeriodIndex = 0;

  int m_SecTypeGroup = kAllTypes;
  int m_AllTypes = -1;
  int m_ReconKind = kKindSellsAll;
  std::string m_SecTypeFilter;
  std::string m_GrossProceedsTypes, m_GrossProceedsText;
  std::string m_TotalPurchaseTypes, m_TotalPurchaseText;

  double m_Total1099 = 0;
  double m_TotalAmount = 0;
  double m_BasisAdjust = 0;
  double m_Reconciled = 0;
  double m_Difference = 0;
  int m_ClickCount = 0;
  std::string m_SelectedTransId;
  bool m_DataChanged = false;

  std::vector<Row> m_Trans;
  std::vector<Row> m_Removed;
  int m_SelTrans = -1;
  int m_SelRemoved = -1;

  std::string m_SecurityTypesText = "(Security Types = All):";
  bool m_SecurityTypesActive = false;
  bool m_EditTotalVisible = true;
  bool m_TotalButtonActive = true;
  bool m_ApplyVisible = true;
  bool m_ModifyEnabled = false;
  bool m_HasAccounts = false;
  unsigned m_Revision = 0;
};
