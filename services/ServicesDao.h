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

  Database* GetDatabase() const { return m_db; }

 private:
  Database* m_db;
};
