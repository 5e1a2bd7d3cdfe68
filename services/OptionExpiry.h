#pragma once
#include <map>
#include <string>

#include "model/transactions/TransRecord.h"

class ServicesDao;

// Option expiry: each given opening option trade whose symbol expired gets
// an expiry transaction that closes the given quantity at price and amount
// zero, a group that books the gain or loss, and an Expire event; the three
// are written in one database transaction, all or none.

// Expires the trades (transaction id -> quantity); true when at least one
// expiry was written.
bool ExpireOptionRows(ServicesDao& dao, const std::map<std::string, std::string>& quantities);
// The expiry transaction of an opening trade: a copy with the expiry action,
// position Close, the quantity, every date at the expiry and the price and
// amounts 0.
TransRecord MakeExpiryRecord(const TransRecord& opening, int action, const std::string& quantity,
                             const std::string& expiry);
// The group (opening trade, expiry transaction) with the pro-rated gain in
// the column of its holding period, and the Expire event of the expiry
// transaction; false when either insert was refused.
bool WriteExpiryGroupAndEvent(ServicesDao& dao, const TransRecord& opening, const std::string& expiryId,
                              const std::string& quantity, const std::string& expiry);
