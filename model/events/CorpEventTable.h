#pragma once
#include <string>

#include "core/HFieldRecord.h"

class Database;
class DBData;
class HEnum;

// One corporate event as the dialogs, the file import and the cache hold it:
// 25 text slots in the column order of corp_event_table, all empty when made.
class CorpActionRow : public HFieldRecord {
 public:
  enum {
    kEventId = 0,
    kEventType = 1,
    kEventMultiple = 2,
    kEventDivisor = 3,
    kEventPrice = 4,
    kEventDate = 5,
    kSymName = 6,
    kSymNameTo = 7,
    kEventRemPrice = 8,
    kEventDesc = 9,
    kSymNameRoot = 10,
    kCaStartDate = 11,
    kCaEndDate = 12,
    kOldBasis = 13,
    kNewBasis = 14,
    kCaRange = 15,
    kCaBranch = 16,
    kFracMgmtType = 17,
    kTaxFamilyId = 18,
    kCaSeqNum = 19,
    kCaNum = 20,
    kCaChangeDate = 21,
    kCaApplied = 22,
    kCaAppliedDate = 23,
    kCaRecordDate = 24,
    kFieldCount = 25,
  };

  CorpActionRow();
  ~CorpActionRow() override = default;
  CorpActionRow(const CorpActionRow&) = default;
  CorpActionRow& operator=(const CorpActionRow&) = default;

  // A new row holding the same 25 values; the caller owns it.
  CorpActionRow* Clone() const;
};

// The program-wide accessor of corp_event_table and tax_family_table.
//
// A root event (event_type NULL) ties a symbol to its tax family; the symbol
// store writes one, after the family row, for every new Stock or Cash symbol.
class CorpEventTable {
 public:
  // The accessor; the first call creates it.
  static CorpEventTable* Instance();
  // Deletes the accessor (at exit); a later Instance makes a new one.
  static void DestroyInstance();

  // Inserts a tax_family_table row from slots 1 (tf_entry_num), 2
  // (corp_action_date) and 3 (sym_name); the server numbers the family and
  // its id is written into slot 0. False when the insert failed.
  bool InsertTaxFamily(TaxFamilyRow& row);

  // Inserts a corp_event_table row from slots 1 to 20 and 24, with a new
  // event_id, ca_change_date now, ca_applied 0 and ca_applied_date
  // "1900-01-01 00:00:00". A slot holding "NULL" writes SQL NULL into a
  // number or date column (a root event's event_type). On success the new id
  // is written into slot 0 of a real event (slot 1 not "NULL"). False when the
  // insert failed.
  bool insert(CorpActionRow& row);

  // The registered "CorpEventType" enumeration (null before registration).
  HEnum* GetEventTypes() const { return m_EventTypes; }

  virtual ~CorpEventTable();
  CorpEventTable(const CorpEventTable&) = delete;
  CorpEventTable& operator=(const CorpEventTable&) = delete;

 private:
  CorpEventTable();

  // Runs the insert of the record and reads its generated key with no other
  // statement in between.
  bool InsertWithId(const DBData& record, const std::string& table, unsigned long& id);

  HEnum* m_EventTypes;
  Database* m_Db;
};
