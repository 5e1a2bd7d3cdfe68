// Storing a parsed OFX response for one program account: securities,
// positions, balances, transactions and splits, in one database transaction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "core/EnumTypes.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "import/ofx/HOfxResponse.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/HBrokerPositions.h"
#include "model/accounts/HSelectionManager.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpEventTable.h"
#include "model/events/StoreWithReapply.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/ImportRowsReport.h"
#include "model/transactions/TransTimeUpdater.h"
#include "platform/ProgressJob.h"

namespace {

const HTag::ChildList& ChildrenOf(const HTag* node, const std::string& name) {
  static const HTag::ChildList none;
  if (!node) return none;
  const auto& groups = node->GetChildGroups();
  auto it = groups.find(name);
  return it == groups.end() ? none : it->second;
}

void DeleteAll(std::vector<DBData*>& records) {
  for (DBData* record : records) delete record;
  records.clear();
}

bool SameNumber(const std::string& stored, const std::string& wanted) {
  return std::fabs(StrToDouble(stored) - StrToDouble(wanted)) < 1e-7;
}

// True when corp_event_table holds an event of the record's symbol with its
// date, type, multiple and divisor; false also when the look-up fails (the
// insert then decides).
bool IsStoredSplit(Database* db, const DBData& event) {
  std::string type;
  if (!SqlWholeNumber(event.GetField("event_type"), type)) return false;
  DBQueryResult rows;
  if (!db->Select("select event_date, event_multiple, event_divisor from corp_event_table where sym_name = " +
                      SqlText(event.GetField("sym_name")) + " and event_type = " + type,
                  rows, false, false, false))
    return false;
  for (const HRow& row : rows) {
    if (row.size() < 3) continue;
    if (row[0] == event.GetField("event_date") && SameNumber(row[1], event.GetField("event_multiple")) &&
        SameNumber(row[2], event.GetField("event_divisor")))
      return true;
  }
  return false;
}

bool SameSplit(const DBData& a, const DBData& b) {
  return a.GetField("sym_name") == b.GetField("sym_name") && a.GetField("event_type") == b.GetField("event_type") &&
         a.GetField("event_date") == b.GetField("event_date") &&
         SameNumber(a.GetField("event_multiple"), b.GetField("event_multiple")) &&
         SameNumber(a.GetField("event_divisor"), b.GetField("event_divisor"));
}

}  // namespace

bool HOfxResponse::ApplyOfxResponse(HTag* root, std::vector<DBData*>& duplicates, const std::string& acctId, int mode,
                                    HTag* statementSet) {
  m_leftOut = RefusedReapplyRows();
  if (acctId.empty()) return false;
  m_acctId = acctId;
  const std::size_t duplicatesBefore = duplicates.size();
  for (;;) {
    std::set<std::string> refused;
    std::string notice;
    const bool result = ApplyOnce(root, duplicates, mode, statementSet, refused, notice);
    // Only a refusal that leaves out more rows than before is tried again:
    // the rows that met it go, the rest of the statement (its new symbols
    // among it) is stored again.
    if (refused.empty() || !m_leftOut.Take(refused, notice)) return result;
    for (std::size_t i = duplicatesBefore; i < duplicates.size(); ++i) delete duplicates[i];
    duplicates.resize(duplicatesBefore);
  }
}

