#pragma once
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "import/wizard/WizardPage.h"

class HTable;

// "Add/Modify Option Estimate Entry": puts an equity option on the Options
// Return on Investment list of the Performance screen and sets the two
// prices its estimate uses, the option's and its underlying stock's, typed
// in or downloaded from the web price service. Opened to add (nothing
// preset) or to modify the ROI list row whose option symbol is preset.
//
// The dialog keeps nothing of its own: it reads options and prices from the
// symbol table, stores the prices through the symbol cache and the option's
// show-on-ROI-list flag through the symbol store, in one database
// transaction. Every refusal shows its message and leaves the dialog open
// with its fields as typed; it ends with IDOK after a successful Add/Modify
// and with IDCANCEL from Close.
class COptionsROIEntryDlg : public WizardPageModel {
 public:
  // The texts kept per option, in this order.
  enum EntryText {
    kOptionSymbol = 0,
    kOptionPrice = 1,
    kUnderlying = 2,
    kUnderlyingPrice = 3,
    kStrike = 4,
    kOptionDescription = 5,
    kUnderlyingDescription = 6,
    kEntryTexts = 7,
  };
  // The control ids of the fields.
  enum Control {
    kSymbolCombo = 1810,
    kOptionDescriptionEdit = 1830,
    kUserRadio = 1828,
    kInternetRadio = 1829,
    kOptionPriceEdit = 1831,
    kStrikeEdit = 1832,
    kUnderlyingEdit = 1834,
    kUnderlyingDescriptionEdit = 1835,
    kStockPriceEdit = 1833,
    kUpdateButton = 3,
    kAddModifyButton = 1,
    kCloseButton = 2,
  };
  static constexpr size_t kMaxSymbolLength = 20;
  static constexpr double kMaxPrice = 200000.0;
  static const char* const kNumericMessage;
  static const char* const kRangeMessage;
  static const char* const kNotFoundMessage;

  COptionsROIEntryDlg();
  ~COptionsROIEntryDlg() override;

  std::string Caption() const override;
  // The option to show at start (the modify case); before DoModal.
  void SetSymbol(const std::string& symbol) { m_PresetSymbol = symbol; }
  // Sets the dialog up and shows it through the page host: IDOK after a
  // successful Add/Modify, IDCANCEL from Close.
  int DoModal();

  // ---------------------------------------------------------------- the page
  void OnInitDialog();
  // The help text of every control id.
  static const std::map<int, std::string>& HelpTexts();

  // The combo box: its items (sorted), the selected one (-1 none) and its text.
  const std::vector<std::string>& Items() const { return m_Items; }
  int SelectedIndex() const { return m_Selected; }
  const std::string& SymbolText() const { return m_SymbolText; }
  // Where the caret stands in the symbol text after the last edit change.
  size_t SymbolCaret() const { return m_Caret; }
  // The fields.
  const std::string& Field(int controlId) const;
  // Button 1's caption: "Add" or "Modify".
  const std::string& AddModifyText() const { return m_AddModifyText; }
  bool IsUserSource() const { return m_UserSource; }
  bool ArePricesReadOnly() const { return !m_UserSource; }
  bool IsUpdateEnabled() const { return !m_UserSource; }
  // Whether the options of that symbol are left out (their underlying is a
  // special symbol).
  bool IsSkipped(const std::string& symbol) const { return m_Skipped.count(symbol) != 0; }
  bool HasEntry(const std::string& symbol) const { return m_Entries.count(symbol) != 0; }

  // The symbol text typed (upper case, as the combo box forces), with the
  // caret where the typing left it: a text longer than 20 characters is cut
  // to its first 20 with the caret after the 20th.
  void OnEditChangeSymbol(const std::string& text, size_t caret);
  // An item chosen from the list.
  void OnSelChangeSymbol(int index);
  // The two price fields as typed (writable only with the User source).
  void SetOptionPriceText(const std::string& text);
  void SetStockPriceText(const std::string& text);
  void OnUserSource() { m_UserSource = true; }
  void OnInternetSource() { m_UserSource = false; }

  void OnUpdate();
  void OnAddModify();
  void OnClose() { EndPage(kAnswerCancel); }

  // A price text: digits with at most one full stop, not ending in one.
  static bool IsPriceText(const std::string& text);

 private:
  void LoadEntries();
  void ShowEntry(const std::string& symbol);
  bool AddNewOptionSymbol(const std::string& symbol);
  // False when nothing was priced; `cancelled` tells a Cancel on the data
  // provider's notice, which asked for nothing and is no error.
  bool DownloadPrices(HTable& result, std::string& symbol, std::string& underlying, bool& cancelled);
  bool StorePrices(const std::string& symbol, const std::string& underlying);
  void SetField(int controlId, const std::string& text);

  std::map<std::string, std::vector<std::string>> m_Entries;
  std::set<std::string> m_Skipped;
  std::string m_PresetSymbol;
  std::vector<std::string> m_Items;
  int m_Selected = -1;
  std::string m_SymbolText;
  size_t m_Caret = 0;
  std::map<int, std::string> m_Fields;
  std::string m_AddModifyText = "Add/Modify";
  bool m_UserSource = false;
};
