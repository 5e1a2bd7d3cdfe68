/*
 * Lays out and draws the Gain/Loss status report in two passes joined by the view model.
 * PreparePrint turns the figures and answers of seven checks into positioned notes, reserves
 * height for tables of transaction rows, and records the note range of each page. PrintPage draws
 * one recorded page from that data. Layout positions are in 1/600 inch and become device units
 * only when drawing. Since notes below a table keep the position they were given, both passes must
 * take the same height for the table's rows, which rests on their deriving the same account line
 * counts.
 */
#include "screens/printouts/HStatusSummaryPrinter.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "model/accounts/Acct1099.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "model/events/CorpEventTable.h"
#include "model/transactions/BaselineModel.h"
#include "model/transactions/LongShortDiscovery.h"
#include "platform/PrintDevice.h"
#include "screens/printouts/HPrinterBase.h"

namespace {

// Positions in 1/600 inch: headings start at kLeft, explanations at kIndent, texts may run to
// kRight, and the amounts of the summaries end at kAmountRight.
const int kLeft = 175;
const int kIndent = 850;
const int kRight = 6400;
const int kAmountRight = 4400;

// The kind each of the five sections is drawn with.
const int kSectionKinds[5] = {0, 1, 3, 4, 5};

std::string Amount(double value) { return FormatAmount(value, 2, false); }

// A negative id is not looked up as a single account; GetUser1099Sales leaves its sums at 0 for
// it.
bool IsSelectorId(int acctId) { return acctId < 0; }

// Section rows come from more than one list, each writing its numbers its
// own way: the printout writes each column one way. Money columns (Comm.,
// Fees, Amount) as amounts with grouping and two decimals, quantities with
// grouping and their own decimals, dates without their time; any other text
// as it is.
std::string SectionCell(const std::string& heading, const std::string& text) {
  // Without a blank, find returns npos and the whole text is kept.
  if (heading == "Date") return text.substr(0, text.find(' '));
  const bool money = heading == "Comm." || heading == "Fees" || heading == "Amount";
  const bool quantity = heading == "Quantity" || heading == "Position";
  if (!money && !quantity) return text;
  std::string plain;
  for (char c : text)
    if (c != ',') plain += c;
  // Anything beyond digits, sign and point is returned as it came, grouping included; so are an
  // empty cell and a figure in parentheses. "1,234.5" passes as 1234.5 and, in a money column,
  // comes out with two decimals.
  if (plain.empty() || plain.find_first_not_of("-.0123456789") != std::string::npos) return text;
  const double value = StrToDouble(plain);
  return money ? FormatAmount(value, 2, false) : FormatNumber(value, true, 6, true);
}

// The lines an account name of a section row takes in its column (width in
// 1/600 inch), as the layout reserves them.
constexpr int kMaxAccountLines = 3;
// Dividing by 6 turns 1/600 inch into the 1/100 inch EstimatedTextLines expects: the standard
// account column of 510 becomes 85.
int AccountLines(const std::string& account, int width) {
  return EstimatedTextLines(account, width / 6, kMaxAccountLines);
}
// The Action and Account columns of the kind's set (the narrow set has no
// Position column), and their cells in a row.
constexpr size_t kActionColumn = 3;
size_t AccountColumn(int kind) { return kind == 3 ? 10 : 11; }
std::string AccountOf(const HRow& row, int kind) {
  // Cell 0 holds the id the marks are compared with, so a column's text is one cell further on. A
  // row too short for it counts as having an empty account.
  const size_t cell = AccountColumn(kind) + 1;
  return row.size() > cell ? row[cell] : std::string();
}
// A text's width in 1/600 inch at 10 points as the layout estimates it
// before it has a font to measure with (the measure of EstimatedTextLines).
int EstimatedWidth(const std::string& text) { return static_cast<int>(Utf8Length(text)) * 32 + 8; }
// Where the last column of the widths ends, from the left margin.
int ColumnsRight(const std::vector<int>& widths) {
  // Column 2, the symbol, takes no room because it is printed as a heading above its rows. The
  // others take their width and a gap of 60, the last gap being taken off again. The standard set
  // ends at 175 + 5311 + 12 * 60 - 60 = 6146, the kind-3 set at 5866.
  int right = kLeft;
  for (size_t k = 0; k < widths.size(); ++k)
    if (k != 2) right += widths[k] + 60;
  return right - 60;
}

}  // namespace

