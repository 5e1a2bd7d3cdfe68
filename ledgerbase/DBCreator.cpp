/*
 * Builds a database by sending SQL text through the shared Database object. Creation makes the
 * database, selects it, creates the tables in a fixed order and then inserts the seed rows in one
 * transaction, reporting finished stages to an optional hook. The table texts come from three
 * schema lists and are matched by name to that order. A failure after the database was made drops
 * it again.
 */
#include "ledgerbase/DBCreator.h"

#include <map>

#include "ledgerbase/DBSeedRows.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SchemaMasterData.h"
#include "ledgerbase/SchemaSecurities.h"
#include "ledgerbase/SchemaTrades.h"

namespace {
// One hook serves all creators in the process; it runs inside the creation, which waits for it to
// return.
DBCreator::StepHook g_stepHook = nullptr;
void Step(const std::string& step) {
  if (g_stepHook) g_stepHook(step);
}
}  // namespace

void DBCreator::SetStepHook(StepHook hook) { g_stepHook = hook; }
void DBCreator::ReportStep(const std::string& step) { Step(step); }

DBCreator::DBCreator() : m_db(Database::Instance()), m_name(DatabaseName()) {}
DBCreator::DBCreator(const std::string& database) : m_db(Database::Instance()), m_name(database) {}

const std::vector<std::string>& DBCreator::CreationOrder() {
  static const std::vector<std::string> order = {
      "user_table",          "client_table",      "pref_table",          "client_pref_table",
      "lock_table",          "cur_table",         "exch_table",          "broker_table",
      "addr_table",          "accts_table",       "accts_mgr_table",     "acct_1099_table",
      "acct_rpt_pref_table", "sym_table",         "inactive_sym_table",  "brk_sym_table",
      "trans_table",         "position_table",    "mutual_fund_table",   "grp_table",
      "ws_adj_table",        "cb_adj_table",      "tax_family_table",    "corp_event_table",
      "ca_trans_table",      "port_table",        "event_table",         "m2m_event_table",
      "m2m_trans_table",     "imp_profile_table", "imp_transtype_table", "provider_table",
  };
  return order;
}

bool DBCreator::CreateStatements(std::vector<std::pair<std::string, std::string>>& statements) {
  statements.clear();
  std::map<std::string, std::string> byName;
  for (const auto* list :
       {&MasterDataCreateStatements(), &SecuritiesCreateStatements(), &TradeCreateStatements()})
    for (const auto& [name, sql] : *list) byName.emplace(name, sql);
  // The order list decides what is created: a statement whose name is not in it is passed over,
  // and a listed name without a statement fails the call, with the earlier entries left in the
  // output.
  for (const std::string& name : CreationOrder()) {
    auto it = byName.find(name);
    if (it == byName.end()) return false;
    statements.emplace_back(name, it->second);
  }
  return true;
}

bool DBCreator::Run(const std::string& sql) { return m_db->Execute(sql); }

bool DBCreator::create() {
  // An existing database is left alone.
  if (!Run("create database " + m_name + " character set latin1")) return false;
  Step("database");
  if (CreateContent()) return true;
  // Leave no half-built database behind; the failed statement's error stays
  // the last error.
  DBErrors error = m_db->GetErrorCode();
  // MySQL commits each table creation at once, so a rollback could not undo them.
  Run("drop database " + m_name);
  m_db->SetErrorCode(error);
  return false;
}

bool DBCreator::CreateContent() {
  if (!Run("use " + m_name)) return false;
  std::vector<std::pair<std::string, std::string>> tables;
  // Collected before the first table is made, so a missing statement is found while the database
  // is still empty.
  if (!CreateStatements(tables)) return false;
  for (const auto& [name, sql] : tables) {
    if (!Run(sql)) return false;
    Step(name);
  }

  // The seed rows land together: one statement per table and column list.
  if (!m_db->BeginTransaction()) return false;
  for (const std::string& sql : SeedInsertStatements()) {
    if (!Run(sql)) {
      // The transaction is closed on failure too, with 2 where a full run passes 1.
      m_db->EndTransaction(2);
      return false;
    }
  }
  if (!m_db->EndTransaction(1)) return false;
  Step("seeds");
  return true;
}

// Once dropped, the database is no longer the current one, so a create that follows must select it
// again, as CreateContent does.
bool DBCreator::drop() {
  // No database: nothing is removed.
  if (!Run("use " + m_name)) return false;
  // Dropping the database removes every table with it, whatever refers to
  // what, in one statement.
  if (!Run("drop database " + m_name)) return false;
  return m_db->EndTransaction(1);
}
