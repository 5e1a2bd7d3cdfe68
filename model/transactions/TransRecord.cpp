/*
 * Sets up empty transaction records, one slot per column, and the default list filter. Clone
 * relies on the constructor's empty slots: copying from the column after the id leaves the id
 * blank.
 */
#include "model/transactions/TransRecord.h"

#include "core/HDateTime.h"
#include "core/TextConv.h"

TransRecord::TransRecord() {
  for (int column = TransColumnId; column < TransColumnCount; ++column) AddField(column, "");
}

TransRecord* TransRecord::Clone() const {
  auto* copy = new TransRecord();
  for (int column = TransColumnId + 1; column < TransColumnCount; ++column) copy->Set(column, Get(column));
  return copy;
}

TransFilter::TransFilter()
    : m_strAccount("-1"),
      m_nSecurityFilter(0),
      m_nViewType(0),
      m_strFromDate("0000-00-00 00:00:00"),
      m_strToDate(HDateTimeToSql(HDateTime::Now())),
      m_bUnlockedOnly(false) {}
