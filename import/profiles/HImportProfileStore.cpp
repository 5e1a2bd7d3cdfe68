/*
 * Stores import profiles in two tables joined by the profile name: one row with the file layout,
 * and one row per action word. Load and Save exchange a profile through m_Profile, with column
 * lists packed into single texts and action words turned into numbers. Save, Delete and ImportFile
 * write inside a transaction that ends with 1 on success and 2 on failure. ExportFile writes both
 * tables, profiles first, into an encrypted tagged text. ImportFile relies on that order, because
 * the action rows need the renames and refusals found while the profile rows were read.
 */
#include "import/profiles/HImportProfileStore.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "core/EncryptedFile.h"
#include "core/FileUtil.h"
#include "core/HChunkBuffer.h"
#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/HTagReader.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "ledgerbase/DBConnection.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HEnum.h"
#include "ledgerbase/SchemaSecurities.h"
#include "ledgerbase/SqlLiteral.h"

namespace {

const char* const kProfileTable = "imp_profile_table";
const char* const kActionTable = "imp_transtype_table";
const char* const kProfileSchema = "imp_profile_schema";
const char* const kActionSchema = "imp_transtype_schema";

// A folder text joined with backslashes, as a path of this system.
std::string NativePath(std::string path) {
  // Forward slashes are understood as separators on Windows as well as on POSIX systems,
  // backslashes only on Windows.
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

std::string JoinList(const std::vector<std::string>& list) {
  std::string text;
  JoinStrings(list, text);
  return text;
}

std::string JoinIgnored(const std::set<std::string>& set) {
  std::string text;
  JoinSet(set, text);
  return text;
}

// True when the list's text fits its column without being cut: at most
// kMaxListChars characters in stored form, and for the CHAR(255) designation
// column at most that many bytes as well.
bool ListFits(const std::string& text, bool byteLimited) {
  // The length is measured on the stored form, since that is what the column has to hold.
  const std::string stored = StoredText(text);
  if (StoredTextLength(stored) > HImportProfileStore::kMaxListChars) return false;
  return !byteLimited || stored.size() <= HImportProfileStore::kMaxListChars;
}

// A row with too few columns reads as empty texts instead of being accessed beyond its end.
std::string Cell(const HRow& row, size_t index) { return index < row.size() ? row[index] : std::string(); }

// The characters a name takes in its column, counted as the column counts them.
size_t NameChars(const std::string& name) {
  std::string stored = StoredText(name);
  // Trailing spaces do not count: "AB  " takes 2 characters. A name of spaces alone gives npos, is
  // erased from position 0 and takes none.
  const size_t last = stored.find_last_not_of(' ');
  stored.erase(last == std::string::npos ? 0 : last + 1);
  return StoredTextLength(stored);
}

// Why a row of an exchange file cannot be written as the schema's columns:
// a number column holding other text, or a name over its limit. Empty when
// every value can be written.
std::string ValueFault(const DBSchemaDef& schema, const HTag& element) {
  // Columns the element does not carry are not checked, and the first fault found is the one
  // returned.
  for (const auto& column : schema) {
    if (!column || !element.HasAttribute(column->m_name)) continue;
    const std::string& value = element.GetAttribute(column->m_name);
    switch (column->m_type) {
      case eInteger:
      case eEnumeration:
      case eFlag:
        // An empty number passes, while "12a" is refused with the column's name in the text.
        if (!Trim(value).empty() && !IsSqlNumber(value))
          return column->m_name + " \"" + value + "\" is not a number";
        break;
      case eText:
        // Text over its limit is a fault only in columns marked eRefuseTooLong; long text in other
        // columns is passed on.
        if (column->m_tooLong == eRefuseTooLong && DBSchemaDef::IsTooLong(*column, value))
          return column->m_name + " is longer than " + std::to_string(column->m_maxChars) + " characters";
        break;
      default:
        break;
    }
  }
  return std::string();
}

}  // namespace

HImportProfileStore::HImportProfileStore() : m_Database(Database::Instance()) {}

HImportProfileStore::~HImportProfileStore() = default;

// The separator is stored as a decimal number, so a tab becomes "9", a comma "44" and "none
// chosen" "0". Going through signed char gives the same text whether or not plain char is signed:
// byte 0xA7 becomes "-89" on every platform.
std::string HImportProfileStore::SeparatorText(char separator) {
  return std::to_string(static_cast<int>(static_cast<signed char>(separator)));
}

// The cast back to char undoes SeparatorText, negative numbers included: "-89" gives byte 0xA7
// again.
char HImportProfileStore::SeparatorFromText(const std::string& text) {
  return static_cast<char>(StrToInt(text));
}

// Any negative result of the lookup is mapped to kUnknownAction, so a text that is no
// "TransAction" value still gets one defined number.
int HImportProfileStore::ActionNumber(const std::string& displayText) {
  const int value = GetEnumValue("TransAction", displayText);
  return value < 0 ? kUnknownAction : value;
}

std::string HImportProfileStore::ActionText(int number) {
  std::string text;
  GetEnumFriendlyString(text, "TransAction", number);
  return text;
}

// Runs one query and releases it again once its rows are copied into result. The result is emptied
// first, so a failed query never leaves old rows behind. Callers that go on to compute with or
// export the values, such as the action numbers in Load, pass false for formatted.
bool HImportProfileStore::ReadAll(const std::string& sql, DBQueryResult& result, bool formatted) {
  result.clear();
  int id = -1;
  const bool ran = formatted ? m_Database->Query(id, sql) : m_Database->Query(id, sql, false, false, false);
  if (!ran) return false;
  m_Database->GetQueryResult(id, result);
  m_Database->DeleteQuery(id);
  return true;
}

bool HImportProfileStore::GetProfileNames(DBQueryResult& result) {
  return ReadAll("select imp_profile_name from imp_profile_table", result, true);
}

// The tables are joined on the broker id, so a profile whose broker has no row in broker_table
// does not appear in this list.
bool HImportProfileStore::GetProfileList(DBQueryResult& result) {
  return ReadAll(
      "select imp_profile_name, imp_dtcreated, imp_dtlastused, brok_name \t\t\t\tfrom imp_profile_table, "
      "broker_table where brok_id = imp_brok_id",
      result, true);
}

// The id goes into the statement without quotes, so it must be a whole number; other text returns
// false with an empty result and no query is run.
bool HImportProfileStore::GetNamesForBroker(DBQueryResult& result, const std::string& brokerId) {
  result.clear();
  std::string id;
  if (!SqlWholeNumber(brokerId, id)) return false;
  return ReadAll("select imp_profile_name from imp_profile_table where imp_brok_id = " + id, result, true);
}

// Fills m_Profile in two steps, first the layout row and then the action words. True does not mean
// the profile was found: an unknown name also returns true, and only a failed query gives false.
bool HImportProfileStore::Load(const std::string& name) {
  DBQueryResult rows;
  if (!ReadAll(std::string("select imp_profile_name, imp_prec_kword, imp_heading_row, imp_heading_col, ") +
                   "imp_data_row, imp_data_col, imp_end_kword, imp_seperator, " +
                   "imp_col_order, imp_ignored_cols, imp_dtcreated, imp_dtlastused, imp_brok_id, "
                   "imp_org_col_order " +
                   "from imp_profile_table where imp_profile_name=" + SqlText(name),
               rows, true))
    return false;
  if (rows.size() > 0) {
    const HRow& row = rows[0];
    HImportProfile& p = m_Profile;
    p.imp_profile_name = Cell(row, 0);
    p.imp_prec_kword = Cell(row, 1);
    p.imp_heading_row = StrToInt(Cell(row, 2));
    p.imp_heading_col = StrToInt(Cell(row, 3));
    p.imp_data_row = StrToInt(Cell(row, 4));
    p.imp_data_col = StrToInt(Cell(row, 5));
    p.imp_end_kword = Cell(row, 6);
    p.imp_seperator = SeparatorFromText(Cell(row, 7));
    SplitList(Cell(row, 8), p.imp_col_order);
    std::vector<std::string> ignored;
    SplitList(Cell(row, 9), ignored);
    p.ignored_cols.insert(ignored.begin(), ignored.end());
    p.imp_dtcreated = Cell(row, 10);
    p.imp_dtlastused = Cell(row, 11);
    p.imp_brok_id = StrToInt(Cell(row, 12));
    SplitList(Cell(row, 13), p.imp_org_col_order);
  } else {
    // A name that is not stored: the record stays, but no action words of
    // another profile are kept under it.
    m_Profile.action_words.clear();
    return true;
  }

  DBQueryResult words;
  // The words are looked up by the name as it was read from the table, not by the argument.
  if (!ReadAll(std::string("select imp_profile_name,imp_file_type,imp_qm_type from imp_transtype_table ") +
                   "where imp_profile_name = " + SqlText(m_Profile.imp_profile_name),
               words, false))
    return false;
  m_Profile.action_words.clear();
  // Numbers become display texts here, the reverse of what Save does with ActionNumber. emplace
  // keeps the first entry when a file word occurs twice.
  for (const HRow& row : words)
    m_Profile.action_words.emplace(Cell(row, 1), ActionText(StrToInt(Cell(row, 2))));
  return true;
}

// Writes m_Profile as a new profile or over the stored one of the same name. Every check and the
// filling of the record come before BeginTransaction, so an early return never leaves a
// transaction open.
bool HImportProfileStore::Save() {
  HImportProfile& p = m_Profile;
  // A profile without a name could never be chosen again.
  if (Trim(p.imp_profile_name).empty()) return false;
  const std::string nameLiteral = SqlText(p.imp_profile_name);
  DBQueryResult existing;
  if (!ReadAll("select imp_profile_name from imp_profile_table where imp_profile_name = " + nameLiteral, existing,
               true))
    return false;
  const bool exists = existing.size() > 0;

  const std::string colOrder = JoinList(p.imp_col_order);
  const std::string ignored = JoinIgnored(p.ignored_cols);
  const std::string orgColOrder = JoinList(p.imp_org_col_order);
  // A list is never cut by its column: a profile that could not be read back
  // as it was is not saved.
  if (!ListFits(colOrder, true) || !ListFits(ignored, false) || !ListFits(orgColOrder, false)) return false;

  // One time text serves both dates, so a new profile has the same created and last-used time.
  const std::string now = DateTimeToString(HDateTime::NowUtc());
  p.imp_dtlastused = now;

  DBData record(kProfileSchema);
  // The chain stops at the first field that is not accepted, and nothing is written then.
  // Positions that are not set (-1) go in as 0, so no negative row or column reaches the table.
  bool ok = record.SetField("imp_profile_name", p.imp_profile_name) &&
            record.SetField("imp_prec_kword", p.imp_prec_kword) &&
            record.SetField("imp_heading_row", p.imp_heading_row < 0 ? 0 : p.imp_heading_row) &&
            record.SetField("imp_heading_col", p.imp_heading_col < 0 ? 0 : p.imp_heading_col) &&
            record.SetField("imp_data_row", p.imp_data_row < 0 ? 0 : p.imp_data_row) &&
            record.SetField("imp_data_col", p.imp_data_col < 0 ? 0 : p.imp_data_col) &&
            record.SetField("imp_end_kword", p.imp_end_kword) &&
            record.SetField("imp_seperator", SeparatorText(p.imp_seperator)) &&
            record.SetField("imp_col_order", colOrder) && record.SetField("imp_ignored_cols", ignored) &&
            record.SetField("imp_dtlastused", now) && record.SetField("imp_brok_id", p.imp_brok_id) &&
            record.SetField("imp_org_col_order", orgColOrder);
  if (!ok) return false;

  if (!m_Database->BeginTransaction()) return false;
  if (exists) {
    ok = m_Database->modify(record, kProfileTable, "imp_profile_name = " + nameLiteral);
    // The words are merged into the stored ones: a word already there gets the new action, a word
    // not yet there is inserted. The loop ends at the first failure because ok is part of its
    // condition.
    for (auto it = p.action_words.begin(); ok && it != p.action_words.end(); ++it) {
      DBData word(kActionSchema);
      word.SetField("imp_profile_name", p.imp_profile_name);
      word.SetField("imp_file_type", it->first);
      word.SetField("imp_qm_type", ActionNumber(it->second));
      // A file word is unique only within its profile, so both columns are needed to find the row.
      const std::string where = "imp_profile_name=" + nameLiteral + " and " + "imp_file_type=" + SqlText(it->first);
      DBQueryResult found;
      ok = ReadAll("select imp_file_type from imp_transtype_table where " + where, found, true);
      if (!ok) break;
      ok = found.size() > 0 ? m_Database->modify(word, kActionTable, where)
                            : m_Database->insert(word, kActionTable, false);
    }
  } else {
    // The created date is set only for a new profile; the update above leaves it out of the
    // record.
    p.imp_dtcreated = now;
    record.SetField("imp_dtcreated", now);
    ok = m_Database->insert(record, kProfileTable, false);
    for (auto it = p.action_words.begin(); ok && it != p.action_words.end(); ++it) {
      DBData word(kActionSchema);
      word.SetField("imp_profile_name", p.imp_profile_name);
      word.SetField("imp_file_type", it->first);
      word.SetField("imp_qm_type", ActionNumber(it->second));
      ok = m_Database->insert(word, kActionTable, false);
    }
  }
  // The transaction is ended on success and on failure alike. Save reports true only when both the
  // writes and the ending succeeded.
  const bool ended = m_Database->EndTransaction(ok ? 1 : 2);
  return ok && ended;
}

// The action words and the profile go in one transaction, so a failure of the second statement
// does not count as a finished delete.
bool HImportProfileStore::Delete(const std::string& name) {
  const std::string nameLiteral = SqlText(name);
  if (!m_Database->BeginTransaction()) return false;
  const bool ok = m_Database->Execute("delete from imp_transtype_table where imp_profile_name = " + nameLiteral) &&
                  m_Database->Execute("delete from imp_profile_table where imp_profile_name = " + nameLiteral);
  const bool ended = m_Database->EndTransaction(ok ? 1 : 2);
  return ok && ended;
}

bool HImportProfileStore::ExportFile(const std::string& folder, const std::string& fileName,
                                     const std::vector<std::string>& names) {
  const std::string folderPath = NativePath(folder);
  // A file name from outside never leaves the chosen folder.
  const std::string leaf = std::filesystem::path(NativePath(fileName)).filename().string();
  // Only the last part of the name is used: "..\out\profiles.txt" becomes "profiles.txt". A name
  // ending in a separator leaves nothing, and "." and ".." name folders, so these are refused.
  if (leaf.empty() || leaf == "." || leaf == "..") return false;
  if (!DirectoryExists(folderPath)) {
    std::error_code error;
    std::filesystem::create_directories(folderPath, error);
    // Whether the folder now exists decides, not the error code.
    if (!DirectoryExists(folderPath)) return false;
  }
  const std::string path = folderPath + "/" + leaf;
  const std::string list = SqlTextList(names);

  // The whole text is built in memory first. The file is written only after both queries and both
  // dumps succeeded, so a failure before that leaves an existing file as it was.
  std::ostringstream text;
  text << "<Database>" << std::endl;
  DBQueryResult profiles;
  if (!ReadAll("select imp_profile_name, imp_prec_kword, imp_heading_row, imp_heading_col, imp_data_row, "
               "imp_data_col, imp_end_kword, imp_seperator, imp_col_order, imp_ignored_cols, imp_dtcreated, "
               "imp_dtlastused, imp_brok_id from imp_profile_table where imp_profile_name IN (" +
                   list + ")",
               profiles, false))
    return false;
  if (!m_Database->dump(text, profiles, kProfileTable)) return false;
  DBQueryResult words;
  if (!ReadAll("select imp_profile_name,imp_file_type,imp_qm_type from imp_transtype_table where "
               "imp_profile_name IN (" +
                   list + ")",
               words, false))
    return false;
  if (!m_Database->dump(text, words, kActionTable)) return false;
  text << "</Database>" << std::endl;

  return WriteEncryptedTextFile(path, text.str(), GetDataPassphrase());
}

// Reads, decrypts and parses the file completely before the database is touched. Single rows may
// be refused without ending the import; each refusal is counted and explained through Refuse.
bool HImportProfileStore::ImportFile(const std::string& path) {
  // An exchange file is always encrypted: a plain archive is no exchange file.
  std::string text;
  {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) return false;
    EncryptedFileReader file(in, GetDataPassphrase());
    if (!file.IsOpen() || !file.IsDecrypted() || !file.ReadString(text)) return false;
  }
  HChunkBuffer source;
  source.Append(text);
  HTagReader reader;
  std::unique_ptr<HTag> tree;
  if (!reader.Parse(source, tree) || !tree || tree->GetName() != "Database") return false;