// The comparison is by exact text; a match makes the row print in bold, and in MeasuredNeeds be
// measured in bold.
bool IsMarked(const HStatusSummarySection& section, const std::string& id) {
  for (const std::string& marked : section.ids)
    if (marked == id) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Entry points

int HStatusSummaryPrinter::PreparePrint(platform::PrintDevice* device) {
  if (!device) return 1;
  m_device = device;
  m_model = dynamic_cast<HStatusSummaryViewModel*>(device->GetPrintModel());
  // Unlike a report without rows, a missing model is an error here, since there is nowhere to
  // record the layout.
  if (!m_model) return 1;
  Paginate();
  return 0;
}

int HStatusSummaryPrinter::PrintPage(platform::PrintDevice* device) {
  if (!device) return 1;
  m_device = device;
  m_model = dynamic_cast<HStatusSummaryViewModel*>(device->GetPrintModel());
  if (!m_model) return 1;
  if (HSelectionManager* selection = HSelectionManager::Instance()) m_selection = selection->GetCurrentSelection();
  // The order matters: SetupPage sets the scales and y at 200, the title moves y to 400, the
  // header to 550, and DrawNotes starts from there. The pages come from the earlier prepare pass;
  // without it DrawNotes draws nothing.
  SetupPage();
  DrawTitle();
  DrawHeader();
  DrawNotes();
  DrawFooter();
  return 0;
}

// ---------------------------------------------------------------------------
// Layout

void HStatusSummaryPrinter::Paginate() {
  m_noteCount = static_cast<int>(m_model->notes.size());
  // Note numbers count from 1 and a page is a closed range of them, so the next page opens at the
  // count plus one.
  m_pageFirstNote = m_noteCount + 1;
  if (HSelectionManager* selection = HSelectionManager::Instance()) m_selection = selection->GetCurrentSelection();
  // A summary supplied beforehand is kept; otherwise it is computed for the selected account and
  // dates.
  if (!m_summaryGiven) {
    HDateTime from(OleDateToHDateTime(m_selection.m_From));
    HDateTime to(OleDateToHDateTime(m_selection.m_To));
    m_summary = ComputeStatusSummary(IntToStr(m_selection.m_AcctId, false), from, to);
  }
  StartPages();
  AddGeneralInformation();
  using Check = void (HStatusSummaryPrinter::*)();
  // The headings carry their own numbers 1 to 7, so this order has to follow them.
  const Check checks[] = {&HStatusSummaryPrinter::AddSalesTotalCheck,       &HStatusSummaryPrinter::AddReconciledCheck,
                          &HStatusSummaryPrinter::AddShortSalesCheck,       &HStatusSummaryPrinter::AddUnconfirmedCheck,
                          &HStatusSummaryPrinter::AddCorporateActionsCheck, &HStatusSummaryPrinter::AddUngroupedSalesCheck,
                          &HStatusSummaryPrinter::AddGainLossCheck};
  for (Check check : checks) {
    // The gap may run past the page's foot; the next AddNote then notices it and opens a new page.
    m_y += 400;
    m_x = kLeft;
    (this->*check)();
  }
  // Closes the last page, which no page break has recorded yet.
  m_model->pages.emplace_back(m_pageFirstNote, m_noteCount);
}

void HStatusSummaryPrinter::StartPages() {
  // During layout m_pageHeight and m_pageWidth hold 1/600 inch; SetupPage later fills the same
  // members with device units. y begins at 1000 to leave the title and header their room.
  m_x = kLeft;
  m_y = 1000;
  if (m_device->GetOrientation() == platform::kPrintLandscape) {
    m_pageHeight = 4600;
    m_pageWidth = 6400;
  } else {
    m_pageHeight = 6400;
    m_pageWidth = 4500;
  }
}

// Opens a layout in the same state as Paginate but adds no content. EndLayout records the final
// page and uses m_model unchecked, so it may follow only when this returned true.
bool HStatusSummaryPrinter::BeginLayout(platform::PrintDevice* device) {
  m_device = device;
  m_model = device ? dynamic_cast<HStatusSummaryViewModel*>(device->GetPrintModel()) : nullptr;
  if (!m_model) return false;
  m_noteCount = static_cast<int>(m_model->notes.size());
  m_pageFirstNote = m_noteCount + 1;
  StartPages();
  return true;
}

void HStatusSummaryPrinter::EndLayout() { m_model->pages.emplace_back(m_pageFirstNote, m_noteCount); }

void HStatusSummaryPrinter::AddNote(int advance, const std::string& text, int right, int font, int alignment) {
  // The advance is applied before the test, so a note that would start too low goes to the next
  // page. In portrait the limit is 6400 - 250 = 6150: from 6100 an advance of 120 gives 6220, and
  // the note lands at 1000 on a new page. An advance of 0 puts a note on the line of the one
  // before.
  m_y += advance;
  if (m_y >= m_pageHeight - 250) {
    m_model->pages.emplace_back(m_pageFirstNote, m_noteCount);
    m_pageFirstNote = m_noteCount + 1;
    m_y = 1000;
  }
  HStatusSummaryNote note;
  note.x = m_x;
  note.right = right;
  note.y = m_y;
  note.text = text;
  note.alignment = alignment;
  note.font = font;
  // The model's list and m_noteCount must grow together, because page ranges and section anchors
  // name notes by their place in that list.
  m_model->AddNote(std::move(note));
  ++m_noteCount;
}

void HStatusSummaryPrinter::AddNotes(int advance, const std::vector<std::string>& lines, int right, int font,
                                     int alignment) {
  for (const std::string& line : lines) AddNote(advance, line, right, font, alignment);
}

// Reserves the height of a table without storing its lines. An empty note serves as anchor:
// section.first is its number, section.last the zero-based index of the page where the rows begin,
// and marks[i] the rows on the i-th page from there. DrawNotes and DrawSection find the rows again
// through these three.
void HStatusSummaryPrinter::PlaceSection(HStatusSummarySection& section) {
  HStatusSummaryNote anchor;
  anchor.right = kRight;
  anchor.font = 1;
  m_model->AddNote(std::move(anchor));
  section.last = static_cast<int>(m_model->pages.size());
  ++m_noteCount;
  section.first = m_noteCount;
  // Room for the column headings; DrawSectionHeadings moves down by the same 400.
  m_y += 400;

  std::string symbol;
  int pageFirstRow = 0;
  int extra = 0;  // the lines the account of the row before takes beyond its first
  int kind = 0;
  // The kind is found by address, so the section has to be one of the model's own five and not a
  // copy.
  for (int s = 0; s < 5; ++s)
    if (&m_model->sections[s] == &section) kind = kSectionKinds[s];
  const int accountWidth = LaidOutWidths(section, kind)[AccountColumn(kind)];
  const int count = static_cast<int>(section.rows.size());
  for (int row = 0; row < count; ++row) {
    const HRow& cells = section.rows[row];
    const std::string rowSymbol = cells.size() > 3 ? cells[3] : std::string();
    // The extra lines of the row before are added first, since its account name may reach below
    // its own line. Three account lines make extra 2 * 102 = 204.
    m_y += extra;
    extra = (AccountLines(AccountOf(cells, kind), accountWidth) - 1) * 102;
    // A new symbol costs 400, which DrawSection spends as 200 before the symbol's heading and 200
    // from there to the row. A further row of the same symbol costs 102.
    if (rowSymbol != symbol) {
      symbol = rowSymbol;
      m_y += 400;
    } else {
      m_y += 102;
    }
    // The row's extra account lines count too, so a wrapped name is not split between pages.
    if (m_y + extra >= m_pageHeight - 250) {
      m_model->pages.emplace_back(m_pageFirstNote, m_noteCount);
      // Rows already placed on the closing page become its mark. When the first row does not fit,
      // no mark is made and the section's start moves to the new page, so DrawNotes passes over
      // the anchor on the old one.
      if (row > pageFirstRow) {
        section.marks.emplace_back(pageFirstRow, row - 1);
        pageFirstRow = row;
      } else if (row == 0) {
        section.last = static_cast<int>(m_model->pages.size());
      }
      // Not the count plus one: the anchor is repeated as the first note of the new page, which is
      // how DrawNotes comes to continue the table there.
      m_pageFirstNote = m_noteCount;
      // Covers column headings and the repeated symbol heading on the new page: drawing starts
      // from 550, so the headings stand at 950 and the first row at 1350.
      m_y = 1400;
    }
  }
  // What follows the section starts below the last row's account lines.
  m_y += extra;
  section.marks.emplace_back(pageFirstRow, count - 1);
}

// ---------------------------------------------------------------------------
// Content

void HStatusSummaryPrinter::AnswerHeading(const std::string& heading, const std::string& answer) {
  m_x = kLeft;
  AddNote(0, heading + answer, kRight, 0, 0);
}

void HStatusSummaryPrinter::Explanation(const std::vector<std::string>& lines) {
  // The first line ends up 80 + 120 = 200 below the heading. m_x stays at kIndent afterwards,
  // which later lines of a check can rely on.
  m_y += 80;
  m_x = kIndent;
  AddNotes(120, lines, kRight, 1, 0);
}

void HStatusSummaryPrinter::EmptyLine() { AddNote(120, "", kRight, 1, 0); }

void HStatusSummaryPrinter::AmountLine(const std::string& label, double amount, int font) {
  AddNote(120, label, kRight, font, 0);
  // The amount shares the label's y through the advance of 0. If the label opened a new page, the
  // amount follows it there.
  AddNote(0, Amount(amount), kAmountRight, font, 2);
}

void HStatusSummaryPrinter::HistoryBlock(int index, const std::vector<std::string>& title, const std::string& hint) {
  HStatusSummarySection& section = m_model->sections[index];
  // An empty table prints no title and is never given an anchor.
  if (section.rows.empty()) return;
  m_x = kLeft;
  std::vector<std::string> lines;
  // A blank line sets the title off from the text before it, except at the top of a page, where y
  // is still 1000.
  if (m_y > 1000) lines.emplace_back();
  lines.insert(lines.end(), title.begin(), title.end());
  AddNotes(120, lines, kRight, 0, 0);
  AddNotes(120, {hint}, kRight, 1, 0);
  PlaceSection(section);
}

void HStatusSummaryPrinter::AddGeneralInformation() {
  m_x = kLeft;
  AddNote(0, "General Information: ", kRight, 0, 0);
  m_y += 400;
  m_x = kLeft;
  const std::string heading = "Baseline Transactions Valid:     ";
  // One or more ids in section 3 decide the answer; the history below the explanation still
  // depends on that section having rows.
  if (!m_model->sections[3].ids.empty()) {
    AnswerHeading(heading, "No");
    Explanation({"Either Baseline Reconciliation has not finished with success and the errors are not determined or some",
                 "Baseline Transactions are not valid and require attention (such transactions are marked with bold "
                 "enhancement).",
                 "Try running the Tools/Reconcile Baseline wizard.", "",
                 "There are missing Opening Positions.  A Sale or a Buy to Cover is not valid as the first transactions "
                 "for a",
                 "symbol. Please review the transaction history below and determine the correct initial position for "
                 "each symbol.",
                 "Provide the missing transactions."});
    HistoryBlock(3, {"Invalid Transactions - Position History:"},
                 "(Screen = Transactions, View = Positions & Corp. Events (by date))");
  } else {
    AnswerHeading(heading, "Yes");
    Explanation({"The Baseline Transactions are valid.", "",
                 "Initial Sale and Buy to Cover transactions have prior Buy or Short Sale to Open transactions."});
  }
}

void HStatusSummaryPrinter::GetUser1099Sales(double sales[8]) {
  // Shares its index with kLabels in AddSummaryOf1099Sales, so the two lists must keep the same
  // order.
  static const int kGroups[8] = {SecurityTypeGroupStock,      SecurityTypeGroupOptions, SecurityTypeGroupMutualFund,
                                 SecurityTypeGroupETF,        SecurityTypeGroupBond,    SecurityTypeGroupFutures,
                                 SecurityTypeGroupFOREX,      10};
  for (int i = 0; i < 8; ++i) sales[i] = 0.0;
  if (IsSelectorId(m_selection.m_AcctId)) return;
  Acct1099Table table;
  const std::string acctId = IntToStr(m_selection.m_AcctId, false);
  for (int i = 0; i < 8; ++i) {
    double value = 0.0, buys = 0.0;
    bool gross = false, purchases = false;
    // Only the sales figure is used; buys and the two flags are there to satisfy the call. A group
    // without totals stays at 0.
    if (table.GetTotals(acctId, kGroups[i], value, buys, gross, purchases)) sales[i] = value;
  }
}

void HStatusSummaryPrinter::AddSalesTotalCheck() {
  const std::string heading = "1. 1099 Sales Total Matches :     ";
  double user[8];
  GetUser1099Sales(user);
  double u = 0.0;
  for (double v : user) u += v;
  // Rounding to cents before the comparison with zero keeps floating-point residue from turning a
  // match into a "No". Sales of 10,000.00 with adjustments of 250.00 match a user total of
  // 9,750.00.
  const double d1 = RoundTo((m_summary.salesTotal - m_summary.salesAdjustments) - u, 2);
  if (d1 == 0.0) {
    AnswerHeading(heading, "Yes");
    Explanation({"The amount entered for Brokerage reported Sales matches QM's Sales total."});
  } else {
    AnswerHeading(heading, "No");
    // A user total of zero is taken as not yet entered and asks for it, instead of calling it
    // incorrect.
    if (RoundTo(u, 2) == 0.0)
      Explanation({"Please provide the 1099 Sales Total for this account."});
    else
      Explanation({"The \"User Provided\" Brokerage 1099 Sales Total is incorrect or transactions are missing. Please",
                   "correct this. Contact us if you need assistance importing data from your paper 1099 or brokerage "
                   "statements."});
  }
  AddSummaryOf1099Sales();
  AddSummaryOfTransactions();
}

void HStatusSummaryPrinter::AddSummaryOf1099Sales() {
  static const char* const kLabels[8] = {"User Provided 1099 Stock Sales:   ",
                                         "User Provided 1099 Option Sales:   ",
                                         "User Provided 1099 Mutual Fund Sales:   ",
                                         "User Provided 1099 Exchange Traded Fund Sales:   ",
                                         "User Provided 1099 Bond Sales:   ",
                                         "User Provided 1099 Futures Sales:   ",
                                         "User Provided 1099 FOREX Sales:   ",
                                         "User Provided \"Gross Proceeds\":"};
  double user[8];
  GetUser1099Sales(user);
  double u = 0.0;
  for (double v : user) u += v;
  m_x = kIndent;
  m_y += 120;
  AddNote(120, "Summary of 1099 Sales: ", kRight, 0, 0);
  m_y += 120;
  for (int i = 0; i < 8; ++i) AmountLine(kLabels[i], user[i]);
  EmptyLine();
  AmountLine("a) User Provided 1099 Sales Total:", u);
  EmptyLine();
  AmountLine("b) Sales - All:", m_summary.salesTotal);
  AmountLine("c) Adjustments:", m_summary.salesAdjustments);
  // Set on the line of the adjustments, right of the amount that ends at 4400. m_x has to go back
  // to kIndent for the labels that follow.
  m_x = 4500;
  AddNote(0, "(not in 1099)", kRight, 1, 0);
  m_x = kIndent;
  const double d = m_summary.salesTotal - m_summary.salesAdjustments;
  AmountLine("d) QM Calculated 1099 Sales Total ( b - c ):", d);
  EmptyLine();
  // Positive when the calculated sales exceed those the user provided. The value is not rounded
  // first, but Amount prints two decimals.
  AmountLine("e) Difference ( d \xE2\x80\x93 a ): ", d - u);
}

void HStatusSummaryPrinter::AddSummaryOfTransactions() {
  struct Line {
    const char* letter;
    std::int32_t count;
    const char* label;
    bool hasAmount;
    double amount;
  };
  const HStatusSummary& s = m_summary;
  const Line groups[3][3] = {
      {{"a)   ", s.buyCount, " Buys, ", true, s.buyTotal},
       {"b)   ", s.sellCount, " Sells, ", true, s.sellTotal},
       {"c)   ", s.ungroupedSellCount, " Ungrouped Sells, ", true, s.ungroupedSellAmount}},
      {{"d)   ", s.shortSellCount, " Short Sells to Open, ", true, s.shortSellTotal},
       {"e)   ", s.buyToCoverCount, " Buys To Cover, ", true, s.buyToCoverTotal},
       {"f)   ", s.ungroupedShortSellCount, " Ungrouped Short Sells to Open, ", true, s.ungroupedShortSellAmount}},
      {{"g)   ", s.oldOptionCount, " Unexpired Old Options Contracts", false, 0.0},
       {"h)   ", s.reminderCount, " Unresolved Reminder Transactions", false, 0.0},
       {"i)   ", s.unconfirmedCount, " Unconfirmed Transactions", false, 0.0}}};
  m_x = kIndent;
  m_y += 120;
  AddNote(120, "Summary of Transactions:", kRight, 0, 0);
  m_y += 120;
  // Up to four notes make one printed line: letter at 850, count in the box 1150 to 1450, label
  // from 1450, and the amount in the box 2750 to 4400. Only the letter advances y, so a page break
  // can fall between lines but not within one.
  for (int g = 0; g < 3; ++g) {
    if (g > 0) EmptyLine();
    for (const Line& line : groups[g]) {
      m_x = kIndent;
      AddNote(120, line.letter, kRight, 1, 0);
      m_x = 1150;
      AddNote(0, IntToStr(line.count, true), 1450, 1, 2);
      m_x = 1450;
      AddNote(0, line.label, kRight, 1, 0);
      if (line.hasAmount) {
        m_x = 2750;
        AddNote(0, Amount(line.amount), kAmountRight, 1, 2);
      }
      m_x = kIndent;
    }
  }
}

void HStatusSummaryPrinter::GetNotReconciledLines(std::vector<std::string>& lines) {
  BaselineModel* model = BaselineModel::Instance(false);
  if (!model) return;
  HTable rows;
  model->FillPositionList(rows, m_selection.m_AcctId);
  for (const HRow& row : rows) {
    // Empty rows and rows whose first cell is "None" are left out. The rest are joined with commas
    // in cell order, to be read against the heading line that AddReconciledCheck prints above
    // them.
    if (row.empty() || row[0] == "None") continue;
    std::string line;
    for (size_t i = 0; i < row.size(); ++i) line += (i ? ", " : "") + row[i];
    lines.push_back(line);
  }
}

void HStatusSummaryPrinter::AddReconciledCheck() {
  const std::string heading = "2. Account Reconciled:     ";
  // Remaining baseline entries for the account mean "No". The symbol count falls back to 0 when
  // there is no baseline model, and the list below is then empty as well.
  if (HasBaselineEntries(m_selection.m_AcctId)) {
    AnswerHeading(heading, "No");
    BaselineModel* model = BaselineModel::Instance(false);
    const int count = model ? model->CountUnreconciledSymbols(m_selection.m_AcctId) : 0;
    Explanation({"Account Reconciliation has not finished with success.", "",
                 "The QM Calculated Position for each symbol must match the value that you enter for each \"Current\" "
                 "position.",
                 "Either you have not entered accurate \"Current\" positions or transactions are missing. Review the QM "
                 "suggested",
                 "actions listed below and review your brokerage documents. Then confirm the correct \"Current\" "
                 "positions",
                 "", "Total Symbols Not Reconciled: " + IntToStr(count, false)});
    AddNotes(120,
             {"", "Not Reconciled \xE2\x80\x93 Summary:", "",
              "Action Required, Symbol, QM Calculated, Long/Short, Current, Long/Short", ""},
             kRight, 0, 0);
    std::vector<std::string> lines;
    GetNotReconciledLines(lines);
    AddNotes(120, lines, kRight, 1, 0);
    HistoryBlock(4, {"Not Reconciled - Position History: "},
                 "(Screen = Transactions, View = Positions & Corp. Events (by date))");
  } else {
    AnswerHeading(heading, "Yes");
    m_y += 80;
    m_x = kIndent;
    AddNote(120, "Account Reconciliation has finished with success.", kRight, 1, 0);
  }
}

void HStatusSummaryPrinter::AddShortSalesCheck() {
  const std::string heading = "3. Short Sales Corrected:     ";
  HSelectionManager* selection = HSelectionManager::Instance();
  // Without a selection manager nothing can be pending, and the answer is "Yes".
  if (selection && selection->IsShortSaleCheckPending(m_selection.m_AcctId)) {
    AnswerHeading(heading, "No");
    Explanation({"There may be Short Sales errors or Sequence errors.  After the 1099 is correct and after the account "
                 "is reconciled,",
                 "then run Short Sale Discovery."});
  } else {
    AnswerHeading(heading, "Yes");
    Explanation({"There are no Short Sales errors or Sequence errors."});
  }
}

void HStatusSummaryPrinter::AddUnconfirmedCheck() {
  const std::string heading = "4. Unconfirmed Transactions Resolved:     ";
  // The answer follows the summary's count, while the history follows the rows of section 0, so a
  // "No" may stand without a table.
  if (m_summary.unconfirmedCount != 0) {
    AnswerHeading(heading, "No");
    Explanation({"There are Unconfirmed Transactions (marked with bold enhancement).", "",
                 "Based on user guidance or business logic, transactions have been added to assist the reconciliation "
                 "process.",
                 "Please review these and determine if they are need. If needed correct the date/time, price, quantity "
                 "etc. If they",
                 "are unnecessary then delete them from QM.", "",
                 "Total Unconfirmed Transaction: " + IntToStr(m_summary.unconfirmedCount, false)});
    HistoryBlock(0, {"Unconfirmed Transactions - Position History: "},
                 "(Screen = Transaction, view = Positions & Corp. Events (for Unconfirmed))");
  } else {
    AnswerHeading(heading, "Yes");
    m_y += 80;
    m_x = kIndent;
    AddNote(120, "There are no Unconfirmed Transactions.", kRight, 1, 0);
  }
}

std::string CorporateActionsText(int n) {  // NOLINT: declared in the header
  // 0 gives "There are no Corporate Actions.", 1 gives "There is 1 Corporate Action.", and 3 gives
  // "There are 3 Corporate Actions."
  std::string text = "There ";
  text += n == 1 ? "is " : "are ";
  text += n == 0 ? std::string("no") : IntToStr(n, true);
  text += " Corporate Action";
  text += n == 1 ? "." : "s.";
  return text;
}

void HStatusSummaryPrinter::AddCorporateActionsCheck() {
  m_x = kLeft;
  AddNote(0, "5. Corporate Actions:", kRight, 0, 0);
  // Stays 0 without an event table. This check states a count for the selected dates and gives no
  // yes or no.
  int n = 0;
  if (CorpEventTable* events = CorpEventTable::Instance())
    n = events->CountInRange(HDateTime(OleDateToHDateTime(m_selection.m_From)),
                             HDateTime(OleDateToHDateTime(m_selection.m_To)));
  m_x = kIndent;
  AddNote(200, CorporateActionsText(n), kRight, 1, 0);
}

void HStatusSummaryPrinter::AddUngroupedSalesCheck() {
  const std::string heading = "6. Ungrouped Sales Resolved:     ";
  // Long and short sales both have to be grouped for a "Yes"; the total in the explanation adds
  // the two counts.
  if (m_summary.ungroupedSellCount == 0 && m_summary.ungroupedShortSellCount == 0) {
    AnswerHeading(heading, "Yes");
    m_y += 80;
    m_x = kIndent;
    AddNote(120, "There are no Ungrouped Sales.", kRight, 1, 0);
    return;
  }
  AnswerHeading(heading, "No");
  Explanation({"QM could not group some Sales transactions (marked with bold enhancement).", "",
               "This is typically caused by missing Buy transactions, a date/time error (sale before buy), incomplete "
               "transaction",
               "history or missing Corporate Actions. For each symbol, review the sequence of actions and positions.  "
               "Confirm the ",
               "resulting positions are correct or provide the information that QM is missing.  For example there "
               "could be an",
               "inconsistent symbol name or a missing Expire event causing the circumstance.", "",
               "Total Ungrouped Sales: " +
                   IntToStr(m_summary.ungroupedSellCount + m_summary.ungroupedShortSellCount, false)});
  // The summary comes before the history, so section 2 is placed ahead of section 1.
  HistoryBlock(2, {"Ungrouped Sales - Summary: "}, "(Screen = Groups, View = Not Grouped - Sells & Short Sells)");
  HistoryBlock(1, {"Ungrouped Sales - Position History: "},
               "(Screen = Transaction, view = Positions & Corp. Events (for Not Grouped))");
}

void HStatusSummaryPrinter::AddGainLossCheck() {
  const std::string heading = "7. Gain/Loss Report Sales matches 1099:     ";
  const HStatusSummary& s = m_summary;
  const double a = RoundTo(s.salesTotal, 2);
  const double b = RoundTo(s.taxReportSales, 2);
  const double d = RoundTo(s.closedPriorShortSales, 2);
  const double f = RoundTo(s.openCurrentShortSales, 2);
  // The same as a - (b - d + f), the formula printed beside the result. With a = 50,000, b =
  // 48,000, d = 500 and f = 2,500 it is 0, a "Yes".
  const double d7 = a + d - b - f;
  // Rounded once more because adding rounded doubles can leave a tiny remainder. A result of
  // exactly 1.00 or -1.00 still counts as within a dollar; 1.01 is a "No".
  const double r = RoundTo(d7, 2);
  if (r == 0.0) {
    AnswerHeading(heading, "Yes");
    Explanation({"The Gain/Loss report is ready for review."});
  } else if (r < -1.0 || r > 1.0) {
    AnswerHeading(heading, "No");
    Explanation({"The Gain/Loss report is not ready, please review."});
  } else {
    AnswerHeading(heading, "Within +/- $1.00");
    Explanation({"The Gain/Loss report is ready for review but there is a small difference (less than $1.00) that can "
                 "be attributed to an",
                 "accumulation of division and rounding math errors.  The difference can be reduced by increasing the "
                 "decimal precision ",
                 "setting (see View/Properties/Decimal Precision)."});
  }

  m_y += 200;
  m_x = kIndent;
  AddNote(0, "Tax Report Summary:", kRight, 0, 0);
  EmptyLine();
  HSession* session = HSession::Instance();
  CClientPreferences* prefs = session ? session->GetPreferences() : nullptr;
  // Without a session or its preferences the line reads "Off".
  const bool wash = prefs && prefs->GetBool(3);
  AddNote(120, std::string("Wash Sale Adjustment is ") + (wash ? "On" : "Off"), kRight, 1, 0);
  AmountLine("Tax Report Sales:", s.taxReportSales);
  AmountLine("Tax Report Cost:", s.taxReportCost);
  EmptyLine();
  // The gain is taken from the three kinds of closed sales, not from the tax report sales printed
  // above it.
  AmountLine("Gain/ Loss (Sale - Cost): ",
             (s.closedLongSales + s.closedPriorShortSales + s.closedCurrentShortSales) - s.taxReportCost, 0);

  m_y += 200;
  m_x = kIndent;
  AddNote(0, "1099 vs. Sales Details:", kRight, 0, 0);
  EmptyLine();
  AmountLine("a) Transaction Screen 1099 Sales: ", s.salesTotal);
  EmptyLine();
  AmountLine("b) Tax Report Screen Sells: ", s.taxReportSales);
  AmountLine("c) This Year\xE2\x80\x99s Sells, for any Buy: ", s.closedLongSales);
  AmountLine("d) Prior Year Short Sells, Closed this year: ", s.closedPriorShortSales);
  AmountLine("e) This Year\xE2\x80\x99s Short Sells, Closed this year: ", s.closedCurrentShortSales);
  AmountLine("f) This Year\xE2\x80\x99s Short Sells, Not Closed: ", s.openCurrentShortSales);
  EmptyLine();
  AmountLine("Difference in Sells (a vs. b): ", d7);
  m_x = 4500;
  AddNote(0, "[ a - ( b - d + f ) ]", kRight, 1, 0);
  m_x = kIndent;
}

// ---------------------------------------------------------------------------
// Drawing

void HStatusSummaryPrinter::SetupPage() {
  m_x = 0;
  // Runs for each page, so nothing of the position reached on another page carries over. y is
  // still in 1/600 inch here.
  m_y = 200;
  // Device units per 1/600 inch: 0.5 on a device of 300 pixels per inch. The floating divisor
  // keeps the fraction.
  m_xScale = m_device->GetLogPixelsX() / 600.0;
  m_yScale = m_device->GetLogPixelsY() / 600.0;
  // From here on the page size is in device units, unlike the layout's values in the same members.
  m_pageWidth = m_device->GetPhysicalWidth();
  m_pageHeight = m_device->GetPhysicalHeight();
  m_page = m_device->GetCurrentPage();
}

void HStatusSummaryPrinter::DrawTitle() {
  m_device->SelectFont(platform::kPrintFont18Bold);
  // The text starts at the given point, so it is centred by a fixed shift left of the middle; the
  // longer title needs 225 more.
  if (m_page == 1)
    m_device->TextOut(m_pageWidth / 2 - X(1350), Y(m_y), "Gain/Loss Status Summary Report");
  else
    m_device->TextOut(m_pageWidth / 2 - X(1575), Y(m_y), "Gain/Loss Status Summary Report (cont.)");
  m_y += 200;
}

void HStatusSummaryPrinter::DrawHeader() {
  HReportHeader& header = m_model->header;
  // The shortened values are written back into the model. A cut one is 20 long and no longer
  // exceeds the limit, so printing further pages leaves it unchanged.
  if (header.name.size() > 20) header.name = header.name.substr(0, 17) + "...";
  if (header.taxId.size() > 20) header.taxId = header.taxId.substr(0, 17) + "...";
  const int w = m_pageWidth;
  m_device->SelectFont(platform::kPrintFont12);
  m_device->TextOut(X(kLeft), Y(m_y), "Broker:");
  m_device->TextOut(w / 2 - X(900), Y(m_y), header.period);
  m_device->TextOut(w - X(1650), Y(m_y), "Name:");
  m_device->SelectFont(platform::kPrintFont14Bold);
  m_device->TextOut(X(565), Y(m_y), header.broker);
  m_device->TextOut(w - X(1325), Y(m_y), header.name);
  m_y += 150;
  // The printed date stands right of a long account, as far as "ID:"
  // leaves it room; only an account longer than that is cut.
  const std::string date = DateToText(header.datePrinted);
  std::string account = header.account;
  int dateX = w / 2 - X(450);
  // A negative width means the device cannot measure; date and account then keep their fixed
  // places and the account stays whole.
  if (m_device->GetTextWidth("0") >= 0) {
    // Each width is taken in the font its text is drawn with, which is why the fonts alternate.
    // The 14-point bold selected last is also the one FitAccount measures in.
    m_device->SelectFont(platform::kPrintFont12);
    const int dateWidth = m_device->GetTextWidth(date);
    m_device->SelectFont(platform::kPrintFont14Bold);
    const int accountWidth = m_device->GetTextWidth(account);
    const int gap = X(120);
    const int lastDateX = w - X(1650) - gap - dateWidth;
    // At 600 pixels per inch and a width of 5100 the date's own place is 2100. An account 1800
    // wide moves it to 625 + 1800 + 120 = 2545. With a date 600 wide the last place is 2730, so an
    // account 2300 wide gets 2730 - 120 - 625 = 1985 and is cut.
    dateX = std::max(dateX, std::min(X(625) + accountWidth + gap, lastDateX));
    account = FitAccount(account, dateX - gap - X(625));
  }
  m_device->SelectFont(platform::kPrintFont12);
  m_device->TextOut(X(kLeft), Y(m_y), "Account: ");
  m_device->TextOut(dateX, Y(m_y), date);
  m_device->TextOut(w - X(1650), Y(m_y), "ID:   ");
  m_device->SelectFont(platform::kPrintFont14Bold);
  m_device->TextOut(X(625), Y(m_y), account);
  m_device->TextOut(w - X(1460), Y(m_y), header.taxId);
}

std::string HStatusSummaryPrinter::FitAccount(const std::string& text, int width) const {
  // Characters are dropped from the end until the text fits together with its dots. Utf8Left cuts
  // between characters, and when nothing fits "..." alone remains.
  if (m_device->GetTextWidth(text) <= width) return text;
  std::string cut = text;
  while (!cut.empty() && m_device->GetTextWidth(cut + "...") > width) cut = Utf8Left(cut, Utf8Length(cut) - 1);
  return cut + "...";
}

void HStatusSummaryPrinter::DrawFooter() {
  m_device->SelectFont(platform::kPrintFont10Bold);
  // The total is the number of recorded pages, so the whole layout has to be finished before the
  // first page is drawn.
  const std::string text =
      "Page " + IntToStr(m_page, false) + " of " + IntToStr(static_cast<int>(m_model->pages.size()), false);
  m_device->TextOut(m_pageWidth - X(1000), m_pageHeight - Y(350), text);
  m_device->TextOut(X(kLeft), m_pageHeight - Y(350), m_model->header.footNote);
}

void HStatusSummaryPrinter::DrawNotes() {
  const int index = m_page - 1;
  if (index < 0 || index >= static_cast<int>(m_model->pages.size())) return;
  const auto [firstNote, lastNote] = m_model->pages[index];
  // y changes from 1/600 inch to device units here and stays so for the rest of the page;
  // DrawSection and its headings add scaled steps to it.
  m_y = Y(m_y);
  // Keeps a section from being drawn twice on a page.
  bool drawn[5] = {false, false, false, false, false};
  static const int kOrder[5] = {3, 4, 2, 1, 0};
  for (int i = firstNote; i <= lastNote; ++i) {
    if (i < 1 || i > static_cast<int>(m_model->notes.size())) continue;
    bool anchor = false;
    for (int s : kOrder) {
      HStatusSummarySection& section = m_model->sections[s];
      if (section.first != i) continue;
      anchor = true;
      // The anchor can also stand on the page before the rows begin, when the first row did not
      // fit there; section.last then lies beyond this page and nothing is drawn.
      if (!drawn[s] && section.last >= 0 && section.last <= m_page - 1) {
        drawn[s] = true;
        DrawSection(section, kSectionKinds[s]);
      }
      break;
    }
    // The anchor has no text of its own and must not reset y, which the section has moved.
    if (anchor) continue;
    const HStatusSummaryNote& note = *m_model->notes[i - 1];
    m_device->SelectFont(note.font);
    m_device->SetAlignment(note.alignment);
    // Clipped at the page's own foot, whatever its orientation.
    m_device->DrawText(X(note.x), Y(note.y), X(note.right), m_pageHeight, note.text);
    // A section that follows hangs below the last note. Notes after a section return to their
    // laid-out y, whatever height the rows really took.
    m_y = Y(note.y);
  }
}

void HStatusSummaryPrinter::GetSectionColumns(std::vector<std::string>& upper, std::vector<std::string>& lower,
                                              std::vector<int>& alignments, std::vector<int>& widths, int kind) {
  struct Column {
    const char* upper;
    const char* lower;
    int width;
    int narrowWidth;  // -1: not in the kind-3 set
    int alignment;
  };
  // The places in this table are relied on elsewhere: 2 is the symbol, 3 the action, and the
  // account is at 11, or at 10 without Position. The kind-3 set gives Quantity 200 of the room
  // Position leaves.
  static const Column kColumns[13] = {
      {"", "No", 180, 180, 0},         {"", "Date", 421, 421, 0},     {"", "Symbol", 420, 420, 0},
      {"", "Action", 960, 960, 0},     {"Open/", "Close", 240, 240, 0}, {"", "Quantity", 420, 620, 2},
      {"", "Position", 420, -1, 2},    {"", "Price", 420, 420, 2},    {"", "Comm.", 420, 420, 2},
      {"", "Fees", 420, 420, 2},       {"", "Amount", 660, 660, 2},   {"", "Account", 510, 510, 0},
      {"", "ID", 240, 240, 2}};
  for (const Column& column : kColumns) {
    const int width = kind == 3 ? column.narrowWidth : column.width;
    if (width < 0) continue;
    // The lists are appended to, so callers pass them in empty.
    upper.push_back(column.upper);
    lower.push_back(column.lower);
    alignments.push_back(column.alignment);
    widths.push_back(width);
  }
}

void HStatusSummaryPrinter::DrawSectionHeadings(const std::vector<int>& fitted, int kind) {
  std::vector<std::string> upper, lower;
  std::vector<int> alignments, widths;
  GetSectionColumns(upper, lower, alignments, widths, kind);
  // Widths of another count cannot belong to this kind's columns and are ignored in favour of the
  // standard ones.
  if (fitted.size() == widths.size()) widths = fitted;
  m_device->SelectFont(platform::kPrintFont10Bold);
  int x = kLeft;
  // The upper headings stand above this y, the lower ones and the underline below it. The 400
  // matches what PlaceSection counted.
  m_y += Y(400);
  for (size_t k = 0; k < widths.size(); ++k) {
    if (k == 2) continue;
    m_device->SetAlignment(alignments[k]);
    m_device->DrawText(X(x), m_y - Y(120), X(x + widths[k]), m_y, upper[k]);
    m_device->DrawText(X(x), m_y, X(x + widths[k]), m_y + Y(120) - 17, lower[k]);
    m_device->DrawLine(X(x), m_y + Y(120), X(x + widths[k]), m_y + Y(120));
    x += widths[k] + 60;
  }
}

// Works from estimates, the section and the orientation, never from measured text, so the layout
// and drawing passes get the same widths and therefore the same account line counts.
std::vector<int> HStatusSummaryPrinter::LaidOutWidths(const HStatusSummarySection& section, int kind) const {
  std::vector<std::string> upper, lower;
  std::vector<int> alignments, widths;
  GetSectionColumns(upper, lower, alignments, widths, kind);
  const size_t account = AccountColumn(kind);
  // The widest name on one line and the widest action, as estimated.
  int wanted = 0;
  // Starts from the heading, so the Action column cannot be narrowed below its own title.
  int action = EstimatedWidth(lower[kActionColumn]);
  for (const HRow& row : section.rows) {
    wanted = std::max(wanted, EstimatedWidth(AccountOf(row, kind)));
    if (row.size() > kActionColumn + 1) action = std::max(action, EstimatedWidth(row[kActionColumn + 1]));
  }
  // What the widest name lacks in the standard column. At 32 a character plus 8, 15 characters
  // need 488 and fit in 510; 30 need 968 and lack 458.
  wanted -= widths[account];
  if (wanted <= 0) return widths;
  // The account takes the room the page leaves right of the columns (the
  // layout's page, whatever the device's), then what the Action column does
  // not need.
  const int pageWidth = m_device && m_device->GetOrientation() != platform::kPrintLandscape ? 4500 : 6400;
  // An action text wider than its column has first claim on the page's spare room, so that much is
  // held back from the account.
  const int actionOver = std::max(0, action - widths[kActionColumn]);
  const int fromPage = std::min(wanted, std::max(0, pageWidth - ColumnsRight(widths) - actionOver));
  // A landscape page leaves the standard set 6400 - 6146 = 254. Of 458 wanted, the other 204 come
  // from the Action column if its widest text, say 20 characters or 648, spares 960 - 648 = 312.
  // In portrait the columns already exceed 4500, so the Action column alone gives.
  const int fromAction = std::min(wanted - fromPage, std::max(0, widths[kActionColumn] - action));
  widths[kActionColumn] -= fromAction;
  widths[account] += fromPage + fromAction;
  return widths;
}

std::vector<int> HStatusSummaryPrinter::MeasuredNeeds(const HStatusSummarySection& section, int firstRow, int lastRow,
                                                      const std::vector<std::string>& upper,
                                                      const std::vector<std::string>& lower) const {
  // What each column needs for its headings and its widest cell on the page,
  // each measured in the font it is drawn with (bold for the marked rows:
  // bold figures are wider), in 1/600 inch; the account is left at 0.
  std::vector<int> needed(lower.size(), 0);
  // Rounded up to whole 1/600 inch with 8 to spare. It divides by m_xScale, which FitSectionWidths
  // has checked to be above zero.
  const auto need = [this](const std::string& text) {
    return static_cast<int>(std::ceil(std::max(0, m_device->GetTextWidth(text)) / m_xScale)) + 8;
  };
  m_device->SelectFont(platform::kPrintFont10Bold);
  for (size_t k = 0; k < lower.size(); ++k)
    if (k != 2 && lower[k] != "Account") needed[k] = std::max(need(upper[k]), need(lower[k]));
  for (int r = firstRow; r <= lastRow && r < static_cast<int>(section.rows.size()); ++r) {
    const HRow& row = section.rows[r];
    const bool marked = !row.empty() && IsMarked(section, row[0]);
    m_device->SelectFont(marked ? platform::kPrintFont10Bold : platform::kPrintFont10);
    for (size_t k = 0; k < lower.size() && k + 1 < row.size(); ++k) {
      if (k == 2 || lower[k] == "Account") continue;  // the account wraps onto its own lines
      // The cell is measured as SectionCell will print it, since grouping and decimals change its
      // width.
      needed[k] = std::max(needed[k], need(SectionCell(lower[k], row[k + 1])));
    }
  }
  return needed;
}

void HStatusSummaryPrinter::FitSectionWidths(const HStatusSummarySection& section, int firstRow, int lastRow,
                                             const std::vector<std::string>& upper,
                                             const std::vector<std::string>& lower, int laidOutAccount,
                                             std::vector<int>& widths) {
  // A device that cannot measure keeps the layout.
  if (m_xScale <= 0.0 || m_device->GetTextWidth("0") < 0) return;
  const std::vector<int> needed = MeasuredNeeds(section, firstRow, lastRow, upper, lower);
  // The columns grow into the room the page has right of the last one.
  const int pageRight = static_cast<int>(m_pageWidth / m_xScale) - kLeft;
  // Taken from the device's real page with the left margin repeated on the right. It may be
  // negative, and then no column grows.
  int room = pageRight - ColumnsRight(widths) - 60;
  for (size_t k = 0; k < widths.size() && room > 0; ++k) {
    // Columns are served from left to right, so when room runs short the later ones keep their
    // width; DrawSectionCell then lets an oversized figure spill over.
    const int grow = std::min(needed[k] - widths[k], room);
    if (grow <= 0) continue;
    widths[k] += grow;
    room -= grow;
  }
  // Each account name keeps to the lines the layout gave it: its column
  // takes what it still needs from the room left, then from what the other
  // columns (the Action column first) do not need.
  const size_t account = std::find(lower.begin(), lower.end(), "Account") - lower.begin();
  if (account >= widths.size()) return;
  int wanted = 0;
  for (int r = firstRow; r <= lastRow && r < static_cast<int>(section.rows.size()); ++r) {
    const HRow& row = section.rows[r];
    if (row.size() <= account + 1) continue;
    const bool marked = !row.empty() && IsMarked(section, row[0]);
    m_device->SelectFont(marked ? platform::kPrintFont10Bold : platform::kPrintFont10);
    // The line count comes from the laid-out width, while the width needed to keep to it is
    // measured in the row's own font. The most demanding row on the page decides.
    wanted = std::max(wanted, WidthForLines(row[account + 1], AccountLines(row[account + 1], laidOutAccount)));
  }
  wanted -= widths[account];
  // The Action column gives first, then the others from left to right. The symbol column is left
  // out because it takes no room on the page.
  std::vector<size_t> givers{kActionColumn};
  for (size_t k = 0; k < widths.size(); ++k)
    if (k != 2 && k != kActionColumn && k != account) givers.push_back(k);
  int fromRoom = std::min(std::max(wanted, 0), std::max(0, room));
  widths[account] += fromRoom;
  wanted -= fromRoom;
  for (size_t k : givers) {
    if (wanted <= 0) break;
    // A column gives only what exceeds its measured need. What it loses the account gains, so the
    // right edge of the table stays where it was.
    const int give = std::min(wanted, std::max(0, widths[k] - needed[k]));
    widths[k] -= give;
    widths[account] += give;
    wanted -= give;
  }
}

int HStatusSummaryPrinter::WidthForLines(const std::string& text, int lines) const {
  // The least width (1/600 inch) at which the selected font breaks the text
  // onto no more than the lines.
  const int whole = static_cast<int>(std::ceil(std::max(0, m_device->GetTextWidth(text)) / m_xScale)) + 8;
  if (lines <= 1 || text.empty()) return whole;
  const auto fits = [&](int width) {
    // The limit of 1000 lines keeps WrapText from cutting the text short, so the count shows what
    // the width really takes.
    return static_cast<int>(WrapText(*m_device, text, static_cast<int>(width * m_xScale), 1000).size()) <= lines;
  };
  // A bisection in which high is a width known to fit: it starts at the whole text on one line.
  // For a width of 900 and two lines it searches from 450 to 900, trying 675 first.
  int low = whole / lines, high = whole;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (fits(middle))
      high = middle;
    else
      low = middle + 1;
  }
  return high;
}