bool HOfxResponse::ApplyOnce(HTag* root, std::vector<DBData*>& duplicates, int mode, HTag* statementSet,
                             std::set<std::string>& refused, std::string& notice) {
  m_writeFailed = false;
  m_writeError.clear();
  m_storedSymbols.clear();
  m_storedTrades = 0;
  m_storedOthers = 0;
  m_notImported.clear();
  m_unstoredNames.clear();
  // What an earlier application (one its commit refused, rolled back) made
  // of the statement is made again from what the database holds now: the
  // symbols it added are gone with it and are added again.
  m_secNodeById.clear();
  m_symbolTypeByName.clear();
  m_symbolByCusip.clear();
  m_cusipByName.clear();
  m_nameByEntry.clear();
  m_unmappedIds.clear();
  m_storedUnderlying.clear();
  m_optionsWithoutUnderlying.clear();
  m_idlessCounts.clear();
  TakeCommitOutcome();

  Database* db = Database::Instance();
  // The known symbols and FITIDs are read inside the transaction, so a
  // response applied at the same time for the same account (another sync
  // worker) waits and then finds what this one stored.
  if (!db || !db->BeginTransaction()) {
    NoteWriteFailed();
    return false;
  }
  LoadKnownSymbols(root);
  HTag* messages = root ? root->GetFirstChild("INVSTMTMSGSRSV1") : nullptr;
  HTag* transactionSet = statementSet ? statementSet : messages ? messages->GetFirstChild("INVSTMTTRNRS") : nullptr;
  HTag* statement = transactionSet ? transactionSet->GetFirstChild("INVSTMTRS") : nullptr;
  if (m_statementName.empty() && statement) {
    m_statementName = OfxChildText(statement, {"INVACCTFROM", "BROKERID"});
    const std::string account = OfxChildText(statement, {"INVACCTFROM", "ACCTID"});
    if (!account.empty()) m_statementName += (m_statementName.empty() ? "" : " ") + account;
  }

  HTag* signOn = root ? root->GetFirstChild("SIGNONMSGSRSV1") : nullptr;
  CheckStatus(signOn ? signOn->GetFirstChild("SONRS") : nullptr);
  bool result = StoreSecurities(root);
  CheckStatus(transactionSet);
  if (statement) {
    if (!StorePositions(statement)) result = false;
    if (!StoreBalances(statement)) result = false;
    if (HTag* tranList = statement->GetFirstChild("INVTRANLIST")) {
      m_dtEnd = tranList->GetChildText("DTEND");
      if (!ProcessTransactionList(tranList, duplicates, mode)) result = false;
      if (!StoreSplits(tranList)) result = false;
    }
  }

  // The file import keeps nothing of a response with status errors; a
  // refused write keeps nothing in either mode.
  const bool keep = !m_writeFailed && !(mode == 1 && HasErrors());
  bool ended = db->EndTransaction(keep ? 1 : 2);
  if (keep && !ended) {
    const StoredChange outcome = TakeCommitOutcome();
    if (!outcome.Stored() && !outcome.symbols.empty()) {
      refused = outcome.symbols;
      notice = outcome.notices;
    }
    NoteWriteFailed();
    if (!outcome.Stored()) m_writeError = outcome.RefusalText();
    db->EndTransaction(2);
  }
  if (!keep || !ended) {
    result = false;
    // The caches may hold what was rolled back: the symbols and the events
    // are read again.
    HSymbolCache::Invalidate(SymbolReloadAll, {});
    CorpEventTable::Reload();
  }

  if (HSelectionManager* selection = HSelectionManager::Instance()) selection->Reload();
  return result;
}

bool HOfxResponse::StoreSecurities(HTag* root) {
  std::vector<DBData*> newSymbols;
  std::vector<DBData*> knownSymbols;
  const bool result = CollectSecurityList(root, newSymbols, knownSymbols);
  if (HasErrors()) {
    DeleteAll(newSymbols);
    DeleteAll(knownSymbols);
    return false;
  }
  // A security the database refuses is left out with the entries that name
  // it; the rest of the statement is stored.
  const size_t before = m_notImported.size();
  WriteSymbols(newSymbols, true);
  WriteSymbols(knownSymbols, false);
  return result && m_notImported.size() == before;
}

bool HOfxResponse::StorePositions(HTag* statement) {
  HTag* list = statement ? statement->GetFirstChild("INVPOSLIST") : nullptr;
  if (!list) return true;
  if (!CheckStatus(list)) return false;
  std::vector<DBData*> positions;
  // The entry and kind each record was made from, to list one the database
  // refuses.
  std::map<const DBData*, std::pair<HTag*, const char*>> sources;
  for (const char* kind : {"POSSTOCK", "POSOPT", "POSMF"}) {
    for (HTag* entry : ChildrenOf(list, kind)) {
      m_skipReason.clear();
      if (!MapPosition(entry, positions))
        NoteSkipped(entry, kind, m_skipReason.empty() ? "the position could not be read" : m_skipReason);
      else
        sources[positions.back()] = {entry, kind};
    }
  }
  NoteOtherKinds(list, {"POSSTOCK", "POSOPT", "POSMF", "STATUS"}, "positions of this kind are not imported");
  if (HasErrors()) {
    DeleteAll(positions);
    return false;
  }
  if (positions.empty()) return true;
  PortTable ports;
  const bool saved = ports.SavePositions(positions);
  Database* db = Database::Instance();
  if (!saved && !db->LastErrorEndsTransaction()) {
    // The positions left were refused one by one (a number beyond its
    // column): they are listed, the rest of the statement is stored.
    for (const DBData* refused : positions) {
      const auto source = sources.find(refused);
      if (source == sources.end()) continue;
      NoteSkipped(source->second.first, source->second.second, "the database refused it: " + db->LastErrorText());
    }
    DeleteAll(positions);
    return false;
  }
  DeleteAll(positions);
  if (!saved) NoteWriteFailed();
  return saved;
}