  // The results are reset only once the file has proved readable, so after an unreadable file they
  // still describe the import before it.
  m_StoredRows = 0;
  m_RefusedRows = 0;
  m_RefusedReasons.clear();
  m_FileNamesStored.clear();
  m_FileNamesRefused.clear();
  if (!m_Database->BeginTransaction()) return false;
  std::map<std::string, std::string> renames;
  // Tables are taken in file order and those with other names are passed over. Profile rows must
  // come before action rows, because they fill renames and the two name sets.
  for (HTag* table : tree->GetChildren("table")) {
    if (!table) continue;
    const std::string& name = table->GetAttribute("name");
    if (name == kProfileTable)
      ImportProfileRows(table, renames);
    else if (name == kActionTable)
      ImportActionRows(table, renames);
  }
  // A file whose every row was refused stored nothing: that is no import.
  if (m_StoredRows == 0) {
    m_Database->EndTransaction(2);
    return false;
  }
  return m_Database->EndTransaction(1);
}

// Appends _1, _2 and so on until the name is free: with "daily" and "daily_1" taken, "Daily"
// becomes "Daily_2". takenLower must hold lower-case names, since the candidate is lowered before
// it is looked up.
std::string HImportProfileStore::FreeName(const std::string& name, const std::set<std::string>& takenLower) {
  for (long long n = 1;; ++n) {
    const std::string suffix = "_" + std::to_string(n);
    // The number takes its characters from the name: for "_10" the base may have at most
    // kMaxNameChars - 3. The base is then shortened further, one character at a time, while
    // NameChars finds its stored form too long.
    const size_t room = kMaxNameChars > suffix.size() ? kMaxNameChars - suffix.size() : 0;
    // The name is cut, never inside a character, so that the number fits.
    std::string base = Utf8Left(name, room);
    while (!base.empty() && NameChars(base) > room) base = Utf8Left(base, Utf8Length(base) - 1);
    const std::string free = base + suffix;
    if (!takenLower.count(ToLower(free))) return free;
  }
}

