#pragma once
#include <map>
#include <string>
#include <vector>

class Database;

// The data-access holder of smart time and option expiry: it holds the
// process's database object and nothing else. Its operations are the bodies
// of the exports ApplySmartTime and ExpireOptions.
class ServicesDao {
 public:
  ServicesDao();
  virtual ~ServicesDao() = default;
  ServicesDao(const ServicesDao&) = delete;
  ServicesDao& operator=(const ServicesDao&) = delete;

  // Re-times the same-day trades among the transactions. Every id must be a
  // whole number; false otherwise, before anything is changed.
  bool ApplySmartTime(const std::vector<std::string>& transIds);
  // Expires the option trades (transaction id -> quantity). Every id must be
  // a whole number and every quantity a number; false otherwise, before
  // anything is changed.
  bool ExpireOptions(const std::map<std::string, std::string>& quantities);

  // A grp_table row of the option-expiry group (GroupRow order: grp_id,
  // grp_type, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, trans_id_open,
  // trans_id_close, grp_open_qty, grp_locked; the id is generated); the new
  // id goes into id. Virtual so that a test can refuse it.
  virtual bool InsertGroupRow(const std::vector<std::string>& group, unsigned long& id);
  // An event_table row: the transaction, event type, date and quantity (the
  // id is generated).
  virtual bool InsertEventRow(const std::string& transId, int eventType, const std::string& date,
                              const std::string& quantity);

  Database* GetDatabase() const { return m_db; }

 private:
  Database* m_db;
};
