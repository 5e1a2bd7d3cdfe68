/*
 * Stores, reads and deletes the rows of position_table, works out their open risk, and carries
 * them through backup, import and a history file. A row travels as an HPerfRow whose field ids
 * follow the table's column order; FillRecord, LookUp and the backup query all rest on that order.
 * Position, account and transaction ids that arrive as text pass SqlWholeNumber before they enter
 * a statement. The selectors "-1", "-2" and "-3" mean accounts of the session's current client,
 * and other values are taken as one account id. The import runs after accounts and transactions,
 * because it needs their id maps.
 */
#include "model/accounts/HTrackedPositions.h"

#include <filesystem>
#include <fstream>

#include "core/EnumTypes.h"
#include "core/FileUtil.h"
#include "core/HCriticalSection.h"
#include "core/HDateTime.h"
#include "core/HFieldRecord.h"
#include "core/HTag.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HSession.h"
#include "screens/HReportCriteria.h"

namespace {

const char* const kPositionTable = "position_table";
const char* const kPositionSchema = "position_schema";
const char* const kHistoryFile = "risk_reward_history.csv";
const char* const kHistoryHeader =
    "Symbol, Date Updated, Date Transacted, Action, Quantity, Description, "
    "Price, Commission, Sec. Fee, Misc. Fee, Fed. Tax, Ex./Assign Basis Adj, "
    "Amount, Initial Stop-Loss, Stop Loss, Market Price, Price Goal, Account, ID, Note, Diary Note";

// The columns of position_table in table order: column i is field i of a row.
const char* const kColumns[HPerfRow::kFieldCount] = {
    "pos_id",         "pos_date",       "sym_name",     "acct_id",        "pos_type",      "pos_ocm",
    "pos_entry_price", "pos_entry_loss", "pos_curr_stop", "pos_price_goal", "pos_size",      "trans_id",
    "pos_points",     "pos_margin",     "pos_risk_change", "pos_goal_change", "pos_init_stop", "pos_note",
};

// Must list the same columns in the same order as kColumns, since LookUp copies result column i
// into field i. The trailing blank separates the list from the "from" that LookUp appends.
const char* const kLookupColumns =
    "select pos_id, pos_date, sym_name, acct_id, pos_type, "
    "pos_ocm, pos_entry_price, pos_entry_loss, pos_curr_stop, "
    "pos_price_goal, pos_size, trans_id, pos_points, "
    "pos_margin, pos_risk_change, pos_goal_change, pos_init_stop, pos_note ";



// An enumeration value as its number: a row read back with display texts
// ("Long", "Open") can be written again. Other texts are kept, and the
// record's translation refuses them.
std::string EnumNumber(const std::string& text, const char* typeName) {
  std::string trimmed = Trim(text);
  if (trimmed.empty() || IsSqlInteger(trimmed)) return trimmed;
  int value = GetEnumValue(typeName, trimmed);
  return value >= 0 ? IntToStr(value, false) : text;
}

// A position_schema record of the row's fields from the first id on.
void FillRecord(const HPerfRow& row, DBData& record, int firstId) {
  // Callers start at 1 to leave out pos_id: an insert sets that field itself, and a modify names
  // the key in its condition.
  for (int id = firstId; id < HPerfRow::kFieldCount; ++id) {
    std::string value = row.Get(id);
    if (id == HPerfRow::kPosType) value = EnumNumber(value, "TransType");
    if (id == HPerfRow::kPosOcm) value = EnumNumber(value, "PosState");
    record.SetField(kColumns[id], value);
  }
}

// The integer of an attribute; -1 when it is missing or empty.
std::int64_t IdAttribute(const HTag* element, const char* name) {
  // The -1 serves ImportFromTag as the mark of a position without a transaction.
  const std::string& text = element->GetAttribute(name);
  return Trim(text).empty() ? -1 : StrToInt64(text);
}

// A whole day's bound as database text in UTC.
std::string DayBound(const platform::COleDateTime& date, int hour, int minute, int second) {
  // Date and time are joined as local time and then converted. In a zone five hours behind UTC,
  // the bound 23:59:59 on January 20 becomes 04:59:59 on January 21.
  platform::COleDateTime time;
  time.SetTime(hour, minute, second);
  return SqlLocalToUtc(OleDateTimePairToText(date, time));
}

}  // namespace

