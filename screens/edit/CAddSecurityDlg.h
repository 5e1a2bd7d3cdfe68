#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "import/wizard/WizardPage.h"
#include "ledgerbase/DBQueryResult.h"

class HSymbolRecord;

// "Add/Modify Security": the dialog in which the user keeps the symbol table.
// It lists every symbol with its verification state, source, type,
// description, CUSIP and number of transactions, shows the inactive symbols
// that the security-master service unified into the selected one, and views,
// edits, adds and deletes symbols with the details their security type
// needs. "Update All" refreshes every symbol from the security-master
// service.
//
// The model holds what every control shows (texts, selections, enabled and
// read-only states); the form copies the user's input in through the
// handlers below and shows the model's state again after each of them.
class CAddSecurityDlg : public WizardPageModel {
 public:
  enum Mode { kModeView = 0, kModeEdit = 1, kModeNew = 2, kModeOneSymbol = 4 };
  // The control ids.
  enum Control {
    kViewRadio = 1279,
    kEditRadio = 1278,
    kNewRadio = 1277,
    kSymbolList = 1450,
    kCountText = 1957,
    kEquivalentList = 1451,
    kSymbolEdit = 1275,
    kResearchButton = 1520,
    kResearchEdit = 1497,
    kTypeCombo = 1177,
    kDescriptionEdit = 1301,
    kCusipEdit = 1175,
    kUnderlyingCombo = 1167,
    kUnderlyingDescEdit = 1168,
    kExpirationDate = 1172,
    kStrikeEdit = 1169,
    kContractSizeEdit = 1170,
    kLeapCheck = 1171,
    kLotSizeEdit = 1307,
    kMultiplierEdit = 1184,
    kBaseCurrencyCombo = 1273,
    kCurrencyCombo = 1269,
    kCurrencyDescEdit = 1455,
    kConversionRateEdit = 1270,
    kAddButton = 1,
    kSaveButton = 1310,
    kDeleteButton = 1305,
    kUpdateAllButton = 1956,
    kClearButton = 1280,
    kCloseButton = 2,
  };
  // The columns of the symbols list.
  enum ListColumn {
    kColVerified = 0,
    kColSymbol = 1,
    kColSource = 2,
    kColType = 3,
    kColDescription = 4,
    kColCusip = 5,
    kColQty = 6,
    kColQmSymbol = 7,
    kListColumns = 8,
  };
  // The most characters each text field takes (its column's limit).
  static constexpr size_t kSymbolLimit = 30;
  static constexpr size_t kResearchLimit = 22;
  static constexpr size_t kDescriptionLimit = 100;
  static constexpr size_t kCusipLimit = 10;
  static constexpr size_t kCurrencyLimit = 4;

  static const char* const kAddFailedMessage;
  static const char* const kModifyFailedMessage;
  static const char* const kDeleteRefusedMessage;
  static const char* const kSelectToDeleteMessage;
  static const char* const kNoServiceMessage;
  static const char* const kUpdatedMessage;

  CAddSecurityDlg();
  ~CAddSecurityDlg() override;

  std::string Caption() const override { return "Add/Modify Security"; }

  // ------------------------------------------------------------ entry points
  // New mode, nothing selected, the type "Stock".
  int DoModal();
  // New mode with the symbol, its research symbol and the type filled in:
  // IDOK when a symbol was saved or deleted meanwhile. An empty symbol
  // answers IDCANCEL unshown.
  int DoModalForSymbol(const std::string& symbol, int securityType);
  // The one symbol alone (mode 4), where only what its type allows changes:
  // IDOK once it was saved.
  int DoModalModifySymbol(const std::string& symbol);
  // New mode with the FOREX pair first/second; IDOK whatever happened (an
  // empty currency: IDCANCEL unshown).
  int DoModalForCurrencyPair(std::string first, std::string second);

  // The set-up of each entry point without showing the dialog (tests run
  // OnInitDialog themselves); each returns false for the entries that answer
  // IDCANCEL unshown.
  bool PrepareForSymbol(const std::string& symbol, int securityType);
  bool PrepareModifySymbol(const std::string& symbol);
  bool PrepareForCurrencyPair(const std::string& first, const std::string& second);

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  // The window is shown: the " needs to be defined" message of
  // DoModalForSymbol, once.
  void OnWindowShown();
  // The window closes: the corporate-event cache is reloaded after a save or
  // delete.
  void OnWindowClosed();
  static const std::map<int, std::string>& ToolTips();

  // ------------------------------------------------------------- what shows
  int GetMode() const { return m_Mode; }
  const std::string& Text(int id) const;
  bool IsEnabled(int id) const;
  bool IsReadOnly(int id) const;
  // The symbols list (kListColumns texts a row) and its selection.
  const std::vector<std::vector<std::string>>& ListRows() const { return m_ListRows; }
  const std::set<int>& SelectedRows() const { return m_SelectedRows; }
  int SelectedRow() const { return m_SelectedRow; }
  // The equivalents list: symbol, source, description, CUSIP/ID.
  const std::vector<std::vector<std::string>>& EquivalentRows() const { return m_EquivalentRows; }
  // The Type list: (security type, text) in order; the selected position.
  const std::vector<std::pair<int, std::string>>& TypeItems() const { return m_TypeItems; }
  int TypeIndex() const { return m_TypeIndex; }
  int SelectedType() const;
  // The Underlying and the two currency lists' items (sorted); the currency
  // lists' selected positions (-1 none). Their texts are Text(id).
  const std::vector<std::string>& UnderlyingItems() const { return m_UnderlyingItems; }
  const std::vector<std::string>& CurrencyItems() const { return m_CurrencyItems; }
  int CurrencyIndex() const { return m_CurrencySel; }
  int BaseIndex() const { return m_BaseSel; }
  PackedTime Expiration() const { return m_Expiry; }
  bool IsLeap() const { return m_Leap; }
  // The field to give the focus with its text selected after a refusal
  // (0 none); taking it clears it.
  int TakeFocusRequest();
  bool WasSaved() const { return m_Saved; }
  bool WasDeleted() const { return m_Deleted; }

