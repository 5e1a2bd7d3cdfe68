/*
 * Sorts the unknown symbols of an import into security types, one type per step. m_Designations
 * holds a set of symbols for each step number, and its kUndefined entry holds those not yet given
 * a type. ShowStep builds the visible list from these sets, SetTick changes only that list, and
 * CollectStep writes the ticks back, so it has to run before the step changes. The caller fills
 * kUndefined before DoModal and reads m_Designations after kAnswerOk.
 */
#include "import/wizard/CResolveUndefSymbolsDlg.h"

#include "core/Messages.h"
#include "core/TextConv.h"
#include "model/transactions/TransRecord.h"

const char* const CResolveUndefSymbolsDlg::kUndefinedQuestion =
    "There are undefined security symbols, please indicate the type of all symbols.\t\t\t\t\t\t\n"
    "Use the OK button to review your selections.\nUse the Cancel button to ignore Undefined symbols.";

namespace {

// The texts of one step, found by using the step number as index. Reordering the table would
// therefore put captions and instructions on the wrong security type.
struct StepText {
  const char* caption;
  const char* label;
  const char* instructions;
};

// The twelve steps; a step's number is the security type it gives.
const StepText kStepTexts[] = {
    {"Import - Resolve Undefined Symbols 2a of 3", "1. Stocks",
     "Designate each Stock Symbol by selecting the corresponding check boxes, and then select Continue. QM will add "
     "each undefined symbol.\n\nSelect only Stocks. Next QM will ask you to select Calls (Equity), then Puts "
     "(Equity) etc. After this it will ask for other types that QM supports, one type at a time until none are left "
     "or can be identified."},
    {"Import - Resolve Undefined Call Option (Equity) Symbols 2b of 3", "2. Calls (Equity)",
     "Designate each Call Option (Equity) Symbols by selecting the corresponding check boxes, and then select "
     "Continue. QM will add each undefined symbol. QM will use !STOCK! as a default Underlying symbol and 100 as the "
     "default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct the "
     "Underlying Stock symbol. Otherwise Exercise/Assign will not work for this option."},
    {"Import - Resolve Undefined Put Option (Equity) Symbols 2c of 3", "3. Puts (Equity)",
     "Designate each Put Option (Equity) Symbols by selecting the corresponding check boxes, and then select "
     "Continue. QM will add each undefined symbol. QM will use !STOCK! as a default Underlying symbol and 100 as the "
     "default quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct the "
     "Underlying Stock symbol. Otherwise Exercise/Assign will not work for this option."},
    {"Import - Resolve Undefined Call Index Option Symbols 2d of 3", "4. Calls (Index)",
     "Designate each Call Index Option Symbol by selecting the corresponding check boxes, and then select Continue. "
     "QM will add each undefined symbol. QM will use !INDEX! as a default Underlying symbol and 100 as the default "
     "quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct this."},
    {"Import - Resolve Undefined Put Index Option Symbols 2e of 3", "5. Puts (Index)",
     "Designate each Put Index Option Symbol by selecting the corresponding check boxes, and then select Continue. "
     "QM will add each undefined symbol. QM will use !INDEX! as a default Underlying symbol and 100 as the default "
     "quantity per contract. When the import is finished, use Edit/Add/Modify Securities to correct this."},
    {"Import - Resolve Undefined Exchange Traded Fund Symbols 2f of 3", "6. Exchange Traded Fund",
     "Designate each Exchange Traded Fund Symbol by selecting the corresponding check boxes, and then select "
     "Continue."},
    {"Import - Resolve Undefined Mutual Fund Symbols 2g of 3", "7. Mutual Fund",
     "Designate each Mutual Fund Symbol by selecting the corresponding check boxes, and then select Continue."},
    {"Import - Resolve Undefined Bond Symbols 2h of 3", "8. Bond ",
     "Designate each Bond Symbol by selecting the corresponding check boxes, and then select Continue."},
    {"Import - Resolve Stock Future Symbols 2i of 3", "9. Futures (Stock)",
     "Designate each Stock Future Symbol by selecting the corresponding check boxes, and then select Continue. QM "
     "will add each undefined symbol. QM will use 100 as the default quantity per contract. When the import is "
     "finished, use Edit/Add/Modify Securities to correct this."},
    {"Import - Resolve Non-Stock Future Symbols 2j of 3", "10. Futures (Non Stock)",
     "Designate each Non-Stock Future Symbol by selecting the corresponding check boxes, and then select Continue. "
     "QM will add each undefined symbol. QM will use 100 as the default quantity per contract. When the import is "
     "finished, use Edit/Add/Modify Securities to correct this."},
    {"Import - Resolve Foreign Currency Contract Symbols 2k of 3", "11. FOREX",
     "Designate each Foreign Currency Symbol by selecting the corresponding check boxes, and then select Continue. "
     "QM will add each undefined symbol. QM will use 100 as the default quantity per contract. When the import is "
     "finished, use Edit/Add/Modify Securities to correct this."},
    {"Import - Resolve Cash Symbols 2l of 3", "12. Cash",
     "Designate each Cash Symbol by selecting the corresponding check boxes, and then select Continue. QM will use "
     "$CASH$ as the symbol."},
};

}  // namespace

