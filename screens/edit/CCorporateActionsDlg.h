#pragma once
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"

// "Corporate Actions": per symbol, the corporate actions stored in the event
// table. Splits and reverse splits are entered and changed here; actions of
// every type are listed, shown in the entry fields and deleted; "Apply CA"
// applies every pending action through the corporate-action engine.
//
// The model holds what every control shows (texts, selections, enabled
// states, the two lists); the form copies the user's input in through the
// handlers below and shows the model's state again after each of them. The
// dialog runs no SQL of its own: it reads and writes through the event table
// and announces changed symbols through the change notification.
class CCorporateActionsDlg : public WizardPageModel {
 public:
  // The control ids.
  enum Control {
    kInstruction = 1923,
    kSummaryList = 1150,
    kDetailsList = 1176,
    kCaDate = 1188,
    kSeqEdit = 1958,
    kCaNumEdit = 1959,
    kActionCombo = 1932,
    kRecordDate = 1966,
    kNoteEdit = 1324,
    kOldQtyEdit = 1110,
    kOldSymbolCombo = 1108,
    kNewQtyEdit = 1111,
    kNewSymbolCombo = 1149,
    kOldPercentEdit = 1931,
    kNewPercentEdit = 1934,
    kFractionCombo = 1951,
    kPriceEdit = 1930,
    kClearButton = 1016,
    kAddButton = 1289,
    kModifyButton = 1291,
    kApplyButton = 1921,
    kDeleteButton = 1005,
    kCloseButton = 2,
    kHelpLink = 1335,
  };
  // The Summary list's columns.
  enum SummaryColumn { kSumCount = 0, kSumApplied, kSumSymbol, kSumType, kSumDescription, kSummaryColumns };
  // The Details list's columns.
  enum DetailColumn {
    kDetDate = 0,
    kDetSeq,
    kDetCaNum,
    kDetApplied,
    kDetAction,
    kDetOldQty,
    kDetOldSymbol,
    kDetOldBasis,
    kDetNewQty,
    kDetNewSymbol,
    kDetNewBasis,
    kDetFraction,
    kDetPrice,
    kDetRecordDate,
    kDetChangeDate,
    kDetNote,
    kDetailColumns
  };
  // One Details row: its cells and what the rules read of it.
  struct DetailRow {
    int eventId = -1;
    int type = -1;
    int seq = 0;
    PackedTime date = 0;
    std::vector<std::string> cells;
  };

  static constexpr size_t kNoteLimit = 50;
  static constexpr size_t kQuantityLimit = 10;
  static constexpr double kMaxPrice = 200000.0;
  // The Action list's last entry, with the value -1.
  static const char* const kMakeSelection;
  static const char* const kInstructionText;
  static const char* const kHelpTopic;
  static const char* const kSaveFailedMessage;

  CCorporateActionsDlg();
  ~CCorporateActionsDlg() override;

  std::string Caption() const override { return "Corporate Actions"; }

  // Runs the dialog; IDCANCEL once it was closed. IsModified tells whether a
  // save, a delete or an application of the engine changed stored data.
  int DoModal();
  bool IsModified() const { return m_Modified; }

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  static const std::map<int, std::string>& ToolTips();
  // Opens the web addresses of the help link (tests replace it); the
  // default hands them to the desktop's browser.
  void SetUrlOpener(std::function<bool(const std::string&)> opener) { m_OpenUrl = std::move(opener); }

  // ------------------------------------------------------------- what shows
  const std::string& Text(int id) const;
  bool IsEnabled(int id) const;
  const std::vector<std::vector<std::string>>& SummaryRows() const { return m_SummaryRows; }
  const std::vector<DetailRow>& DetailRows() const { return m_DetailRows; }
  int SelectedSummaryRow() const { return m_SummaryRow; }
  int SelectedDetailRow() const { return m_DetailRow; }
  const std::string& SelectedSymbol() const { return m_Symbol; }
  int SelectedActionId() const { return m_ActionId; }
  // The Action list: (value, text); "Make Selection" last with -1.
  const std::vector<std::pair<int, std::string>>& ActionItems() const { return m_ActionItems; }
  int ActionIndex() const { return m_ActionIndex; }
  // The Fraction Management list: (value, text).
  const std::vector<std::pair<int, std::string>>& FractionItems() const { return m_FractionItems; }
  int FractionIndex() const { return m_FractionIndex; }
  // The Old Symbol and New Symbol lists (sorted) and their selections.
  const std::vector<std::string>& SymbolItems() const { return m_SymbolItems; }
  int OldSymbolIndex() const { return m_OldSymbolIndex; }
  int NewSymbolIndex() const { return m_NewSymbolIndex; }
  PackedTime CaDate() const { return m_CaDate; }
  PackedTime RecordDate() const { return m_RecordDate; }
  // The first and last day the two date pickers take.
  PackedTime FirstDate() const { return m_FirstDate; }
  PackedTime LastDate() const { return m_LastDate; }
  bool MayModify() const { return m_MayModify; }
  bool MayDelete() const { return m_MayDelete; }
  bool AllApplied() const { return m_AllApplied; }
  const std::string& HelpUrl() const { return m_HelpUrl; }
  // The field to give the focus with its text selected after a refusal
  // (0 none); taking it clears it.
  int TakeFocusRequest();