HPositionDAO::HPositionDAO() : m_db(Database::Instance()) {}

// -------------------------------------------------------------------- writes

bool HPositionDAO::InsertPosition(HPerfRow& row) {
  DBData record(kPositionSchema);
  // The text NULL leaves the key to the database; GetLastID fetches it after the insert.
  record.SetField("pos_id", "NULL");
  FillRecord(row, record, 1);
  // The insert and the read of its key under one hold of the database lock,
  // so no other thread's insert comes in between.
  HLockGuard guard(m_db->GetLock());
  if (!m_db->insert(record, kPositionTable, false)) return false;
  unsigned long id = 0;
  // The caller's row takes its pos_id only once a key has been read, and 0 counts as no key.
  if (!m_db->GetLastID(id) || id == 0) return false;
  row.Set(HPerfRow::kPosId, std::to_string(id));
  return true;
}

// Writes every field except pos_id, so the caller must pass a complete row and not just the
// changed fields. The id is checked first because it goes into the condition as plain text.
bool HPositionDAO::ModifyPosition(HPerfRow& row) {
  std::string id;
  if (!SqlWholeNumber(row.Get(HPerfRow::kPosId), id)) return false;
  DBData record(kPositionSchema);
  FillRecord(row, record, 1);
  return m_db->modify(record, kPositionTable, "pos_id = " + id);
}

bool HPositionDAO::DeletePosition(const std::string& positionId) {
  std::string id;
  // Text that is not a whole number is refused before any statement runs.
  if (!SqlWholeNumber(positionId, id)) return false;
  return m_db->Execute("delete from position_table where pos_id = " + id);
}

// ------------------------------------------------------------------- lookups

namespace {

// Fills the row only when exactly one record with all 18 columns comes back; in every other case
// the row stays untouched and the result is false. Two positions with the same trans_id therefore
// count as not found. The column name goes into the statement as it is, so it must be a constant
// of the calling code.
bool LookUp(Database* db, HPerfRow& row, const std::string& column, const std::string& idText, bool display) {
  std::string id;
  if (idText.empty() || !SqlWholeNumber(idText, id)) return false;
  DBQueryResult result;
  if (!db->Select(std::string(kLookupColumns) + "from position_table where " + column + " = " + id, result,
              display, true, display))
    return false;
  if (result.size() != 1 || result[0].size() < static_cast<size_t>(HPerfRow::kFieldCount)) return false;
  for (int i = 0; i < HPerfRow::kFieldCount; ++i) row.Set(i, result[0][static_cast<size_t>(i)]);
  return true;
}

}  // namespace

bool HPositionDAO::GetPositionById(HPerfRow& row, const std::string& positionId) {
  return LookUp(m_db, row, "pos_id", positionId, false);
}

// Asks for display values, unlike GetPositionById. EnumNumber turns the side and state texts back
// into numbers if such a row is written again.
bool HPositionDAO::GetPositionByTrans(HPerfRow& row, const std::string& transId) {
  return LookUp(m_db, row, "trans_id", transId, true);
}