// Builds one sentence per refused row, such as: Profile "Daily": it names no broker.
void HImportProfileStore::Refuse(const std::string& table, const std::string& name, const std::string& reason) {
  ++m_RefusedRows;
  m_RefusedReasons.push_back((table == kProfileTable ? "Profile \"" : "Action word of profile \"") + name +
                             "\": " + reason + ".");
}

// The text is whatever the connection holds at the moment of the call, so ask for it right after
// the statement that failed.
std::string HImportProfileStore::DatabaseReason() const {
  const DBConnection* connection = Database::m_pConn;
  if (connection && !connection->GetErrorText().empty()) return "the database refused it: " + connection->GetErrorText();
  return "the database refused it";
}

// Returns the first reason against the row, or an empty text when it can be inserted. The name and
// broker are checked before the query, so that query only sees a whole number.
std::string HImportProfileStore::ProfileRowFault(HTag* element) {
  const std::string& name = element->GetAttribute("imp_profile_name");
  // Such a profile could be neither chosen nor saved again.
  if (Trim(name).empty()) return "it has no name";
  if (NameChars(name) > kMaxNameChars)
    return "its name is longer than " + std::to_string(kMaxNameChars) + " characters";
  const std::string& broker = element->GetAttribute("imp_brok_id");
  if (Trim(broker).empty()) return "it names no broker";
  std::string id;
  if (!SqlWholeNumber(broker, id)) return "its broker \"" + broker + "\" is not a broker id";
  DBQueryResult found;
  if (!ReadAll("select brok_id from broker_table where brok_id = " + id, found, false)) return DatabaseReason();
  // The broker must exist in this database; otherwise the profile would be stored but missing from
  // GetProfileList.
  if (found.size() == 0) return "its broker " + id + " is not one of the brokers here";
  static const DBImpProfileSchema schema;
  return ValueFault(schema, *element);
}

