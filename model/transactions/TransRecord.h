#pragma once
#include <string>

#include "core/HFieldRecord.h"

// The columns of trans_table in their order; a TransRecord slot and a cell of
// an import row are addressed by these indexes.
enum TransColumn {
  TransColumnId = 0,
  TransColumnAction = 1,
  TransColumnPos = 2,
  TransColumnType = 3,
  TransColumnQty = 4,
  TransColumnUnitPrice = 5,
  TransColumnCommission = 6,
  TransColumnDtTrade = 7,
  TransColumnDtSettle = 8,
  TransColumnDtJrnl = 9,
  TransColumnSecFee = 10,
  TransColumnMiscFee = 11,
  TransColumnFedTax = 12,
  TransColumnTotal = 13,
  TransColumnNoteUser = 14,
  TransColumnNoteId = 15,
  TransColumnRecon = 16,
  TransColumnBaseAdj = 17,
  TransColumnAcctId = 18,
  TransColumnLockId = 19,
  TransColumnUndoId = 20,
  TransColumnSymName = 21,
  TransColumnDup = 22,
  TransColumnRefId = 23,
  TransColumnTradeNum = 24,
  TransColumnLotNum = 25,
  TransColumnJrnlIn = 26,
  TransColumnExAssAdj = 27,
  TransColumnFx = 28,
  TransColumnChangeDate = 29,
  TransColumnCount = 30,
};

// One row of trans_table as text: slot i holds column i (see TransColumn),
// in the form the store reads and writes (numbers as decimal text, dates as
// the packed value in decimal, enumerations as their numbers). Every slot is
// empty when made. A slot id outside 0..29 reads as the empty text and is
// ignored on write.
class TransRecord : public HFieldRecord {
 public:
  TransRecord();
  ~TransRecord() override = default;
  TransRecord(const TransRecord&) = default;
  TransRecord& operator=(const TransRecord&) = default;

  // A new record with every slot but the id copied; the id stays empty so
  // that inserting the copy makes a new row. The caller owns it.
  TransRecord* Clone() const;
};

// The criteria of the transaction lists: symbol, account selector, security
// filter, view, trade-date range (local time, "YYYY-MM-DD HH:MM:SS"), search
// field and text, and the unlocked-only switch.
class TransFilter {
 public:
  // Every account of the current client, no security filter, all views,
  // from the zero date to the local date and time of construction.
  TransFilter();
  virtual ~TransFilter() = default;
  TransFilter(const TransFilter&) = default;
  TransFilter& operator=(const TransFilter&) = default;

  // One symbol; used when m_nSecurityFilter is 11 and the text is not empty.
  std::string m_strSymbol;
  // "-1" every account of the current client, "-2" its taxable accounts,
  // "-3" its non-taxable accounts, any other text one acct_id.
  std::string m_strAccount;
  // 0 none, 1 stocks, 2 equity options, 3 index options, 4 exchange-traded
  // funds, 5 mutual funds, 6 bonds, 7 stock futures, 8 non-stock futures,
  // 9 foreign-currency contracts, 10 cash, 11 the one symbol m_strSymbol.
  int m_nSecurityFilter;
  // A TransViewType of the transaction search, or for the lists of trade lots
  // 0 all, 1 closing trades, 2 sales, 3 opening trades, 4 purchases.
  int m_nViewType;
  // Start and end of the trade-date range.
  std::string m_strFromDate;
  std::string m_strToDate;
  // Display text of a TransSearchFields value, and the text searched for.
  std::string m_strSearchField;
  std::string m_strSearchText;
  // Only rows whose lock_id is 0 or NULL.
  bool m_bUnlockedOnly;
};