bool HPositionDAO::GetOpenPositions(DBQueryResult& result, const HReportCriteria& criteria, const int& state) {
  const int kOneSymbol = 11;
  std::string sql =
      "select a.pos_id, a.pos_date, a.sym_name, a.pos_type, "
      "a.pos_size, a.pos_entry_price, a.pos_price_goal, a.pos_entry_loss, "
      "c.sym_cur_price, a.pos_curr_stop, a.acct_id, a.pos_ocm, a.trans_id";
  // The contract size is stored times 1,000,000, so 100000000 gives a factor of 100; a NULL or
  // zero size gives 1. In the one-symbol mode the column is left out, so rows have 13 columns
  // instead of 14 and readers must not expect the last one.
  if (criteria.m_Mode != kOneSymbol)
    sql +=
        ", round(IF(c.sym_cont_size IS NULL OR "
        "c.sym_cont_size = 0, 1000000, c.sym_cont_size)/1000000,6)";
  sql += " from position_table a, accts_table b, sym_table c ";
  // This table is tied to the positions only by the trans_id condition added near the end. The two
  // state tests belong together: without that condition each position would pair with every
  // transaction.
  if (state == PosStateOpen) sql += ", trans_table t ";
  sql += "where a.acct_id = b.acct_id and a.sym_name = c.sym_name and a.pos_date >= '" +
         DayBound(criteria.m_From, 0, 0, 0) + "' and a.pos_date <= '" + DayBound(criteria.m_To, 23, 59, 59) +
         "' and a.pos_ocm = " + std::to_string(state);

  // The account selector; a selector while no client is current is taken as
  // an account id and matches nothing.
  const std::string& client = HSession::Instance()->GetClientId();
  const std::string& account = criteria.m_AccountId;
  bool haveClient = IsSqlInteger(client);
  if (haveClient && account == "-1") {
    sql += " and b.client_id = " + client;
  } else if (haveClient && account == "-2") {
    sql += " and b.acct_tax = 1 and b.client_id = " + client;
  } else if (haveClient && account == "-3") {
    sql += " and b.acct_tax = 0 and b.client_id = " + client;
  } else {
    std::string id;
    // An unusable account text ends the call before the query, with the result untouched.
    if (!SqlWholeNumber(account, id)) return false;
    sql += " and a.acct_id = " + id;
  }

  // The security filter: the SecurityType values of each choice.
  // "All FOREX" is the foreign-currency contracts, as on every screen.
  static const int kSingleTypes[] = {SecurityTypeETF,          SecurityTypeMutualFund,     SecurityTypeBond,
                                     SecurityTypeStockFuture,  SecurityTypeNonStockFuture, SecurityTypeForCurContract,
                                     SecurityTypeCash};
  int mode = criteria.m_Mode;
  // A mode that no branch takes, such as 0, adds no condition and lists all security types. The
  // same holds for the one-symbol mode while no symbol is chosen.
  if (mode == 1) {
    sql += " and c.sym_type = " + std::to_string(SecurityTypeStock);
  } else if (mode == 2) {
    sql += " and c.sym_type IN ( " + std::to_string(SecurityTypeCall) + "," + std::to_string(SecurityTypePut) + ")";
  } else if (mode == 3) {
    sql += " and c.sym_type IN ( " + std::to_string(SecurityTypeCallIndexOption) + "," +
           std::to_string(SecurityTypePutIndexOption) + ")";
  } else if (mode >= 4 && mode <= 10) {
    // Modes 4 to 10 index the seven entries above: 4 takes the ETF type at index 0, and 9 the
    // currency contracts at index 5. The range and the array must change together.
    sql += " and c.sym_type = " + std::to_string(kSingleTypes[mode - 4]);
  } else if (mode == kOneSymbol && criteria.m_bSymbolChosen) {
    // The symbol is free text, so SqlText makes the literal.
    sql += " and a.sym_name = " + SqlText(criteria.m_Symbol);
  }

  if (state == PosStateOpen) {
    // An inner join: an open position whose trans_id matches no transaction is not listed.
    sql += " and a.trans_id = t.trans_id";
    if (!g_bShowDuplicates) sql += " and t.trans_dup <> 1 ";
  }
  sql += " order by pos_date asc, sym_name asc";
  return m_db->Select(sql, result, true, true, false);
}

// ---------------------------------------------------------------------- risk

