#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <mysql.h>

class DBConnection;
struct DBSchemaNode;

// The statement behind one handle: its flags, the table aliases of its
// from-list, and the stored result of a select or show.
class DBQuery {
 public:
  DBQuery();
  virtual ~DBQuery();
  // How many statement objects exist now (each handle holds one until it is
  // released): what a statement leaves behind when it fails shows here.
  static std::size_t Live();
  DBQuery(const DBQuery&) = delete;
  DBQuery& operator=(const DBQuery&) = delete;

  // Sends the statement; keeps the result of a select or show. On a refused
  // statement errorNumber is the server's number; an allocation failure on
  // the way fails the statement with the client library's out-of-memory
  // number (2008) and keeps no result.
  bool Execute(DBConnection& connection, const std::string& sql, int& errorNumber);

  // Called with each statement's text on the thread that sends it, just
  // before it goes to the server; a hook that throws std::bad_alloc fails
  // the statement as an allocation failure on the way would, so that the
  // failure paths can be followed. Null for none.
  typedef void (*StatementHook)(const std::string& sql);
  static void SetStatementHook(StatementHook hook);
  // Called the same way once the server has run the statement, before its
  // answer is taken: a hook that throws std::bad_alloc fails a statement
  // that the server has carried out, as a lost answer would.
  static void SetAnswerHook(StatementHook hook);

  // Records alias -> table for the from-list of a select statement.
  void ParseTableAliases(const std::string& sql);

  // The display text of one value read from the server (null for SQL NULL).
  static std::string ConvertValue(const char* value, const DBSchemaNode* column, bool fmtDate,
                                  bool enumText, bool fmtAmount);
  // The number that text gives (StrToDouble of ConvertValue without date,
  // enumeration or amount formatting), read without the text where the
  // value allows it.
  static double ConvertNumber(const char* value, const DBSchemaNode* column);
  // The whole number that text gives (StrToInt64 of the same text); a date
  // as its packed value, in local time.
  static long long ConvertWhole(const char* value, const DBSchemaNode* column);
  // Whether that text is empty or blank.
  static bool ConvertsBlank(const char* value, const DBSchemaNode* column);

  bool HasResult() const { return m_result != nullptr; }
  MYSQL_RES* TakeResult() {
    MYSQL_RES* r = m_result;
    m_result = nullptr;
    return r;
  }
  std::string ResolveTable(const std::string& name) const;

  std::map<std::string, std::string> m_aliases;
  std::vector<std::string> m_fields;
  bool m_enumText = false;
  bool m_fmtAmount = false;
  bool m_fmtDate = false;
  MYSQL_RES* m_result = nullptr;
};
