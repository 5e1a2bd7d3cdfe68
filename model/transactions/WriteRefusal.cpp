/*
 * Turns a failed write into one sentence, testing the dao's own reasons before the database error
 * and ending in a general text when neither holds one.
 */
#include "model/transactions/WriteRefusal.h"

#include "ledgerbase/Database.h"
#include "model/transactions/HTransDAO.h"

std::string WriteRefusalText(const HTransDAO& dao) {
  if (!dao.ReapplyRefusal().empty()) return dao.ReapplyRefusal();
  if (!dao.RefusedTradeId().empty())
    return "the store keeps Trans. ID " + dao.RefusedTradeId() + " as an event made or closed it.";
  if (dao.RefusedUnread()) return "what holds the trades could not be read from the database.";
  Database* db = Database::Instance();
  // Error code 0 names no server failure.
  if (db && db->GetErrorCode() != 0) return "the database refused it: " + db->LastErrorText();
  return "the store refused it.";
}