bool HPositionDAO::GetOpenRisk(const std::string& accountId, double& risk) {
  std::string account;
  if (!SqlWholeNumber(accountId, account)) return false;
  DBQueryResult result;
  if (!m_db->Select("select p.pos_entry_price, p.pos_entry_loss, p.pos_type "
              "from position_table p "
              "where p.acct_id = " +
                  account + " and p.pos_ocm = " + std::to_string(PosStateOpen),
              result, false, false, false))
    return false;
  double sum = 0.0;
  for (const HRow& row : result) {
    if (row.size() < 3) continue;
    // The distance from entry price to loss price, positive when the loss price lies on the losing
    // side. A long entered at 50 with a loss price of 45 gives 5; a short entered at 50 with 55
    // gives -5, which the next line turns into 5.
    double perUnit = StrToDouble(row[0]) - StrToDouble(row[1]);
    sum += StrToInt(row[2]) == TransTypeShort ? -perUnit : perUnit;
  }
  // Set only after a successful query; an account without open positions gives 0 and true.
  risk = sum;
  return true;
}

bool HPositionDAO::GetMaxPositionRisk(std::map<int, std::pair<double, double>>& risks, const std::string& selector) {
  // Both stored numbers are scaled by 1,000,000 and the risk is a percentage. A start cash of
  // 50000000000 is 50000, a risk of 2000000 is 2 percent or 0.02, and the allowed risk per
  // position comes to 1000.
  std::string sql =
      "select acct_id,"
      " @max_pos := ((round(acct_start_cash/1000000,6)) * (round((acct_risk_per_pos/1000000)/100,6))),"
      " acct_risk_per_pos"
      " from accts_table";
  const std::string& client = HSession::Instance()->GetClientId();
  bool haveClient = IsSqlInteger(client);
  // The selectors have the same meaning as in GetOpenPositions, so a change to one belongs in
  // both.
  if (haveClient && selector == "-1") {
    sql += " where client_id = " + client;
  } else if (haveClient && selector == "-2") {
    sql += " where acct_tax = 1 and client_id = " + client;
  } else if (haveClient && selector == "-3") {
    sql += " where acct_tax = 0 and client_id = " + client;
  } else {
    std::string id;
    if (!SqlWholeNumber(selector, id)) return false;
    sql += " where acct_id = " + id;
  }
  DBQueryResult result;
  if (!m_db->Select(sql, result, false, false, false)) return false;
  // Cleared only now, so a refused selector or a failed query leaves the caller's map as it was.
  risks.clear();
  for (const HRow& row : result) {
    if (row.size() < 3) continue;
    // Keyed by account id; the pair holds the computed amount first and the account's risk setting
    // second.
    risks[StrToInt(row[0])] = {StrToDouble(row[1]), StrToDouble(row[2])};
  }
  return true;
}

// With 55 and 50 a long gives 5 and a short -5. This and PositionPriceDelta differ only for a side
// that is neither Long nor Short: here the difference is negated, there it is kept.
double PositionGainDelta(const double& first, const double& second, int side) {
  double delta = first - second;
  return side == TransTypeLong ? delta : -delta;
}

double PositionPriceDelta(const double& first, const double& second, int side) {
  double delta = first - second;
  return side == TransTypeShort ? -delta : delta;
}

// ------------------------------------------------------------ backup, import

bool HPositionDAO::SelectPositionsForBackup(DBQueryResult& result) {
  // Every column in the table's order: the dump pairs the values with the
  // schema's columns by position. Plain values (numbers for the side and the
  // state), as the import reads them back.
  std::string sql = "select ";
  // Building the list from kColumns keeps the dump in step with the rows when a column is added.
  for (int i = 0; i < HPerfRow::kFieldCount; ++i) {
    if (i) sql += ", ";
    sql += std::string("a.") + kColumns[i];
  }
  // Closed positions are left out of the dump.
  sql += " from position_table a, accts_table b where a.acct_id = b.acct_id and a.pos_ocm <> " +
         std::to_string(PosStateClose);
  const std::string& client = HSession::Instance()->GetClientId();
  // Without a current client the condition is missing, and the positions of all clients are
  // selected.
  if (HSession::Instance()->HasClient() && IsSqlInteger(client)) sql += " and b.client_id = " + client;
  sql += " order by pos_date asc";
  return m_db->Select(sql, result, false, false, false);
}

