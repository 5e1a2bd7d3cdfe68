// The transaction history of HExporter (format id 35).
#include "core/TextConv.h"
#include "ledgerbase/DBQueryResult.h"
#include "model/tax/HExportRequest.h"
#include "model/tax/HExporter.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/TransHistoryCsv.h"
#include "model/transactions/TransRecord.h"

int HExporter::WriteTransactionHistory() {
  const HExportRequest& request = *m_pRequest;
  DBQueryResult rows;
  HTransDAO store;
  if (request.m_ByIdList) {
    store.GetTransactionsForExport(request.m_IdList, rows);
  } else {
    TransFilter filter;
    filter.m_strAccount = request.m_AcctId;
    filter.m_strFromDate = HDateTimeToSql(request.m_DateFrom);
    filter.m_strToDate = HDateTimeToSql(request.m_DateTo);
    store.GetTransactionsForCsv(rows, filter);
  }
  // A selection that finds nothing still leaves the header; a file that
  // cannot be written is reported like every other export's.
  return WriteTransactionsCsv(rows, request.m_FilePath, false) ? 0 : -1;
}