bool HImportProfileStore::ImportProfileRows(HTag* table, std::map<std::string, std::string>& renames) {
  // The server compares names without regard to letter case, and so do the
  // renames: a name differing only in case is taken as well.
  std::set<std::string> taken;
  DBQueryResult names;
  if (GetProfileNames(names))
    for (const HRow& row : names) taken.insert(ToLower(Cell(row, 0)));
  if (!table) return true;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    // This has to be a copy: the attribute may be replaced below, while the renames, the name sets
    // and the messages need the name the file used.
    const std::string name = element->GetAttribute("imp_profile_name");
    const std::string fault = ProfileRowFault(element);
    if (!fault.empty()) {
      m_FileNamesRefused.insert(name);
      Refuse(kProfileTable, name, fault);
      continue;
    }
    // If "Daily" is stored and the file brings "daily", the row goes in as "daily_1" and the
    // stored profile stays untouched. The rename is remembered so that the action words can follow
    // it.
    if (taken.count(ToLower(name))) {
      const std::string free = FreeName(name, taken);
      element->SetAttribute("imp_profile_name", free);
      renames.emplace(name, free);
    }
    // The exchange file's attributes that are not columns of the table are
    // passed over by the record translation; a refused row is skipped.
    if (m_Database->insert(element, kProfileTable, false)) {
      ++m_StoredRows;
      m_FileNamesStored.insert(name);
    } else {
      m_FileNamesRefused.insert(name);
      Refuse(kProfileTable, name, DatabaseReason());
    }
    // The attribute is read again because it may now hold the new name; later rows of the file
    // must avoid that one too.
    taken.insert(ToLower(element->GetAttribute("imp_profile_name")));
  }
  return true;
}