  // ---------------------------------------------------------------- handlers
  // A row of the Summary list became selected (-1: the selection was lost).
  void OnSummarySelected(int row);
  // A row of the Details list became selected (-1: the selection was lost).
  void OnDetailSelected(int row);
  void OnActionSelected(int index);
  void OnFractionSelected(int index);
  void OnOldSymbolSelected(int index);
  void OnNewSymbolSelected(int index);
  void SetCaDate(PackedTime date) { m_CaDate = date; }
  void SetRecordDate(PackedTime date) { m_RecordDate = date; }
  // A text field typed: the quantities and the price are checked at once
  // (an invalid text is emptied with its message), Seq. # keeps its digits,
  // the note is cut to its limit.
  void OnTextEdited(int id, const std::string& text);
  void OnSeqFocusLost();
  void OnPriceFocusLost();
  void OnClear();
  void OnAdd() { SaveAction(true); }
  void OnModify() { SaveAction(false); }
  void OnDelete();
  // The question asked before the selected action is deleted.
  std::string DeleteQuestion() const;
  // The chosen action in words ("the Split of XYZ on 06/01/2009").
  std::string ActionWords() const;
  void OnApplyCA();
  // Opens the help page; false when there is no http(s) address to open.
  bool OnHelpLink();
  void OnClose() { EndPage(kAnswerCancel); }

  // ------------------------------------------------------------------- rules
  // One to three digits with up to six decimals (zeros may follow them);
  // false with the refusal's text otherwise (empty text is valid).
  static bool IsQuantityTextValid(const std::string& text, std::string& message);
  // A non-negative amount text up to 200000; false with the string-table id
  // of the refusal.
  static std::string PriceRefusal(unsigned int messageId);
  static bool IsPriceTextValid(const std::string& text, unsigned int& messageId);
  bool ValidateRatios();
  bool SaveAction(bool isAdd);

 private:
  void SetText(int id, const std::string& text) { m_Texts[id] = text; }
  void Enable(int id, bool on) { m_Enabled[id] = on; }
  void FillSymbolList();
  void FillActionList();
  void RefreshAppliedFlags();
  void RefreshActionCounts();
  void ClearFields();
  void UpdateFieldsForAction();
  void OnFractionChanged();
  void UpdateButtons();
  void LoadAction(int row);
  bool DecideEditRights(int row);
  void SelectSummaryRowOf(const std::string& symbol);
  int SelectedActionValue() const;
  int SelectedFractionValue() const;
  std::string OldSymbol() const;
  int SymbolIndexOf(const std::string& symbol) const;
  bool IsEditable() const;
  void Refuse(int id, const std::string& message);
  std::vector<std::string> DetailCells(const std::vector<std::string>& row) const;

  bool m_Modified = false;
  bool m_MayModify = false;
  bool m_MayDelete = false;
  // The event that uses a lot the chosen action made, in words; empty when
  // none does.
  std::string m_UsedBy;
  // Read with it: whether one of the action's own pairs is locked (a
  // liquidation's are), and the user's sales designated against its lots.
  bool m_OwnPairsLocked = false;
  std::vector<std::string> m_DesignatedSales;
  // Whether the applied action holds a trade here (false once its trades
  // were archived): its delete then changes no trade.
  bool m_HoldsTrades = true;
  bool m_AllApplied = true;
  std::string m_Symbol;
  int m_ActionId = -1;
  int m_SummaryRow = -1;
  int m_DetailRow = -1;
  // The symbol the loaded action was stored under.
  std::string m_LoadedSymbol;
  std::string m_HelpUrl;
  PackedTime m_CaDate = 0;
  PackedTime m_RecordDate = 0;
  PackedTime m_FirstDate = 0;
  PackedTime m_LastDate = 0;
  int m_FocusRequest = 0;

  std::map<int, std::string> m_Texts;
  std::map<int, bool> m_Enabled;
  std::vector<std::vector<std::string>> m_SummaryRows;
  std::vector<DetailRow> m_DetailRows;
  std::vector<std::pair<int, std::string>> m_ActionItems;
  int m_ActionIndex = -1;
  std::vector<std::pair<int, std::string>> m_FractionItems;
  int m_FractionIndex = -1;
  std::vector<std::string> m_SymbolItems;
  int m_OldSymbolIndex = -1;
  int m_NewSymbolIndex = -1;
  std::function<bool(const std::string&)> m_OpenUrl;
};