CResolveUndefSymbolsDlg::CResolveUndefSymbolsDlg() {
  // Each step number from kFirstStep to kLastStep needs an entry in kStepTexts. The position
  // follows from the number: step 5 lies in column 5 / 4 = 1 and row 5 % 4 = 1, so at x 190 and y
  // 186.
  for (int k = kFirstStep; k <= kLastStep; ++k) {
    const StepText& text = kStepTexts[k];
    Step step;
    step.caption = text.caption;
    step.label = text.label;
    step.instructions = text.instructions;
    // Three columns of four.
    step.rect = {30 + 160 * (k / 4), 170 + 16 * (k % 4), 140, 14};
    m_Steps.emplace(k, std::move(step));
  }
  m_CurrentStep = m_Steps.begin()->first;
}

int CResolveUndefSymbolsDlg::DoModal() {
  ResetEnd();
  // The list is built here and not in the constructor, because the caller fills m_Designations and
  // the description pointer in between.
  ShowStep();
  return RunPage() == kAnswerOk ? kAnswerOk : kAnswerCancel;
}

// at() would throw for an unknown step, but OnContinue and OnBack stop at the last and first step,
// so m_CurrentStep has an entry.
std::string CResolveUndefSymbolsDlg::Caption() const { return m_Steps.at(m_CurrentStep).caption; }

const std::string& CResolveUndefSymbolsDlg::Instructions() const { return m_Steps.at(m_CurrentStep).instructions; }

std::string CResolveUndefSymbolsDlg::Description(const std::string& symbol) const {
  if (!m_SymbolDescriptions) return {};
  auto it = m_SymbolDescriptions->find(symbol);
  return it == m_SymbolDescriptions->end() ? std::string() : it->second;
}

// Lists the symbols already given to this step, ticked, followed by the undefined ones, unticked.
// A symbol given to another type does not appear: if A was ticked as a stock, the next step offers
// only the rest. Reading a step's set also creates it, so m_Designations can hold empty sets for
// visited steps.
void CResolveUndefSymbolsDlg::ShowStep() {
  m_List.clear();
  m_Detail.clear();
  for (const std::string& symbol : m_Designations[m_CurrentStep]) m_List.push_back({symbol, Description(symbol), true});
  for (const std::string& symbol : m_Designations[kUndefined]) m_List.push_back({symbol, Description(symbol), false});
}

void CResolveUndefSymbolsDlg::SetTick(size_t row, bool ticked) {
  if (row < m_List.size()) m_List[row].ticked = ticked;
}

// Moves each listed symbol into the set its tick calls for and out of the other one, so a symbol
// is never in both. Removing a tick on a step visited again makes the symbol undefined once more.
// Holding both references is fine, since inserting into a std::map does not move its elements.
void CResolveUndefSymbolsDlg::CollectStep() {
  std::set<std::string>& step = m_Designations[m_CurrentStep];
  std::set<std::string>& undefined = m_Designations[kUndefined];
  for (const SymbolRow& row : m_List) {
    if (row.ticked) {
      undefined.erase(row.symbol);
      step.insert(row.symbol);
    } else {
      step.erase(row.symbol);
      undefined.insert(row.symbol);
    }
  }
}