// Must run after ImportProfileRows, whose renames and name sets decide which profile each word
// belongs to and whether it may be stored at all.
bool HImportProfileStore::ImportActionRows(HTag* table, const std::map<std::string, std::string>& renames) {
  if (!table) return true;
  static const DBImpTranstypeSchema schema;
  for (HTag* element : table->GetChildren("element")) {
    if (!element) continue;
    const std::string name = element->GetAttribute("imp_profile_name");
    std::string fault;
    if (Trim(name).empty())
      fault = "it names no profile";
    else if (m_FileNamesRefused.count(name) && !m_FileNamesStored.count(name))
      // Never added to a stored profile that happens to carry the same name.
      fault = "its profile was not imported";
    else
      fault = ValueFault(schema, *element);
    if (!fault.empty()) {
      Refuse(kActionTable, name, fault);
      continue;
    }
    // The sets above are searched with the file's name, so the attribute is changed to the new
    // name only after those checks.
    auto it = renames.find(name);
    if (it != renames.end()) element->SetAttribute("imp_profile_name", it->second);
    // Stored words count towards m_StoredRows just as profiles do, and ImportFile needs at least
    // one stored row to report success.
    if (m_Database->insert(element, kActionTable, false))
      ++m_StoredRows;
    else
      Refuse(kActionTable, name, DatabaseReason());
  }
  return true;
}