  // ---------------------------------------------------------------- handlers
  // A text field or a currency/underlying text typed (cut to the field's
  // limit, upper case where the field is).
  void OnTextEdited(int id, const std::string& text);
  void OnSymbolFocusLost();
  void OnResearchFocusLost();
  void OnModeClicked(int mode);
  // The symbols list's selection after a user's click or key: the selected
  // rows and the row that became current (-1 when a click hit no row).
  void OnListSelection(const std::set<int>& rows, int current);
  void OnTypeSelected(int index);
  void OnUnderlyingSelected(const std::string& text);
  void OnCurrencySelected(int index);
  void OnBaseSelected(int index);
  void SetExpiration(PackedTime date) { m_Expiry = date; }
  void SetLeap(bool leap) { m_Leap = leap; }
  void OnClear();
  void OnAddOrSave();
  void OnDeleteSymbols();
  void OnUpdateAll();
  // Opens the research page of the research symbol; false when there is no
  // http(s) address to open.
  bool OnResearchSymbol();
  void OnClose() { EndPage(kAnswerCancel); }

  // ------------------------------------------------------------------- rules
  // The expiry value of a date: that day at 23:59:59; all ones for no date.
  static PackedTime MakeExpiryValue(PackedTime date);
  // The research page: the address with its first "%s" replaced by the
  // percent-encoded research symbol; empty unless it is an http(s) address.
  static std::string ResearchAddress(const std::string& pattern, const std::string& research);

  // The refusal of a text typed into a number field (strike price, contract
  // size, lot size, multiplier, conversion rate): its message and the range
  // the field takes; empty when the field takes the text and for others.
  static std::string FieldRefusal(int id, const std::string& text);
  bool ValidateStrikePrice();
  bool ValidateContractSize();
  bool ValidateLotSize();
  bool ValidateMultiplier();
  bool ValidateConversionRate();
  bool AreRequiredFieldsFilled();

 private:
  void SetText(int id, const std::string& text) { m_Texts[id] = text; }
  void Enable(int id, bool on) { m_Enabled[id] = on; }
  void ReadOnly(int id, bool on) { m_ReadOnlyState[id] = on; }
  bool ReadData();
  void FillSymbolList();
  void FillEquivalentList(const std::string& key);
  void FillUnderlyingCombo();
  void FillCurrencyCombos();
  void UpdateSymbolCount();
  void LoadSelectedSymbol();
  void ClearFields();
  void UpdateControlStates();
  void UpdateButtons();
  void OnTypeChanged();
  void CurrencySelected();
  void BaseSelected();
  void CurrencyTyped();
  void BaseTyped();
  void SelectRow(int row, bool byClick);
  void SetModeRadios(int mode);
  bool SelectCurrency(int id, const std::string& name);
  void ClearCurrencySelection();
  bool AddOrModifySymbol();
  bool WriteSymbol(const HSymbolRecord& record, bool isNew, bool newCurrency, const HSymbolRecord* inverse);
  void SyncSymbolRow(const HSymbolRecord& record, bool isNew);
  bool RemoveSymbolRow(const std::string& name);
  std::vector<std::string> ListRowOf(const HRow& row) const;
  const HRow* FindSymbolRow(const std::string& name) const;
  const HRow* FindCurrencyRow(const std::string& name) const;
  int GetListedSymbolType(const std::string& name) const;
  bool IsUnderlyingOfAny(const std::string& name) const;
  bool IsDefaultSymbol(const std::string& name) const;
  std::string TypeText(int type) const;
  bool CheckValue(int id);
  void Refuse(int id, const std::string& message);
  bool KeepsEntrySymbol() const { return m_KeepEntrySymbol; }

  int m_Mode = kModeNew;
  int m_SelectedRow = -1;
  bool m_Initialised = false;
  bool m_OneSymbol = false;
  bool m_Saved = false;
  bool m_Deleted = false;
  bool m_ForSymbol = false;
  bool m_ForPair = false;
  bool m_AwaitPair = false;
  bool m_KeepEntrySymbol = false;
  bool m_Shown = false;
  std::string m_EntrySymbol;
  int m_EntryType = 0;
  std::string m_First, m_Second;

  DBQueryResult m_SymbolRows;
  DBQueryResult m_InactiveRows;
  DBQueryResult m_CurrencyRows;

  std::map<int, std::string> m_Texts;
  std::map<int, bool> m_Enabled;
  std::map<int, bool> m_ReadOnlyState;
  std::vector<std::vector<std::string>> m_ListRows;
  std::set<int> m_SelectedRows;
  std::vector<std::vector<std::string>> m_EquivalentRows;
  std::vector<std::pair<int, std::string>> m_TypeItems;
  int m_TypeIndex = -1;
  std::vector<std::string> m_UnderlyingItems;
  std::vector<std::string> m_CurrencyItems;
  int m_CurrencySel = -1;
  int m_BaseSel = -1;
  PackedTime m_Expiry = 0;
  bool m_Leap = false;
  int m_FocusRequest = 0;
  // What the user typed for a new symbol whose name is the user's own (any
  // type but FOREX and Cash, which are named by their currencies): a change
  // of type keeps it.
  struct Typed {
    std::string symbol, description, cusip;
  } m_Typed;
  // The type the fields were last set for; -1 before the first.
  int m_ShownType = -1;
};