void CResolveUndefSymbolsDlg::OnContinue() {
  CollectStep();
  // The page ends as soon as nothing is undefined, at whatever step that happens; later types are
  // then not shown.
  if (m_Designations[kUndefined].empty()) {
    EndPage(kAnswerOk);
  } else if (m_CurrentStep != kLastStep) {
    ++m_CurrentStep;
    ShowStep();
  } else if (ShowMessage(kUndefinedQuestion, platform::kMbOkCancel | platform::kMbIconQuestion) == platform::kIdOk) {
    // OK keeps the user on the last step to review the choices; earlier steps are reached with
    // OnBack.
    ShowStep();
  } else {
    // Ignoring the leftovers still counts as kAnswerOk. They stay under kUndefined, and the import
    // goes on without the rows that use them.
    EndPage(kAnswerOk);
  }
}

void CResolveUndefSymbolsDlg::OnBack() {
  if (m_CurrentStep == kFirstStep) return;
  // Ticks made on this step are kept when going back; on the first step the method has already
  // returned and changes nothing.
  CollectStep();
  --m_CurrentStep;
  ShowStep();
}

// Fills cells from the first imported row that carries exactly this symbol, and leaves them
// untouched when it returns false. The stored action number is turned into its readable name; a
// blank action stays blank.
bool CResolveUndefSymbolsDlg::SampleRow(const std::string& symbol, std::vector<std::string>& cells) const {
  if (!m_ImportRows) return false;
  for (const HRow& row : m_ImportRows->m_Rows) {
    if (row.size() <= static_cast<size_t>(TransColumnSymName) || row[TransColumnSymName] != symbol) continue;
    std::string action;
    if (!Trim(row[TransColumnAction]).empty())
      GetEnumFriendlyString(action, "TransAction", StrToInt(row[TransColumnAction]));
    // The sum takes in the commission, which also has a cell of its own: a commission of 5 with a
    // SEC fee of 0.02 and nothing else gives 5.02.
    const double fees = StrToDouble(row[TransColumnBaseAdj]) + StrToDouble(row[TransColumnCommission]) +
                        StrToDouble(row[TransColumnFedTax]) + StrToDouble(row[TransColumnMiscFee]) +
                        StrToDouble(row[TransColumnSecFee]);
    // The order here is the column order of the detail list.
    cells = {row[TransColumnDtTrade],
             action,
             row[TransColumnQty],
             Description(symbol),
             row[TransColumnCommission],
             FormatNumber(fees, false, 6, true),
             row[TransColumnTotal]};
    return true;
  }
  return false;
}

void CResolveUndefSymbolsDlg::OnSymbolSelected(int row) {
  // Emptied first, so a selection out of range, such as -1, or a symbol without a sample row
  // leaves no details of the previous symbol.
  m_Detail.clear();
  if (row < 0 || static_cast<size_t>(row) >= m_List.size()) return;
  std::vector<std::string> cells;
  if (SampleRow(m_List[row].symbol, cells)) m_Detail.push_back(std::move(cells));
}

// With step 3 current, steps 0 to 2 are green, 3 is blue and the later ones have no marker.
unsigned int CResolveUndefSymbolsDlg::MarkerColour(int step) const {
  if (step < m_CurrentStep) return kGreenMarker;
  if (step == m_CurrentStep) return kBlueMarker;
  return kNoMarker;
}

std::string CResolveUndefSymbolsDlg::ControlTooltip(int id) {
  switch (id) {
    case kSymbolList:
      return "List of undefined symbols in the file. Click select column to associate with current security.";
    case kDetailList:
      return "Sample transaction of the selected symbol.";
    case kBackButton:
      return "Click to go back to previous step of resolve undefined symbol(s) process.";
    case kContinueButton:
      return "Click to continue to next step of resolve undefined symbol(s) process.";
    case kCancelButton:
      return "Click to close the dialog.";
    default:
      return {};
  }
}
