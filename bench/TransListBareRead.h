#pragma once
// The floor of the Transactions screen's list benchmarks: the fastest plain
// select of the rows a view lists (the list's columns, joins and conditions,
// no formatting), for the page's current filter.
#include <sstream>
#include <string>

#include "bench/RegroupHistory.h"
#include "core/TextConv.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransRecord.h"
#include "screens/transactions/HTransactionScreen.h"

namespace qmbench {

inline double TransListBareRead(HTransactionScreen& page, int view, int client, long long& rows) {
  TransFilter criteria;
  page.FillTransFilter(criteria, true);
  std::ostringstream sql;
  HTransDAO store;
  store.AppendTransactionColumns(sql);
  sql << " and a.trans_dttrade >= '" << SqlLocalToUtc(criteria.m_strFromDate) << "' and a.trans_dttrade <= '"
      << SqlLocalToUtc(criteria.m_strToDate) << "' and b.client_id = " << client;
  if (view != 0) sql << " and a.trans_type <> 0 and a.trans_pos <> 0 and c.sym_type <> 11";
  return FastestSelect(sql.str(), rows);
}

}  // namespace qmbench
