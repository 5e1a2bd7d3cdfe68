#pragma once
#include <map>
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
  // "_2", ... False, with nothing changed, when the file cannot be read,
  // decrypted or parsed, or when the tables refused every row of it (a file
  // that stored nothing is no successful import).
  bool ImportFile(const std::string& path);
  // Steps of ImportFile: the rows of the two tables of an exchange file.
  bool ImportProfileRows(HTag* table, std::map<std::string, std::string>& renames);
  bool ImportActionRows(HTag* table, const std::map<std::string, std::string>& renames);
  // The rows the last ImportFile stored and the rows the tables refused.
  int StoredRows() const { return m_StoredRows; }
  int RefusedRows() const { return m_RefusedRows; }

  // The stored text forms of the list columns and the separator.
  static std::string SeparatorText(char separator);
  static char SeparatorFromText(const std::string& text);
  // The stored number of an action's display text, and back.
  static int ActionNumber(const std::string& displayText);
  static std::string ActionText(int number);

 private:
  bool ReadAll(const std::string& sql, DBQueryResult& result, bool formatted);

  Database* m_Database;
  HImportProfile m_Profile;
  int m_StoredRows = 0;
  int m_RefusedRows = 0;
};