void HStatusSummaryPrinter::DrawSectionCell(int left, int top, int right, int bottom, const std::string& text,
                                            int alignment) {
  // A figure wider than its box even so takes the room it needs (into the
  // gap before it when right aligned) and never loses a digit.
  const int width = text.empty() ? -1 : m_device->GetTextWidth(text);
  // An empty text has width -1, and one the device cannot measure is negative too, so both are
  // drawn in the box as given.
  if (width > right - left) {
    if (alignment == platform::kPrintAlignRight)
      left = right - width;
    else
      right = left + width;
  }
  m_device->DrawText(left, top, right, bottom, text);
}

void HStatusSummaryPrinter::DrawSection(HStatusSummarySection& section, int kind) {
  // m_page counts from 1 and section.last from 0. A section with last = 2 begins on page 3, where
  // the index is 3 - 2 - 1 = 0; page 4 takes marks[1].
  const int index = m_page - section.last - 1;
  if (index < 0 || index >= static_cast<int>(section.marks.size())) return;
  const auto [firstRow, lastRow] = section.marks[index];
  // A section laid out without rows has the mark (0, -1) and ends here, before any headings are
  // drawn.
  if (firstRow > lastRow) return;
  std::vector<std::string> upper, lower;
  std::vector<int> alignments, widths;
  GetSectionColumns(upper, lower, alignments, widths, kind);
  // The names keep to the lines the layout gave them; the columns are
  // measured afresh.
  const int laidOutAccount = LaidOutWidths(section, kind)[AccountColumn(kind)];
  FitSectionWidths(section, firstRow, lastRow, upper, lower, laidOutAccount, widths);
  DrawSectionHeadings(widths, kind);
  // Begins empty on each page, so a symbol continued from the page before gets its heading again.
  std::string symbol;
  int extra = 0;
  for (int r = firstRow; r <= lastRow && r < static_cast<int>(section.rows.size()); ++r) {
    const HRow& row = section.rows[r];
    const std::string rowSymbol = row.size() > 3 ? row[3] : std::string();
    // Mirrors PlaceSection step by step: the row before's extra lines, then 200 + 200 for a new
    // symbol or 102 within one. A change to either has to be made in both, or later notes overlap
    // the rows.
    m_y += Y(extra);
    const int accountLines = AccountLines(AccountOf(row, kind), laidOutAccount);
    extra = (accountLines - 1) * 102;
    if (rowSymbol != symbol) {
      symbol = rowSymbol;
      m_y += Y(200);
      m_device->SelectFont(platform::kPrintFont10Bold);
      m_device->SetAlignment(platform::kPrintAlignLeft);
      m_device->DrawText(X(kLeft), m_y, X(675), m_y + Y(200), rowSymbol);
      m_y += Y(200);
    } else {
      m_y += Y(102);
    }
    const bool marked = !row.empty() && IsMarked(section, row[0]);
    m_device->SelectFont(marked ? platform::kPrintFont10Bold : platform::kPrintFont10);
    int x = kLeft;
    for (size_t k = 0; k < widths.size() && k + 1 < row.size(); ++k) {
      if (k == 2) continue;
      m_device->SetAlignment(alignments[k]);
      if (lower[k] == "Account") {
        // The whole name, on as many lines as the layout left it.
        const std::vector<std::string> lines = WrapText(*m_device, row[k + 1], X(x + widths[k]) - X(x), accountLines);
        for (size_t i = 0; i < lines.size(); ++i)
          m_device->DrawText(X(x), m_y + Y(102) * static_cast<int>(i), X(x + widths[k]),
                             m_y + Y(102) * static_cast<int>(i + 1), lines[i]);
      } else {
        // The neighbouring cells stay on the row's single line of 102; only the account may go
        // lower, and that height is added before the next row.
        DrawSectionCell(X(x), m_y, X(x + widths[k]), m_y + Y(102), SectionCell(lower[k], row[k + 1]), alignments[k]);
      }
      x += widths[k] + 60;
    }
  }
}