bool HOfxResponse::MapPosition(HTag* entry, std::vector<DBData*>& positions) {
  HTag* invPos = entry ? entry->GetFirstChild("INVPOS") : nullptr;
  if (!invPos) return false;
  auto record = std::make_unique<DBData>("port_schema");
  record->SetField("acct_id", m_acctId);
  const std::string side = OfxChildText(invPos, {"POSTYPE"});
  if (side == "SHORT") {
    record->SetField("port_type", static_cast<int>(TransTypeShort));
  } else if (side == "LONG") {
    record->SetField("port_type", static_cast<int>(TransTypeLong));
  } else {
    m_skipReason = "POSTYPE \"" + side + "\" is not known";
    return false;
  }
  if (!ResolveSecurity(invPos, *record)) return false;
  const std::string units = OfxChildText(invPos, {"UNITS"});
  record->SetField("port_open_qty", units);
  record->SetField("port_last_qty", units);
  record->SetField("port_value", OfxChildText(invPos, {"MKTVAL"}));
  positions.push_back(record.release());
  return true;
}

bool HOfxResponse::StoreBalances(HTag* statement) {
  HTag* balances = statement ? statement->GetFirstChild("INVBAL") : nullptr;
  if (!balances) return false;
  if (!CheckStatus(balances)) return false;
  // Like every other step: nothing is written once the response has a
  // recorded status error (a failed sign-on among them).
  if (HasErrors()) return false;
  auto* record = new DBData("accts_schema");
  record->SetField("acct_id", m_acctId);
  record->SetField("acct_cash_avail", OfxChildText(balances, {"AVAILCASH"}));
  record->SetField("acct_margin_balance", OfxChildText(balances, {"MARGINBALANCE"}));
  record->SetField("acct_short_balance", OfxChildText(balances, {"SHORTBALANCE"}));
  AccountsTable accounts;
  const bool saved = accounts.ModifyFields(m_acctId, record);  // takes the record
  Database* db = Database::Instance();
  if (!saved && !db->LastErrorEndsTransaction()) {
    // Balances beyond their columns are listed; the rest is stored.
    NoteSkipped(balances, "INVBAL", "the database refused it: " + db->LastErrorText());
    return false;
  }
  if (!saved) NoteWriteFailed();
  return saved;
}

