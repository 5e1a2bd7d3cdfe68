/*
 * Finds same-day trades that close a position and open the opposite one, and moves the second to
 * just before the first. GetRowsByIds supplies the rows sorted by account, symbol and trade date,
 * which puts the partners next to each other; the pairing relies on that order. Each move is
 * written through ServicesTransDAO::SetTradeTime with a new note.
 */
#include "services/SmartTime.h"

#include <map>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBSchema.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "ledgerbase/SqlLiteral.h"
#include "services/ServicesTransDAO.h"

namespace {

// Follows the select list of GetRowsByIds; the two must change together.
enum RowColumn { kId = 0, kTrade = 1, kSymbol = 2, kAction = 3, kPosition = 4, kAccount = 5, kColumns = 6 };

int ActionOf(const std::string& text) {
  // Looked up once, at the first call, so the enumeration must be registered by then; without it
  // every text gives -1.
  static HEnum* const actions = HEnum::GetEnum("TransAction");
  return actions ? actions->GetByFriendlyString(text) : -1;
}



// The current notes of the listed transactions, by id.
std::map<std::string, std::string> ReadNotes(const std::vector<std::string>& ids) {
  std::map<std::string, std::string> notes;
  std::vector<std::string> trimmed;
  for (const std::string& id : ids) trimmed.push_back(Trim(id));
  std::string list;
  // On failure the map comes back empty, and the caller then takes each note as empty.
  if (!SqlNumberList(trimmed, list)) return notes;
  DBQueryResult rows;
  if (!Database::Instance()->Select(
          "select trans_id, IFNULL(trans_note_user, '') from trans_table where trans_id in (" + list + ")", rows,
          false, false, false))
    return notes;
  for (const HRow& row : rows)
    if (row.size() >= 2) notes[row[0]] = row[1];
  return notes;
}

}  // namespace


bool IsSmartTimePair(const std::vector<std::string>& anchor, const std::vector<std::string>& row) {
  if (anchor.size() < kColumns || row.size() < kColumns) return false;
  if (anchor[kAccount] != row[kAccount] || anchor[kSymbol] != row[kSymbol]) return false;
  const HDateTime a(anchor[kTrade]), r(row[kTrade]);
  if (a.GetYear() != r.GetYear() || a.GetMonth() != r.GetMonth() || a.GetDay() != r.GetDay()) return false;
  const int first = ActionOf(anchor[kAction]), second = ActionOf(row[kAction]);
  // Direction matters: a sale followed by a buy pairs, a buy followed by a sale does not.
  return (first == TransActionSale && second == TransActionBuy) ||
         (first == TransActionBuyToCover && second == TransActionShortSale);
}

bool ApplySmartTimeRows(const std::vector<std::string>& transIds) {
  if (transIds.empty()) return false;
  ServicesTransDAO dao;
  DBQueryResult rows;
  if (!dao.GetRowsByIds(rows, transIds) || rows.size() == 0) return false;
  const std::map<std::string, std::string> notes = ReadNotes(transIds);
  bool result = false;
  // The first row is compared with itself, never pairs, and so becomes the anchor.
  const HRow* anchor = &rows[0];
  for (const HRow& row : rows) {
    // A pair leaves the anchor in place: after a sale at 10:00, buys at 10:05 and 10:10 both move
    // to just before 10:00.
    if (!IsSmartTimePair(*anchor, row)) {
      anchor = &row;
      continue;
    }
    HDateTime moved((*anchor)[kTrade]);
    moved.Subtract(0, 0, 0, 0, 0, 1);
    auto note = notes.find(row[kId]);
    DBData change("trans_schema");
    change.SetField("trans_id", row[kId]);
    change.SetField("trans_dttrade", DateTimeToString(moved));
    change.SetField("trans_dtsettle", DateTimeToString(moved));
    change.SetField("trans_note_user", SmartTimeNote(note == notes.end() ? std::string() : note->second, row[kTrade]));
    // A refused row does not stop the rest; true means at least one trade was moved.
    if (dao.SetTradeTime(change)) result = true;
  }
  return result;
}
