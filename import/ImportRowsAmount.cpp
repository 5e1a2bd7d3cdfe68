// The amount check of one imported row.
#include <cmath>

#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "model/accounts/HSymbolCache.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransRecord.h"

namespace {

std::string NumberText(double value) { return FormatNumber(value, false, 6, true); }

// Rewrites the cell only when it reads as negative: -12.5 becomes 12.5, while other text, an empty
// cell included, stays as it was for the empty() tests further down.
void DropSign(std::string& cell) {
  const double value = StrToDouble(cell);
  if (value < 0) cell = NumberText(std::fabs(value));
}

// The action's sign on the amount cell.
void SignAmount(HRow& row, int action) {
  double amount = StrToDouble(row[TransColumnTotal]);
  ApplyActionSign(amount, action, 1);
  row[TransColumnTotal] = NumberText(amount);
}

}  // namespace

// Returns 1 for an accepted amount, 0 for one that still does not agree, and 2 for a row settled
// on the spot. With 2, position already stands at the row to look at next; with 1 or 0 it is
// unchanged.
int HTransImporter::CheckRowAmount(std::size_t& position, HRow& row, double& computed) {
  if (row.size() < TransColumnCount) row.resize(TransColumnCount);
  for (int cell : {TransColumnTotal, TransColumnFx, TransColumnQty, TransColumnFedTax, TransColumnSecFee})
    DropSign(row[cell]);

  const int action = StrToInt(row[TransColumnAction]);
  const int pos = StrToInt(row[TransColumnPos]);
  const int type = StrToInt(row[TransColumnType]);

  if (action >= 40 && action <= 51) MarkNoteUnconfirmed(row[TransColumnNoteUser]);

  // Option reminders carry no money of their own (an index option's cash
  // settlement excepted).
  if (action >= 41 && action <= 46) {
    HSymbolCache* cache = HSymbolCache::Instance();
    const int securityType = cache ? cache->GetSymbolType(row[TransColumnSymName]) : -1;
    const bool indexOption = securityType == 3 || securityType == 4;
    // Only types 3 and 4 keep an amount, and only one that was given. Without a cache the type is
    // -1, so the amount becomes 0.
    if (!(indexOption && !row[TransColumnTotal].empty())) row[TransColumnTotal] = "0";
    for (int cell : {TransColumnUnitPrice, TransColumnCommission, TransColumnMiscFee, TransColumnSecFee,
                     TransColumnFedTax})
      row[cell] = "0";
    row[TransColumnFx] = "1";
    ++position;
    return 2;
  }

  // Income, interest, cash and fees: the amount is all there is.
  if (pos == 0 || type == 0) {
    if (row[TransColumnTotal].empty()) {
      // The following row moves into this index, which is why position is not advanced here as it
      // is for reminders.
      if (position < m_Rows.size()) m_Rows.m_Rows.erase(m_Rows.m_Rows.begin() + static_cast<std::ptrdiff_t>(position));
      return 2;
    }
    SignAmount(row, action);
    if (row[TransColumnUnitPrice].empty()) row[TransColumnUnitPrice] = "0";
    return 1;
  }

  if (row[TransColumnTotal].empty()) RecalcImportAmount(row);
  if (CheckImportAmount(row, computed)) return 1;
  const double fileAmount = StrToDouble(row[TransColumnTotal]);
  // Signs are ignored and both sides rounded: a computed -100.0000004 against 100 in the file
  // compares as 100 with 100 and passes.
  if (std::fabs(RoundTo(computed, 6)) == std::fabs(RoundTo(fileAmount, 6))) {
    SignAmount(row, action);
    return 1;
  }

  if (row[TransColumnCommission].empty() && !row[TransColumnTotal].empty() && !row[TransColumnUnitPrice].empty()) {
    RecalcImportCommission(row);
    const double commission = StrToDouble(row[TransColumnCommission]);
    if (commission < 0) row[TransColumnCommission] = FormatNumber(-commission, false, 6, false);
  }
  // At most one of amount, unit price and misc fee is derived, the first one found empty; the
  // final check then runs with it filled in.
  if (row[TransColumnTotal].empty()) RecalcImportAmount(row);
  else if (row[TransColumnUnitPrice].empty()) RecalcImportPrice(row);
  else if (row[TransColumnMiscFee].empty()) RecalcImportMiscFee(row);
  DropSign(row[TransColumnUnitPrice]);
  DropSign(row[TransColumnMiscFee]);
  return CheckImportAmount(row, computed) ? 1 : 0;
}
