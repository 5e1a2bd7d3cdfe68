#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/HTable.h"
#include "import/wizard/WizardPage.h"

// The import step that walks the user through the security types of the
// symbols the symbol table lacks: twelve steps, one per security type from
// stocks to cash; in each the user ticks the undefined symbols of that type.
// The importer then creates the symbols with the types chosen. The step only
// classifies: it writes nothing to the database.
//
// The importer puts its undefined symbols under 14 in m_Designations, points
// m_ImportRows and m_SymbolDescriptions at its parsed rows and descriptions,
// and runs DoModal. The form shows the current step (caption, instructions,
// the symbol list with its ticks, the sample row, the step markers) and
// passes the ticks and the list's selection in.
class CResolveUndefSymbolsDlg : public WizardPageModel {
 public:
  enum Control {
    kInstructions = 1298,
    kSymbolList = 1150,
    kDetailList = 1499,
    kBackButton = 1296,
    kContinueButton = 1297,
    kCancelButton = 2,
  };
  static constexpr int kUndefined = 14;
  static constexpr int kFirstStep = 0;
  static constexpr int kLastStep = 11;
  // The step markers' colours (RGB), as the import wizard's; kNoMarker for
  // none.
  static constexpr unsigned int kNoMarker = 0xFFFFFFFF;
  static constexpr unsigned int kGreenMarker = 0x00FF00;
  static constexpr unsigned int kBlueMarker = 0x0000FF;
  static const char* const kUndefinedQuestion;

  // A step label's place in dialog client pixels.
  struct LabelRect {
    int left = 0, top = 0, width = 0, height = 0;
  };
  struct Step {
    std::string instructions;
    std::string caption;
    std::string label;
    LabelRect rect;
  };
  // One row of the symbol list.
  struct SymbolRow {
    std::string symbol;
    std::string description;
    bool ticked = false;
  };

  // Builds the steps; the first is current.
  CResolveUndefSymbolsDlg();

  // Step number (the SecurityType it assigns) -> its texts.
  std::map<int, Step> m_Steps;
  int m_CurrentStep = kFirstStep;
  // The result: SecurityType -> symbols; 14 holds those not yet designated.
  std::map<int, std::set<std::string>> m_Designations;
  // The importer's parsed rows (cells in TransColumn order) and its symbol
  // descriptions; not owned.
  const HTable* m_ImportRows = nullptr;
  const std::map<std::string, std::string>* m_SymbolDescriptions = nullptr;

  // Shows the current step: IDOK once every symbol is designated or the user
  // leaves the rest undefined, IDCANCEL when the import is to be abandoned.
  int DoModal();

  // Shows the current step: its caption and instructions, Back off on the
  // first step, the list (the step's symbols ticked, then the undefined ones
  // unticked), the detail list emptied.
  void ShowStep();
  // Takes the list's ticks into the designations.
  void CollectStep();
  // Continue: takes the ticks; ends with IDOK when nothing is left
  // undefined, else goes to the next step; on the last step asks whether to
  // review (stay) or leave the rest undefined (IDOK).
  void OnContinue();
  // Back: takes the ticks and shows the previous step.
  void OnBack();

  // What the form shows.
  std::string Caption() const override;
  const std::string& Instructions() const;
  bool IsBackEnabled() const { return m_CurrentStep > kFirstStep; }
  bool IsContinueEnabled() const { return true; }
  const std::vector<SymbolRow>& SymbolRows() const { return m_List; }
  // The row's tick changed in the list.
  void SetTick(size_t row, bool ticked);
  // A row of the list became selected and focused (-1: the selection went):
  // the detail list shows the first parsed row of its symbol, or nothing.
  void OnSymbolSelected(int row);
  // The detail list: no row or one row of the cells Date, Action, Quantity,
  // Description, Commission, Fees, Total.
  const std::vector<std::vector<std::string>>& DetailRows() const { return m_Detail; }
  // The marker left of a step's label: green before the current step, blue
  // on it, none after.
  unsigned int MarkerColour(int step) const;
  // The sample transaction of a symbol from the parsed rows; false when no
  // parsed row has the symbol.
  bool SampleRow(const std::string& symbol, std::vector<std::string>& cells) const;

  static std::string ControlTooltip(int id);

 private:
  std::string Description(const std::string& symbol) const;

  std::vector<SymbolRow> m_List;
  std::vector<std::vector<std::string>> m_Detail;
};
