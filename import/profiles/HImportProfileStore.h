#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "import/profiles/HImportProfile.h"

class Database;
class DBQueryResult;
class HTag;

// Reads and writes import profiles in imp_profile_table and their action
// words in imp_transtype_table, lists and deletes them, and carries chosen
// profiles between installations in encrypted exchange files ("*.ip").
//
// Every name, keyword and action word enters SQL through the literal encoder.
// The store shows no messages: every operation reports through its result.
class HImportProfileStore {
 public:
  // Each list column (imp_col_order, imp_ignored_cols, imp_org_col_order)
  // holds at most this many characters; a save that would cut one fails.
  static constexpr size_t kMaxListChars = 255;
  // imp_qm_type of an action word whose text is no "TransAction" member: a
  // number no member has, so it reads back as the empty action text.
  static constexpr int kUnknownAction = 255;

  HImportProfileStore();
  virtual ~HImportProfileStore();

  HImportProfile& Profile() { return m_Profile; }
  const HImportProfile& Profile() const { return m_Profile; }

  // The names of every stored profile.
  bool GetProfileNames(DBQueryResult& result);
  // Name, created, last used and broker name of every profile whose broker exists.
  bool GetProfileList(DBQueryResult& result);
  // The names of the profiles of a broker; the id is a decimal number (false
  // for any other text, without a query).
  bool GetNamesForBroker(DBQueryResult& result, const std::string& brokerId);

  // Reads the profile and its action words into the record. A name that is
  // not stored leaves the record as it was, with its action words emptied.
  bool Load(const std::string& name);
  // Writes the record and its action words in one transaction.
  bool Save();
  // Removes the action words and the profile in one transaction.
  bool Delete(const std::string& name);

  // Writes the named profiles into folder/fileName (the folder is created
  // when missing). False when a query fails or the file cannot be written.
  bool ExportFile(const std::string& folder, const std::string& fileName, const std::vector<std::string>& names);
  // Reads an exchange file into the tables; names that are taken get "_1",
  // "_2", ... (the name cut on a character boundary so that it and its
  // number fit the name's column). A profile without a name, one whose name
  // is too long, and one without a broker of this installation are refused,
  // and so are the action words of a profile the file held but that was not
  // stored. False, with nothing changed, when the file cannot be read,
  // decrypted or parsed, or when every row of it was refused (a file that
  // stored nothing is no successful import); RefusedReasons then says why.
  bool ImportFile(const std::string& path);
  // Steps of ImportFile: the rows of the two tables of an exchange file.
  bool ImportProfileRows(HTag* table, std::map<std::string, std::string>& renames);
  bool ImportActionRows(HTag* table, const std::map<std::string, std::string>& renames);
  // The rows the last ImportFile stored and the rows it refused, with one
  // line per refused row naming the row and the reason.
  int StoredRows() const { return m_StoredRows; }
  int RefusedRows() const { return m_RefusedRows; }
  const std::vector<std::string>& RefusedReasons() const { return m_RefusedReasons; }
  // The longest a profile name may be, in characters.
  static constexpr size_t kMaxNameChars = 50;
  // The first free name for a taken one: the name and "_1", "_2", ...; the
  // name is cut on a character boundary so that the result fits
  // kMaxNameChars. takenLower holds the taken names in lower case.
  static std::string FreeName(const std::string& name, const std::set<std::string>& takenLower);

  // The stored text forms of the list columns and the separator.
  static std::string SeparatorText(char separator);
  static char SeparatorFromText(const std::string& text);
  // The stored number of an action's display text, and back.
  static int ActionNumber(const std::string& displayText);
  static std::string ActionText(int number);

 private:
  bool ReadAll(const std::string& sql, DBQueryResult& result, bool formatted);
  // Counts a refused row of a table with its reason.
  void Refuse(const std::string& table, const std::string& name, const std::string& reason);
  // Why the database refused the last write.
  std::string DatabaseReason() const;
  // Why a profile row of an exchange file cannot be stored; empty when it can
  // be offered to the table.
  std::string ProfileRowFault(HTag* element);

  Database* m_Database;
  HImportProfile m_Profile;
  int m_StoredRows = 0;
  int m_RefusedRows = 0;
  std::vector<std::string> m_RefusedReasons;
  // The file's names of the profiles of the current import: stored (under
  // their own or a new name) and refused.
  std::set<std::string> m_FileNamesStored;
  std::set<std::string> m_FileNamesRefused;
};
