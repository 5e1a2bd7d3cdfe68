#include "screens/printouts/HTransListPrinter.h"

#include "core/EnumTypes.h"
#include "core/Enumerations.h"
#include "core/TextConv.h"
#include "screens/HViewDataModel.h"

namespace {

constexpr int kLeft = 22;
constexpr int kSpace = 7;  // each box is the width less this; x advances by the width plus this

enum ColumnId {
  kNo, kSymbol, kTrans, kCa, kAction, kOpenClose, kQuantity, kPosition, kAlert, kPrice, kCurrency, kRate,
  kComm, kFees, kAmount, kAccount, kBrokerId, kQmId, kColumnCount
};

struct TransColumn {
  const char* upper;
  const char* lower;
  int alignment;
};

const TransColumn kColumns[kColumnCount] = {
    {"", "No", platform::kPrintAlignLeft},         {"", "Symbol", platform::kPrintAlignLeft},
    {"", "Trans.", platform::kPrintAlignLeft},     {"", "CA", platform::kPrintAlignLeft},
    {"", "Action", platform::kPrintAlignLeft},     {"Open/", "Close", platform::kPrintAlignLeft},
    {"", "Quantity", platform::kPrintAlignRight},  {"", "Position", platform::kPrintAlignRight},
    {"", "Alert", platform::kPrintAlignLeft},      {"", "Price", platform::kPrintAlignRight},
    {"", "QC", platform::kPrintAlignRight},        {"", "FX", platform::kPrintAlignRight},
    {"", "Comm.", platform::kPrintAlignRight},     {"", "Fees", platform::kPrintAlignRight},
    {"", "Amount", platform::kPrintAlignRight},    {"", "Account", platform::kPrintAlignLeft},
    {"", "Broker ID", platform::kPrintAlignLeft},  {"", "QM ID", platform::kPrintAlignRight},
};

bool Present(int column, int view, bool bySymbol) {
  switch (column) {
    case kSymbol: return !bySymbol;
    case kCa: return view == 1;
    case kPosition: return view == 1 || view == 2 || view == 3;
    case kAlert: return view == 3;
    case kCurrency:
    case kRate: return view != 1 && view != 3;
    case kComm:
    case kFees: return view != 3;
    case kAccount: return view != 1 && view != 2;
    case kBrokerId: return view == 3;
    default: return true;
  }
}

// The widths of the present columns, in column order (landscape; portrait
// pages use them too).
std::vector<int> Widths(int view, bool bySymbol) {
  switch (view) {
    case 1:
      return bySymbol ? std::vector<int>{30, 80, 80, 135, 50, 90, 70, 70, 65, 65, 105, 50}
                      : std::vector<int>{30, 72, 80, 80, 125, 50, 90, 70, 70, 65, 65, 90, 45};
    case 2:
      return bySymbol ? std::vector<int>{30, 80, 135, 50, 75, 70, 70, 36, 36, 65, 65, 105, 45}
                      : std::vector<int>{30, 72, 80, 125, 50, 75, 70, 65, 36, 36, 65, 65, 90, 45};
    case 3:
      return bySymbol ? std::vector<int>{30, 135, 80, 54, 70, 70, 70, 70, 90, 80, 100, 45}
                      : std::vector<int>{30, 135, 70, 80, 54, 70, 70, 70, 70, 90, 80, 100, 45};
    default:
      return bySymbol ? std::vector<int>{30, 80, 140, 50, 80, 65, 36, 36, 65, 65, 110, 85, 45}
                      : std::vector<int>{30, 80, 80, 140, 50, 75, 65, 36, 36, 65, 65, 110, 85, 45};
  }
}

}  // namespace

const char* const HTransListPrinter::kEmptyMessage = "No Transactions Available";

std::string HTransListPrinter::Title(int viewKind) {
  static const EnumTransViewType views;
  std::string text = views.GetFriendlyString(viewKind);
  const size_t amp = text.find("&&");
  if (amp != std::string::npos) text.erase(amp, 1);
  return "Transactions : " + text;
}

void HTransListPrinter::GetColumns(int viewKind, int displayMode, std::vector<Column>& columns,
                                   std::vector<int>& widths) {
  const bool bySymbol = displayMode == ModeTypeBySymbol;
  columns.clear();
  for (int c = 0; c < kColumnCount; ++c)
    if (Present(c, viewKind, bySymbol)) columns.push_back({kColumns[c].upper, kColumns[c].lower, kColumns[c].alignment});
  widths = Widths(viewKind, bySymbol);
}

void HTransListPrinter::SetupPage() {
  GetColumns(m_viewKind, m_displayMode, m_columns, m_columnWidths);
  SetupScale();
}

void HTransListPrinter::DrawTitle() {
  DrawCentredTitle(Title(m_viewKind), 22, m_y - Y(5));
}

void HTransListPrinter::DrawHeader() {
  DrawHeaderLine(kLeft, 122, 112, 112);
}

void HTransListPrinter::DrawFooter() {
  // The foot note's left edge is the rows' 22 hundredths of an inch, inside
  // the printable area at any resolution.
  DrawFootNote(kLeft, 182);
}

void HTransListPrinter::DrawRows() {
  DrawListHeadings(kLeft, kSpace, kSpace);
  size_t first = 0;
  size_t end = 0;
  const HViewDataModel* model = PageRowsOrEmpty(kLeft, kEmptyMessage, first, end);
  if (!model) return;
  for (size_t r = first; r < end; ++r) {
    DrawRowCells(kLeft, model->rows[r], m_columns, kSpace, kSpace);
    m_y += Y(17);
  }
}