bool HPositionDAO::ImportFromTag(HTag* tag, ImportIdMap& idMaps) {
  auto accounts = idMaps.find("accts_table");
  auto transactions = idMaps.find("trans_table");
  // Without both id maps no position can be tied to its new account and transaction, so nothing is
  // imported, and that counts as success.
  if (accounts == idMaps.end() || transactions == idMaps.end() || !tag) return true;
  const ImportIds& accountMap = accounts->second;
  const ImportIds& transMap = transactions->second;

  ImportIds positions;
  const HTag::ChildGroups& groups = tag->GetChildGroups();
  auto elements = groups.find("element");
  if (elements != groups.end()) {
    for (HTag* element : elements->second) {
      if (!element) continue;
      // The old id has to be read before pos_id is overwritten below, because it becomes the key
      // in the position map.
      int oldPosition = StrToInt(element->GetAttribute("pos_id"));
      std::int64_t oldAccount = IdAttribute(element, "acct_id");
      // An empty transaction id is a position without a transaction, as a
      // dump writes it; it stays without one.
      std::int64_t oldTrans = IdAttribute(element, "trans_id");
      element->SetAttribute("pos_id", "NULL");

      auto account = accountMap.find(oldAccount);
      // A position whose account was not imported is skipped without failing the import; the next
      // test does the same for a transaction id that has no new counterpart.
      if (account == accountMap.end()) continue;
      auto trans = transMap.find(oldTrans);
      if (oldTrans != -1 && trans == transMap.end()) continue;

      // The element itself is what gets inserted, so its old ids must be replaced by the new ones
      // before the insert.
      if (oldTrans != -1) element->SetAttribute("trans_id", std::to_string(trans->second));
      element->SetAttribute("acct_id", std::to_string(account->second));
      if (!m_db->insert(element, kPositionTable, false)) {
        // No transaction is begun in this method, so it relies on one its caller has open. After
        // this return idMaps has not been given the new positions.
        m_db->EndTransaction(2);
        return false;
      }
      // The new key is not read back, so the value is a plain 0; the map tells only which old
      // positions were taken over.
      positions[oldPosition] = 0;
    }
  }
  idMaps[kPositionTable] = positions;
  return true;
}

// ------------------------------------------------------------------- history

std::string HPositionDAO::GetDataFolder() {
  std::string folder = GetDataFolderPath();
  // Makes the folder at first use, so callers can open a file in it directly.
  if (!DirectoryExists(folder)) MakeDirectory(folder);
  return folder;
}

bool HPositionDAO::ExportRiskRewardHistory(const HFieldRecord& row) {
  std::string path = GetDataFolder() + "/" + kHistoryFile;
  // Must be asked before the stream is opened, because opening for append creates the file and the
  // header would then never be written.
  bool isNew = !FindFileExists(path);
  std::ofstream out(path, std::ios::out | std::ios::app | std::ios::binary);
  if (!out) return false;
  // The user's trades: readable by the owner only, also a file an earlier
  // build left readable by others.
  std::error_code error;
  // Runs after the open, when the file is sure to exist, and before the first trade is written.
  // The error_code form reports a failure without throwing, and the export then stops with nothing
  // added.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace, error);
  if (error) return false;
  if (isNew) out << kHistoryHeader << '\n';
  row.WriteCsvExport(out, ',');
  // Pushes the buffered text out now, so a failed write, such as on a full disk, shows in the
  // stream state returned below.
  out.flush();
  return static_cast<bool>(out);
}