bool HOfxResponse::ProcessTransactionList(HTag* tranList, std::vector<DBData*>& duplicates, int mode) {
  if (!CheckStatus(tranList)) return false;
  LoadKnownFitIds(tranList);
  std::vector<DBData*> records;
  bool result = MapTransactions(tranList, records, duplicates);
  if (mode == 1 && !records.empty()) {
    // Inside the response's transaction the pass runs on this thread: a
    // worker of its own would wait for the database this thread holds.
    TransTimeUpdater updater;
    updater.m_Kind = 2;
    updater.m_Records = &records;
    updater.m_Count = static_cast<int>(records.size());
    updater.RunWith(platform::ProgressReport());
  }
  if (HasErrors()) {
    DeleteAll(records);
    return false;
  }
  // The new trades that met a refused re-apply of their symbol's corporate
  // actions are left out, with the refusal; a trade dated after every
  // action of its symbol stays, and so does a trade before them that the
  // re-apply takes without the trades that refused it.
  std::set<const DBData*> refusedRecords;
  if (!m_leftOut.Empty()) {
    // The statement is read again for each try: a row a probe of an earlier
    // try left out stays out (by its list and its place in it).
    auto keyOf = [tranList](std::size_t i) {
      return std::to_string(reinterpret_cast<std::uintptr_t>(tranList)) + ":" + std::to_string(i);
    };
    std::vector<std::size_t> candidates, unit;
    std::set<std::string> searched;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string symbol = records[i]->GetField("sym_name");
      if (!m_leftOut.Names(symbol)) continue;
      // Every refused symbol with rows here is searched, those after its
      // actions too (a probe's search of them is settled only by a try).
      searched.insert(symbol);
      if (m_leftOut.LeftOutBefore(keyOf(i))) {
        refusedRecords.insert(records[i]);
        continue;
      }
      if (m_leftOut.LeavesOut(symbol, HDateTime(Trim(records[i]->GetField("trans_dttrade"))))) {
        candidates.push_back(i);
      } else {
        unit.push_back(i);
      }
    }
    std::vector<std::size_t> order(candidates.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Stores copies of the kept rows with the candidates added (the store
    // takes them as it stores them); with `ids`, the ids they were stored
    // under, in order.
    auto storeTried = [&](const std::vector<std::size_t>& added, std::vector<std::string>* ids) {
      std::vector<DBData*> tried;
      for (std::size_t i : unit) tried.push_back(new DBData(*records[i]));
      for (std::size_t a : added) tried.push_back(new DBData(*records[candidates[a]]));
      const std::size_t count = tried.size();
      std::string lastId;
      if (ids && !RefusedReapplyRows::LastId(lastId)) {
        DeleteAll(tried);
        return false;
      }
      HTransDAO store;
      bool refusedAny = false;
      const bool kept = store.InsertRecords(tried, [&refusedAny](const DBData&, const std::string&) {
        refusedAny = true;
      });
      DeleteAll(tried);
      if (!kept || refusedAny) return false;
      return !ids || (RefusedReapplyRows::StoredSince(lastId, *ids) && ids->size() == count);
    };
    bool canceled = false;
    const std::vector<std::size_t> refusedAt = m_leftOut.Find(
        searched, order,
        [&](const std::vector<std::size_t>& tried) {
          // The kept rows are stored first, then the tried ones.
          return RefusedReapplyRows::ProbeReapply(
              [&](std::vector<std::string>& ids) { return storeTried(tried, &ids); }, unit.size());
        },
        [&](const std::vector<std::size_t>& added) {
          return RefusedReapplyRows::TryReapply([&] { return storeTried(added, nullptr); });
        },
        RefusedReapplyRows::Steps(), canceled);
    for (std::size_t at : refusedAt) {
      refusedRecords.insert(records[candidates[at]]);
      m_leftOut.NoteLeftOut(keyOf(candidates[at]));
    }
  }
  for (auto it = records.begin(); !refusedRecords.empty() && it != records.end();) {
    const std::string symbol = (*it)->GetField("sym_name");
    if (!refusedRecords.count(*it)) {
      ++it;
      continue;
    }
    const std::string notice = m_leftOut.NoticeOf(symbol);
    NoteLeftOutTransaction(tranList, **it,
                           "the corporate actions of " + symbol + " could not be applied again with it: " +
                               (notice.empty() ? std::string("the re-apply was refused") : notice));
    delete *it;
    it = records.erase(it);
  }
  if (!records.empty()) {
    // An entry the database refuses (a number beyond its column, a date it
    // cannot hold) is left out and listed; the rest of the statement is
    // stored. Each row's symbol and whether it is a trade are kept to count
    // those stored: the store takes a row as it stores it and leaves the
    // refused ones.
    std::map<const DBData*, std::pair<std::string, bool>> kinds;
    for (const DBData* record : records) {
      const int position = StrToInt(record->GetField("trans_pos"));
      kinds[record] = {record->GetField("sym_name"),
                       position == TransPosOpen || position == TransPosClose || position == TransPosBoth};
    }
    HTransDAO store;
    const bool kept = store.InsertRecords(records, [this, tranList](const DBData& record, const std::string& reason) {
      NoteRefusedTransaction(tranList, record, reason);
    });
    for (const DBData* left : records) kinds.erase(left);
    for (const auto& [record, kind] : kinds) {
      if (!kind.first.empty()) m_storedSymbols.insert(kind.first);
      ++(kind.second ? m_storedTrades : m_storedOthers);
    }
    if (!kept) {
      NoteWriteFailed();
      result = false;
    }
    DeleteAll(records);
  }
  return result;
}

void HOfxResponse::NoteWriteFailed() {
  if (!m_writeFailed || m_writeError.empty())
    if (Database* db = Database::Instance()) m_writeError = db->LastErrorText();
  m_writeFailed = true;
}

void HOfxResponse::NoteRefusedTransaction(HTag* tranList, const DBData& record, const std::string& reason) {
  NoteLeftOutTransaction(tranList, record, "the database refused it: " + reason);
}

void HOfxResponse::NoteLeftOutTransaction(HTag* tranList, const DBData& record, const std::string& noted) {
  // The entry is found again by its FITID (the income of a reinvestment
  // carries the purchase's id with ":INC").
  // The entry in words, for the closing message.
  std::string fitId = record.GetField("trans_note_id");
  const std::string name =
      ImportRowName(record.GetField("trans_action"), record.GetField("trans_qty"), record.GetField("sym_name"),
                    record.GetField("trans_dttrade"), record.GetField("trans_unitprice"),
                    Trim(fitId).empty() ? std::string() : "FITID " + Trim(fitId));
  for (int pass = 0; pass < 2; ++pass) {
    if (tranList) {
      for (const auto& [kind, entries] : tranList->GetChildGroups()) {
        for (HTag* entry : entries) {
          for (std::initializer_list<const char*> path :
               {std::initializer_list<const char*>{"INVTRAN", "FITID"}, {"INVBUY", "INVTRAN", "FITID"},
                {"INVSELL", "INVTRAN", "FITID"}}) {
            if (OfxChildText(entry, path) != fitId) continue;
            NoteSkipped(entry, kind, noted);
            m_notImported.back().fitId = record.GetField("trans_note_id");
            m_notImported.back().name = name;
            return;
          }
        }
      }
    }
    const std::size_t suffix = fitId.rfind(":INC");
    if (suffix == std::string::npos || suffix + 4 != fitId.size()) break;
    fitId.erase(suffix);
  }
  OfxSkippedEntry skipped;
  skipped.statement = m_statementName;
  skipped.fitId = record.GetField("trans_note_id");
  skipped.security = record.GetField("sym_name");
  skipped.reason = noted;
  skipped.name = name;
  m_notImported.push_back(skipped);
}

void HOfxResponse::NoteSkipped(HTag* entry, const std::string& kind, const std::string& reason) {
  OfxSkippedEntry skipped;
  skipped.statement = m_statementName;
  skipped.kind = kind;
  skipped.reason = reason;
  if (entry) {
    for (std::initializer_list<const char*> path :
         {std::initializer_list<const char*>{"INVTRAN", "FITID"}, {"INVBUY", "INVTRAN", "FITID"},
          {"INVSELL", "INVTRAN", "FITID"}, {"STMTTRN", "FITID"}}) {
      skipped.fitId = OfxChildText(entry, path);
      if (!skipped.fitId.empty()) break;
    }
    for (std::initializer_list<const char*> path :
         {std::initializer_list<const char*>{"SECID", "UNIQUEID"}, {"INVBUY", "SECID", "UNIQUEID"},
          {"INVSELL", "SECID", "UNIQUEID"}, {"INVPOS", "SECID", "UNIQUEID"}, {"SECINFO", "SECID", "UNIQUEID"}}) {
      skipped.security = OfxChildText(entry, path);
      if (!skipped.security.empty()) break;
    }
    UnescapeAmp(skipped.security);
  }
  m_notImported.push_back(skipped);
}

void HOfxResponse::NoteOtherKinds(HTag* list, std::initializer_list<const char*> read, const std::string& reason) {
  if (!list) return;
  for (const auto& order : list->GetDocumentOrder()) {
    if (order.second != HTag::kOrderChildGroup) continue;
    const std::string& name = order.first;
    bool known = false;
    for (const char* kind : read)
      if (name == kind) known = true;
    if (known) continue;
    for (HTag* entry : ChildrenOf(list, name))
      if (entry->GetFirstChild("INVTRAN") || !entry->GetChildGroups().empty() || name.rfind("POS", 0) == 0)
        NoteSkipped(entry, name, reason);
  }
}

bool HOfxResponse::StoreSplits(HTag* tranList) {
  std::vector<DBData*> events;
  MapSplits(tranList, events);
  if (HasErrors()) {
    DeleteAll(events);
    return false;
  }
  Database* db = Database::Instance();
  // A replayed statement must not split a position twice.
  std::vector<DBData*> fresh;
  for (DBData* event : events) {
    bool known = IsStoredSplit(db, *event);
    for (const DBData* taken : fresh)
      if (!known && SameSplit(*taken, *event)) known = true;
    if (known) {
      delete event;
    } else {
      fresh.push_back(event);
    }
  }
  events.clear();
  if (fresh.empty()) return true;
  const bool saved = CorpEventTable::Instance()->InsertEvents(fresh);
  DeleteAll(fresh);
  if (!saved) NoteWriteFailed();
  return saved;
}
