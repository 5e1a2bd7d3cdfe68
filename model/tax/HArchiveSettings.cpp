#include "model/tax/HArchiveSettings.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <streambuf>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/EnumTypes.h"
#include "core/FileUtil.h"
#include "core/HTag.h"
#include "core/HTagReader.h"
#include "core/HTextString.h"
#include "core/Messages.h"
#include "core/ProgramGlobals.h"
#include "core/TextConv.h"
#include "core/WorkerThreads.h"
#include "ledgerbase/DBQueryResult.h"
#include "ledgerbase/DBTable.h"
#include "ledgerbase/Database.h"
#include "ledgerbase/HomeIdentity.h"
#include "ledgerbase/SqlLiteral.h"
#include "model/accounts/AccountsTable.h"
#include "model/accounts/AcctRptPref.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymboDAO.h"
#include "model/accounts/HSymbolCache.h"
#include "model/events/CorpActionEngine.h"
#include "model/events/CorpEventTable.h"
#include "model/events/StoreWithReapply.h"
#include "model/tax/ArchiveEvents.h"
#include "model/tax/ArchiveFileCheck.h"
#include "model/tax/ArchiveMarks.h"
#include "model/tax/ArchiveRestoreEvents.h"
#include "model/tax/HGroupManager.h"
#include "model/tax/HTaxGroup.h"
#include "model/tax/HTaxGroupPair.h"
#include "model/tax/HTaxSubGroup.h"
#include "model/transactions/HTranItem.h"
#include "model/transactions/HTransDAO.h"
#include "model/transactions/RemovedTransFile.h"
#include "model/transactions/TransActionRules.h"
#include "model/transactions/TransEditGuard.h"
#include "model/transactions/TransEditRestriction.h"
#include "model/transactions/TransStoreSql.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgressJob.h"
#include "platform/ReplacingFile.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kUnableToArchive = "Unable to archive prior transaction(s)";
const char* const kUnableToDelete = "Archive file created successfully but unable to delete prior transaction(s)";
const char* const kCannotParse = "Error in File. Cannot parse data.";
const char* const kRestoringCaption = "Restoring archived data...";
const char* const kPlainArchiveQuestion =
    "This archive file is neither encrypted nor authenticated: it cannot be checked for changes made since it "
    "was written. Restore it anyway?";
const char kPlainMark[4] = {'I', 'C', 'W', 'V'};
// The tables of an archive that link its trades to their corporate actions;
// a file without the link table was written before archives kept events.
const char* const kArchiveEventTable = "corp_event_table";
const char* const kArchiveLinkTable = "ca_trans_table";

// A file name of the folder itself, never a path of its own.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Whether the name can stand as a tag or attribute name of the archive's
// text and read back as it stands: letters, digits and underscores.
bool IsTagName(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// One table element of the archive appended to the text: the rows under
// their column names. Every value is escaped, so the text reads back into
// exactly these rows; false (nothing appended) when the table's, its
// schema's or a column's name could not read back as it was written.
bool DumpRows(std::string& out, const DBQueryResult& rows, const std::string& table) {
  std::string schema;
  Database::Instance()->getSchemaName(table, schema);
  const std::vector<std::string>& fields = rows.getFields();
  if (!IsTagName(table) || (!schema.empty() && !IsTagName(schema))) return false;
  std::vector<std::string> names;
  names.reserve(fields.size());
  for (const std::string& field : fields) {
    if (!IsTagName(field)) return false;
    names.push_back(' ' + field + "=\"");
  }
  // The marks a trade carries beyond its fields are written only where it
  // has them (a reader takes an absent one as none).
  std::vector<char> onlyWhenSet(names.size(), 0);
  for (size_t i = 0; i < fields.size(); ++i)
    onlyWhenSet[i] =
        fields[i] == "trans_made_by" || fields[i] == "trans_restored_from" || fields[i] == "trans_restored_home";
  out += "\t\t<table name=\"" + table + "\" schema=\"" + schema + "\" clear=\"no\">\n";
  for (const HRow& row : rows) {
    out += "\t\t\t<element";
    for (size_t i = 0; i < names.size() && i < row.size(); ++i) {
      if (onlyWhenSet[i] && row[i].empty()) continue;
      out += names[i];
      AppendEscapedTagValue(out, row[i]);
      out += '"';
    }
    out += "></element>\n";
  }
  out += "\t\t</table>\n";
  return true;
}

// The first table of the tree with the name; null when there is none.
HTag* TreeTable(HTag* tree, const char* name) {
  if (!tree) return nullptr;
  for (HTag* table : tree->GetChildren("table"))
    if (table && table->GetAttribute("name") == name) return table;
  return nullptr;
}

int FieldIndex(const DBQueryResult& rows, const std::string& name) {
  const std::vector<std::string>& fields = rows.getFields();
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i] == name) return static_cast<int>(i);
  return -1;
}

// The tree of the text, read in place (the text is taken over).
std::unique_ptr<HTag> ParseTagText(std::string text) {
  HTextString buffer(std::move(text));
  std::unique_ptr<HTag> tree;
  HTagReader reader;
  // A year's trades make a text of megabytes: it is read in parts, side by
  // side.
  if (!reader.ParseInParts(buffer, tree, WorkersFor(buffer.GetSize() / HTagReader::kLeastPerPart)) || !tree)
    return nullptr;
  return tree;
}

// The values of one attribute of the elements of a table of the tree.
bool TableValues(HTag* tree, const std::string& table, const std::string& attribute, std::set<std::string>& out) {
  bool found = false;
  for (HTag* child : tree->GetChildren("table")) {
    if (!child || child->GetAttribute("name") != table) continue;
    found = true;
    for (HTag* element : child->GetChildren("element"))
      if (element) out.insert(element->GetAttribute(attribute));
  }
  return found;
}

// What makes a stored trade the archive's trade it has the id of (an archive
// whose deletion never committed): its symbol, trade date and time, action,
// position, type, quantity and price.
const char* const kIdentityColumns[] = {"sym_name",  "trans_dttrade", "trans_action",   "trans_pos",
                                        "trans_type", "trans_qty",     "trans_unitprice"};

// One identity value in a form that does not depend on how the number or
// date was spelled.
std::string IdentityValue(const std::string& value, bool number) {
  const std::string trimmed = Trim(value);
  if (!number) return trimmed;
  char* end = nullptr;
  const double read = std::strtod(trimmed.c_str(), &end);
  if (trimmed.empty() || !end || *end != '\0') return trimmed;
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", read);
  return text;
}

std::string IdentityKey(std::int64_t account, const std::vector<std::string>& values) {
  std::string key = std::to_string(account);
  for (size_t i = 0; i < values.size(); ++i) {
    key += '\x1F';
    key += IdentityValue(values[i], i >= 2);
  }
  return key;
}

// How many ids go into one statement's list.
constexpr size_t kIdsPerStatement = 1000;

// Whether the ids (whole numbers as written) all read as numbers of their
// own and lie close together: their range holds at most twice as many ids
// again as there are, plus one statement's list. Gives them as numbers and
// their range.
bool IdsCloseTogether(const std::vector<std::string>& ids, std::unordered_set<std::int64_t>& numbers,
                      std::int64_t& lowest, std::int64_t& highest) {
  numbers.clear();
  if (ids.empty()) return false;
  numbers.reserve(ids.size());
  for (const std::string& id : ids) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), number);
    if (error != std::errc() || end != id.data() + id.size()) return false;
    if (numbers.empty() || number < lowest) lowest = number;
    if (numbers.empty() || number > highest) highest = number;
    numbers.insert(number);
  }
  const unsigned long long span = static_cast<unsigned long long>(highest) - static_cast<unsigned long long>(lowest);
  return span < 2 * numbers.size() + kIdsPerStatement;
}

// The archive trade an element of an archive's trade table stands for (its
// trades named here, ArchiveMarks.h): the one it was restored from, when it
// was (an archive of restored trades), else itself, in the numbering it is
// in.
std::string OriginOf(const HTag& element, const std::string& own) {
  std::string origin;
  if (!SqlWholeNumber(element.GetAttribute("trans_restored_from"), origin) || origin == "0" || origin[0] == '-')
    origin = Trim(element.GetAttribute("trans_id"));
  return MarkKey(element.GetAttribute("trans_restored_home"), own, origin);
}

// The trades of an archive's trade table that the accounts they go to hold
// already (accounts: the archive's account id -> the account restored into):
// a trade a restore brought back from the same archive trade (the id of
// the trade first archived, recorded in trans_restored_from and carried
// through backups and later archives, with the numbering that id is in),
// or, of a file written here, the archive trade itself still stored (its
// id, of the same account and identity: an archive whose deletion never
// committed). A different trade that only looks the same, or has the same
// id in another numbering, is not held. A trade a corporate action made of
// a held lot (links: the archive's link rows) is held with it, and so, in
// turn, is what an action made of that: the action here made its own lots
// of the held one already, or makes them in the restore's re-apply. (A
// restore's re-apply makes new lots for an action changed while they were
// archived; a later archive of them holds those lots, whose sources a
// restore of the first file brings back too.)
// The tree's trades are named here first (NameArchiveTradesHere). False when
// the accounts' trades cannot be read.
bool FindHeldTrades(HTag* trades, const ImportIds& accounts, std::vector<HTag*>& held,
                    std::set<std::int64_t>& holding, HTag* links) {
  held.clear();
  holding.clear();
  if (!trades || accounts.empty()) return true;
  std::string own;
  if (!ReadHomeIdentity(*Database::Instance(), own)) return false;
  const bool writtenHere = ArchiveWrittenHere(*trades);
  std::set<std::int64_t> targets;
  for (const auto& [oldId, newId] : accounts) targets.insert(newId);
  std::string list;
  for (const std::int64_t id : targets) list += (list.empty() ? "" : ",") + std::to_string(id);
  std::vector<std::string> oldIds;
  std::unordered_set<std::string> archived;
  for (HTag* element : trades->GetChildren("element")) {
    std::string id;
    if (writtenHere && element && SqlWholeNumber(element->GetAttribute("trans_id"), id)) oldIds.push_back(id);
    if (element) archived.insert(OriginOf(*element, own));
  }
  // By old id: the account holding it as restored, and the identity of the
  // stored trade of that id.
  std::map<std::string, std::set<std::int64_t>> restoredInto;
  std::map<std::string, std::string> storedAs;
  std::string columns = "trans_id, trans_restored_from, trans_restored_home, acct_id";
  for (const char* column : kIdentityColumns) columns += std::string(", ") + column;
  std::vector<std::string> values(std::size(kIdentityColumns));
  // The accounts' restored trades in one read (the column has no index of
  // its own: each list of ids would read every trade of the accounts again),
  // kept where they came from a trade of the archive.
  if (!archived.empty()) {
    const bool read = Database::Instance()->SelectEach(
        "select trans_restored_from, trans_restored_home, acct_id from trans_table where acct_id IN ( " + list +
            " ) and trans_restored_from IS NOT NULL",
        [&](const HRow& row) {
          if (row.size() < 3) return;
          const std::string from = MarkKey(row[1], own, row[0]);
          if (archived.count(from)) restoredInto[from].insert(StrToInt64(row[2]));
        },
        false, false, false);
    if (!read) return false;
  }
  // The stored trades of the archive's ids: by the ids' range in one read
  // when they lie close together (as a year's trades mostly do), keeping the
  // rows of those ids; else a list of ids at a time.
  const auto keepStored = [&](const HRow& row) {
    if (row.size() < values.size() + 4) return;
    const std::int64_t account = StrToInt64(row[3]);
    if (!Trim(row[1]).empty()) restoredInto[MarkKey(row[2], own, row[1])].insert(account);
    for (size_t i = 0; i < values.size(); ++i) values[i] = row[i + 4];
    storedAs[Trim(row[0])] = IdentityKey(account, values);
  };
  const std::string select = "select " + columns + " from trans_table where acct_id IN ( " + list + " ) and ";
  std::unordered_set<std::int64_t> numbers;
  std::int64_t lowest = 0, highest = 0;
  if (oldIds.empty()) {
    // A file written elsewhere: its ids name no trade here.
  } else if (IdsCloseTogether(oldIds, numbers, lowest, highest)) {
    const bool read = Database::Instance()->SelectEach(
        select + "trans_id BETWEEN " + std::to_string(lowest) + " AND " + std::to_string(highest),
        [&](const HRow& row) {
          if (!row.empty() && numbers.count(StrToInt64(row[0]))) keepStored(row);
        },
        false, false, false);
    if (!read) return false;
  } else {
    for (size_t first = 0; first < oldIds.size(); first += kIdsPerStatement) {
      std::string ids;
      for (size_t i = first; i < oldIds.size() && i < first + kIdsPerStatement; ++i)
        ids += (ids.empty() ? "" : ",") + oldIds[i];
      if (!Database::Instance()->SelectEach(select + "trans_id IN ( " + ids + " )", keepStored, false, false, false))
        return false;
    }
  }
  if (restoredInto.empty() && storedAs.empty()) return true;
  for (HTag* element : trades->GetChildren("element")) {
    if (!element) continue;
    const auto account = accounts.find(StrToInt64(element->GetAttribute("acct_id")));
    if (account == accounts.end()) continue;
    const std::string id = Trim(element->GetAttribute("trans_id"));
    auto restored = restoredInto.find(OriginOf(*element, own));
    bool isHeld = restored != restoredInto.end() && restored->second.count(account->second) != 0;
    if (!isHeld) {
      auto same = writtenHere ? storedAs.find(id) : storedAs.end();
      for (size_t i = 0; i < values.size(); ++i) values[i] = element->GetAttribute(kIdentityColumns[i]);
      isHeld = same != storedAs.end() && same->second == IdentityKey(account->second, values);
    }
    if (!isHeld) continue;
    held.push_back(element);
    holding.insert(account->second);
  }
  if (!links || held.empty()) return true;
  std::unordered_set<std::string> heldIds;
  for (const HTag* element : held) heldIds.insert(Trim(element->GetAttribute("trans_id")));
  std::unordered_map<std::string, HTag*> byId;
  for (HTag* element : trades->GetChildren("element"))
    if (element) byId.emplace(Trim(element->GetAttribute("trans_id")), element);
  for (bool grew = true; grew;) {
    grew = false;
    for (HTag* row : links->GetChildren("element")) {
      if (!row) continue;
      const std::string origin = Trim(row->GetAttribute("orig_trans_id"));
      if (origin.empty() || !heldIds.count(origin)) continue;
      for (const char* column : {"close_trans_id", "open_trans_id"}) {
        const std::string id = Trim(row->GetAttribute(column));
        if (id.empty() || id == origin || heldIds.count(id)) continue;
        const auto made = byId.find(id);
        if (made == byId.end()) continue;
        const auto account = accounts.find(StrToInt64(made->second->GetAttribute("acct_id")));
        if (account == accounts.end()) continue;
        heldIds.insert(id);
        held.push_back(made->second);
        holding.insert(account->second);
        grew = true;
      }
    }
  }
  return true;
}

// A copy of a tree (its node, attributes, text and children).
std::unique_ptr<HTag> CopyTree(const HTag& from) {
  auto to = std::make_unique<HTag>(from.GetName());
  to->ReserveAttributes(from.GetAttributes().size());
  for (const auto& [name, value] : from.GetAttributes()) to->SetAttribute(name, value);
  to->SetText(from.GetText());
  for (const auto& [name, children] : from.GetChildGroups())
    for (const HTag* child : children)
      if (child) to->AddChild(CopyTree(*child).release());
  return to;
}

// The ids of the archive's trades a restore would leave out whatever is
// asked (the trades corporate actions changed or deleted since had made,
// which the actions as they stand make in their place, and the events over
// them), with the held ones set aside as the restore sets them aside. Found
// by the restore's own plan, on a copy of the tree. False when it cannot
// be planned.
bool TradesLeftOutByPlan(HTag* tree, const std::vector<HTag*>& held, std::set<std::string>& out) {
  out.clear();
  std::unique_ptr<HTag> copy = CopyTree(*tree);
  std::set<std::string> heldIds;
  for (const HTag* element : held)
    if (element) heldIds.insert(Trim(element->GetAttribute("trans_id")));
  HTag* trades = TreeTable(copy.get(), "trans_table");
  HTag* accounts = TreeTable(copy.get(), "accts_table");
  HTag* symbols = TreeTable(copy.get(), "sym_table");
  if (!trades) return true;
  std::vector<HTag*> aside;
  for (HTag* element : trades->GetChildren("element"))
    if (element && heldIds.count(Trim(element->GetAttribute("trans_id")))) aside.push_back(element);
  for (HTag* element : aside)
    if (trades->DetachChild(element)) delete element;
  std::set<std::string> before;
  for (HTag* element : trades->GetChildren("element"))
    if (element) before.insert(Trim(element->GetAttribute("trans_id")));
  ArchiveEventRestore plan;
  if (ArchiveEventRestore::KeepsEvents(copy.get()) ? !plan.PlanActions(copy.get())
                                                   : !plan.PlanOldArchive(trades, accounts, symbols))
    return false;
  for (HTag* element : trades->GetChildren("element"))
    if (element) before.erase(Trim(element->GetAttribute("trans_id")));
  out = std::move(before);
  return true;
}

// The rows of a select as one table element of the archive; false when the
// select fails.
bool DumpSelect(std::string& out, const std::string& sql, const std::string& table) {
  DBQueryResult rows;
  return Database::Instance()->Select(sql, rows, false, false, false) && DumpRows(out, rows, table);
}

// What the archive keeps of the events of its trades, after the trades: the
// stored pairs of the trades (fixed and kept pairs), the corporate actions
// whose trades go whole (for reference: the events themselves stay) with
// their link rows, the option and journal events, and the mark-to-market
// events (for reference) with their link rows. A restore puts them back, so
// the trades return linked to their events and nothing is applied again.
// The stored pairs' ids are collected by the symbol of their archived trades
// (symbolOf: the symbol of each archived trade, by id) for the grouping.
bool DumpEventTables(std::string& out, const std::string& ids,
                     const std::unordered_map<std::string, std::string>& symbolOf,
                     std::map<std::string, std::set<std::int64_t>>& pairsBySymbol) {
  // Each side through its own index; the rows of one table alone, so that
  // their values come back as that table's columns give them.
  const char* const columns =
      "select grp_id, grp_qty, grp_st_gl, grp_lt_gl, grp_vlt_gl, grp_type, trans_id_open, trans_id_close, "
      "grp_open_qty, grp_locked from grp_table where ";
  DBQueryResult rows;
  std::set<std::string> written;
  for (const char* side : {"trans_id_open", "trans_id_close"}) {
    DBQueryResult pairs;
    if (!Database::Instance()->Select(columns + std::string(side) + " IN ( " + ids + " )", pairs, false, false, false))
      return false;
    if (rows.getFields().empty()) rows.setFields(pairs.getFields());
    for (const HRow& row : pairs)
      if (!row.empty() && written.insert(row[0]).second) rows.addData(row);
  }
  if (!DumpRows(out, rows, "grp_table")) return false;
  // A pair is dropped from the fixed grouping under the symbol of each of
  // its archived trades (a merger's two sides are of two symbols).
  const int open = FieldIndex(rows, "trans_id_open"), close = FieldIndex(rows, "trans_id_close");
  if (rows.size() > 0 && (open < 0 || close < 0)) return false;
  for (const HRow& row : rows)
    for (const int side : {open, close}) {
      if (side >= static_cast<int>(row.size())) continue;
      const auto symbol = symbolOf.find(row[side]);
      if (symbol != symbolOf.end()) pairsBySymbol[symbol->second].insert(StrToInt64(row[0]));
    }
  // The events of the link rows, by the ids those rows name (a short list);
  // each table still in its place in the text.
  auto eventIds = [](const DBQueryResult& links, std::string& list) {
    std::set<std::string> ids;
    for (const HRow& row : links) {
      std::string id;
      if (row.empty() || !SqlWholeNumber(row[0], id)) return false;
      ids.insert(id);
    }
    list.clear();
    for (const std::string& id : ids) list += (list.empty() ? "" : ",") + id;
    if (list.empty()) list = "NULL";
    return true;
  };
  DBQueryResult actionLinks, markLinks;
  std::string actions, marks;
  return Database::Instance()->Select("select event_id, close_trans_id, open_trans_id, orig_trans_id from "
                                      "ca_trans_table where close_trans_id IN ( " + ids + " )",
                                      actionLinks, false, false, false) &&
         eventIds(actionLinks, actions) &&
         DumpSelect(out,
                    "select event_id, event_type, event_multiple, event_divisor, event_price, event_date, sym_name, "
                    "sym_name_to, event_rem_price, event_desc, sym_name_root, ca_start_date, ca_end_date, old_basis, "
                    "new_basis, ca_range, ca_branch, frac_mgmt_type, tax_family_id, ca_seq_num, ca_num, "
                    "ca_change_date, ca_applied, ca_applied_date, ca_record_date from corp_event_table where "
                    "event_id IN ( " + actions + " )",
                    kArchiveEventTable) &&
         DumpRows(out, actionLinks, kArchiveLinkTable) &&
         DumpSelect(out,
                    "select event_id, event_type, event_date, event_qty, trans_id, gen_trans_id, gen_made from "
                    "event_table where trans_id IN ( " + ids + " ) order by event_id",
                    "event_table") &&
         Database::Instance()->Select("select event_id, open_trans_id, close_trans_id from m2m_trans_table where "
                                      "open_trans_id IN ( " + ids + " )",
                                      markLinks, false, false, false) &&
         eventIds(markLinks, marks) &&
         DumpSelect(out, "select event_id, event_date, acct_id from m2m_event_table where event_id IN ( " + marks + " )",
                    "m2m_event_table") &&
         DumpRows(out, markLinks, "m2m_trans_table");
}

// A stream over bytes held elsewhere (read in place, never copied).
class BytesInPlace : public std::streambuf {
 public:
  explicit BytesInPlace(std::string& bytes) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }

 protected:
  pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    const off_type base = from == std::ios_base::beg ? 0 : from == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
    const off_type target = base + offset;
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    return seekoff(off_type(position), std::ios_base::beg, which);
  }
};

// The whole file at once, in a buffer of its size; false when it cannot be
// read.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(platform::NativePath(path), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  bytes.resize(static_cast<size_t>(size));
  in.seekg(0);
  return size == 0 || static_cast<bool>(in.read(bytes.data(), size));
}

}  // namespace

HArchiveSettings::HArchiveSettings() = default;
HArchiveSettings::~HArchiveSettings() = default;

bool ReadArchiveText(const std::string& path, std::string& text, bool& plain) {
  plain = false;
  // The usual file: of the current cipher form under the current passphrase,
  // deciphered straight into the text.
  const std::string current = GetDataPassphrase();
  if (ReadCurrentFormTextFile(path, text, current)) return true;
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPlainMark, 4) == 0) {
    // The plain form: the mark, a 4-byte little-endian length, the text, and
    // nothing after it.
    if (bytes.size() < 8) return false;
    std::uint64_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
    if (bytes.size() != 8 + length) return false;
    text = bytes.substr(8);
    plain = true;
    return true;
  }
  std::vector<std::string> passphrases{current};
  if (current != g_strDataPassphrase) passphrases.emplace_back(g_strDataPassphrase);
  for (const std::string& passphrase : passphrases) {
    BytesInPlace buffer(bytes);
    std::istream stream(&buffer);
    EncryptedFileReader reader(stream, passphrase);
    std::string read;
    if (reader.IsOpen() && reader.IsDecrypted() && reader.ReadString(read) && reader.Remaining() == 0) {
      text = std::move(read);
      return true;
    }
  }
  return false;
}

namespace {

// Why the file gave no archive text (ReadArchiveText failed), as the user is
// told: it cannot be read, is empty, cut short, damaged, or no archive of
// this program (a text file, or a file under another passphrase).
std::string ArchiveReadFault(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return "The file cannot be read.";
  if (bytes.empty()) return "The file is empty.";
  const char* const cut = "The file is cut short: it ends before its data does.";
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPlainMark, 4) == 0) {
    std::uint64_t length = 0;
    for (int i = 0; i < 4 && 4 + i < static_cast<int>(bytes.size()); ++i)
      length |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
    if (bytes.size() < 8 || bytes.size() < 8 + length) return cut;
    return "The file is damaged: it holds more than its data.";
  }
  // A text (an enciphered file's first bytes are random, never all text).
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7F) || u == '\n' || u == '\r' || u == '\t';
      }))
    return "The file is not a tax archive: it holds plain text.";
  std::vector<std::string> passphrases{GetDataPassphrase()};
  if (passphrases[0] != g_strDataPassphrase) passphrases.emplace_back(g_strDataPassphrase);
  bool damaged = false;
  for (const std::string& passphrase : passphrases) {
    std::string text;
    EncryptedFileStatus status = EncryptedFileStatus::Unreadable;
    ReadEncryptedTextFile(path, text, passphrase, &status);
    damaged = damaged || status == EncryptedFileStatus::Damaged || status == EncryptedFileStatus::Ok;
  }
  if (!damaged)
    return "The file is not a tax archive of this program, or it was written under another passphrase.";
  // Every whole enciphered file is a number of 8-byte blocks long.
  if (bytes.size() % 8 != 0) return cut;
  return "The file is damaged: its contents changed since it was written.";
}

}  // namespace

bool HArchiveSettings::CollectArchivableTrades(const HDateTime& cutOff, std::set<std::string>& tradeIds) {
  tradeIds.clear();
  m_strRefusal.clear();
  m_KeptByEvents.clear();
  HGroupManager* manager = GetGroupManager();
  if (!manager) return false;
  manager->RegroupIfDirty();
  HTaxGroup* groups = manager->GetGroups();

  // 1. The trades dated on or before the cut-off, of the chosen account or of
  // the current client's accounts only.
  std::string sql = "select t.trans_id, t.acct_id from trans_table t, accts_table a where t.acct_id = a.acct_id and "
                    "t.trans_dttrade <= " +
                    transsql::UtcLiteral(cutOff);
  if (m_nAccountId != -1) {
    if (m_nAccountId < 1) return false;
    sql += " and t.acct_id = " + std::to_string(m_nAccountId);
  } else {
    std::string client;
    if (!SqlWholeNumber(HSession::Instance()->GetClientId(), client)) return false;
    sql += " and a.client_id = " + client;
  }
  DBQueryResult rows;
  if (!Database::Instance()->Select(sql, rows, false, false, false)) return false;
  std::set<std::string> candidates, accounts;
  for (const HRow& row : rows) {
    if (row.size() < 2) return false;
    candidates.insert(row[0]);
    accounts.insert(row[1]);
  }
  if (candidates.empty()) return true;
  // Lots cannot be told apart without the grouping.
  if (!groups) return false;

  // 2. What stays, by units of trades that leave together: the two trades
  // of every pair, the pairs a wash sale ties (a loss carried into a lot, or
  // out of one), and every event's trades (an event leaves whole, with the
  // later events over the lots it made). A unit stays when any of its trades
  // stays: a trade after the cut-off or of another account, a lot open at
  // the cut-off or closed after it, a loss whose replacement follows the
  // cut-off within 30 days.
  std::vector<ArchiveEvent> events;
  if (!ReadArchiveEvents(events)) return false;
  ArchiveUnits units;
  std::set<std::int64_t> washSources;
  manager->CollectWashSources(cutOff, washSources);
  std::vector<std::string> ids;
  auto idsOf = [](const HTaxGroupPair* pair, std::vector<std::string>& out) {
    out.clear();
    if (!pair) return;
    if (pair->m_Open) out.push_back(pair->m_Open->m_Id);
    if (pair->m_Close) out.push_back(pair->m_Close->m_Id);
  };
  auto seedUnlessGoing = [&](const std::string& id) {
    if (!candidates.count(id) || groups->GetQuantityClosedAfter(id, cutOff) > 0.0) units.Seed(id);
  };
  for (const auto& [symbol, pair] : *groups) {
    idsOf(pair, ids);
    if (ids.empty()) continue;
    units.Join(ids);
    if (pair->m_GroupType == GroupTypeOpenOnly || washSources.count(pair->m_Id) != 0) units.Seed(ids[0]);
    for (const std::string& id : ids) seedUnlessGoing(id);
    std::vector<std::string> other;
    for (const HTaxSubGroupOpen& sub : pair->m_BasisSubGroups) {
      idsOf(sub.m_OtherPair, other);
      if (!other.empty()) units.Join(ids[0], other[0]);
    }
    for (const HTaxSubGroupClose& sub : pair->m_WashSubGroups) {
      idsOf(sub.m_OtherPair, other);
      if (!other.empty()) units.Join(ids[0], other[0]);
    }
  }
  for (const ArchiveEvent& event : events) {
    const std::vector<std::string> trades(event.trades.begin(), event.trades.end());
    units.Join(trades);
    for (const std::string& id : trades)
      if (!candidates.count(id)) units.Seed(id);
  }

  // 3. The rest goes.
  for (const std::string& id : candidates)
    if (!units.Stays(id)) tradeIds.insert(id);
  // The events that keep trades of the chosen years, for the message.
  for (const ArchiveEvent& event : events) {
    size_t kept = 0;
    for (const std::string& id : event.trades)
      if (candidates.count(id) && !tradeIds.count(id)) ++kept;
    if (kept > 0)
      m_KeptByEvents.push_back("The " + event.name + " kept " + std::to_string(kept) +
                               (kept == 1 ? " trade" : " trades") + " (it is archived only whole)");
  }

  // 4. A made lot, or a trade an action closed, leaves only with its whole
  // event: asked of every trade that goes, whatever found it.
  // Read by account, in one statement each, where that can be done;
  // otherwise trade by trade.
  std::map<std::string, int> codes;
  bool byAccount = true;
  for (const std::string& account : accounts)
    if (byAccount) byAccount = TransEditGuard::GetAccountRestrictions(account, codes);
  if (byAccount) {
    for (auto code = codes.begin(); code != codes.end();)
      code = tradeIds.count(code->first) ? std::next(code) : codes.erase(code);
  } else {
    codes.clear();
    TransEditGuard::StoredRestrictions(std::vector<std::string>(tradeIds.begin(), tradeIds.end()), codes);
  }
  // Links that could not be read tell nothing: the archive fails closed.
  for (const auto& [id, code] : codes)
    if (code == kTransEditGroupsUnread) {
      tradeIds.clear();
      return false;
    }
  std::set<std::string> covered;
  for (const ArchiveEvent& event : events) {
    bool goes = false;
    std::string held;
    for (const std::string& id : event.trades) {
      if (tradeIds.count(id))
        goes = true;
      else if (held.empty())
        held = id;
    }
    if (!goes) continue;
    if (!held.empty()) {
      m_strRefusal = "The " + event.name + " is archived only whole, and " + ArchiveTradeText(held) +
                     " stays. Nothing was archived.";
      tradeIds.clear();
      return false;
    }
    covered.insert(event.trades.begin(), event.trades.end());
  }
  for (const auto& [id, code] : codes) {
    if ((code != kTransEditMadeByAction && code != 8) || covered.count(id)) continue;
    const std::string action = ArchiveActionHolding(id);
    m_strRefusal = (action.empty() ? "The corporate action that holds " + ArchiveTradeText(id)
                                   : "The " + action + ", which holds " + ArchiveTradeText(id) + ",") +
                   " cannot be archived whole: its other trades cannot be found. Nothing was archived.";
    tradeIds.clear();
    return false;
  }
  return true;
}

std::string ArchiveCounts::Text() const {
  std::vector<std::string> parts;
  if (trades > 0) parts.push_back(std::to_string(trades) + (trades == 1 ? " trade" : " trades"));
  if (others > 0)
    parts.push_back(std::to_string(others) + (others == 1 ? " other entry" : " other entries") +
                    " (income, interest, cash or expenses)");
  if (parts.empty()) return "nothing";
  return parts.size() == 1 ? parts[0] : parts[0] + " and " + parts[1];
}

void ArchiveCounts::CountAction(int action) {
  const int position = TransPosOfAction(action);
  if (position == TransPosOpen || position == TransPosClose)
    ++trades;
  else
    ++others;
}

std::string HArchiveSettings::RestoredMessage() const {
  std::string text = "Archived data restored successfully.";
  if (m_restored.Total() == 0 && m_strNotice.empty())
    return text + "\nNo transaction was restored: the archive held accounts only.";
  if (m_restored.Total() == 0)
    text += "\nNo transaction was restored.";
  else
    text += "\n" + m_restored.Text() + (m_restored.Total() == 1 ? " was" : " were") + " restored.";
  const auto trades = [](std::size_t count) { return std::to_string(count) + (count == 1 ? " trade" : " trades"); };
  if (m_held > 0)
    text += "\n" + trades(m_held) + " of the archive " + (m_held == 1 ? "was" : "were") +
            " here already and " + (m_held == 1 ? "was" : "were") + " not restored again.";
  if (m_leftForActions > 0 || m_madeAgain > 0)
    text += "\n" + trades(m_leftForActions) + " of the archive, made by corporate actions changed or deleted since, " +
            (m_leftForActions == 1 ? "was" : "were") + " not restored; the corporate actions as they stand now made " +
            trades(m_madeAgain) + " in their place.";
  return m_strNotice.empty() ? text : text + "\n\n" + m_strNotice;
}

namespace {
// What killed archives left beside the file about to be written: the new
// files of this program's replacing writes whose process is gone, and the
// "<file>.tmp" an earlier version wrote, when it is a regular file (never
// followed through a link) that reads as an enciphered archive, which no
// other program writes.
void RemoveLeftTemporaries(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  platform::RemoveUnfinishedReplacements(slash == std::string::npos ? std::string(".") : path.substr(0, slash));
  const std::string old = path + ".tmp";
  std::error_code error;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(old, error))) return;
  std::string text;
  bool plain = true;
  if (ReadArchiveText(old, text, plain) && !plain) std::filesystem::remove(old, error);
}
}  // namespace

bool HArchiveSettings::Archive(const HDateTime& cutOff, const std::string& folder, const std::string& fileName) {
  HSession* session = HSession::Instance();
  session->SaveClientData();
  m_strMessage = kUnableToArchive;
  m_archived = ArchiveCounts();
  ArchiveCounts moved;
  if (folder.empty() || !IsPlainName(fileName)) return false;
  const std::string nativeFolder = platform::NativePath(folder);
  if (!DirectoryExists(nativeFolder)) MakeDirectory(nativeFolder);
  const std::string path = platform::NativePath(folder + "\\" + fileName);

  std::set<std::string> trades;
  if (!CollectArchivableTrades(cutOff, trades)) {
    if (!m_strRefusal.empty()) m_strMessage = std::string(kUnableToArchive) + ".\n" + m_strRefusal;
    return false;
  }
  std::vector<std::string> tradeList(trades.begin(), trades.end());
  std::string joined;
  JoinStrings(tradeList, joined);

  // The text: the client's accounts, then the symbols and the trades.
  DBQueryResult accounts;
  AccountsTable accountStore;
  if (!accountStore.GetClientAccountRows(accounts, session->GetClientId())) return false;
  // Broker sign-on names, account numbers and passwords never travel in an
  // archive: a restore finds the account by its name and keeps its own.
  std::vector<int> secretColumns;
  for (const char* column : {"acct_pass", "acct_username", "acct_num"})
    if (const int index = FieldIndex(accounts, column); index >= 0) secretColumns.push_back(index);
  const int idColumn = FieldIndex(accounts, "acct_id");
  if (idColumn < 0) return false;
  std::vector<std::string> accountIds;
  for (HRow& row : accounts) {
    for (const int column : secretColumns)
      if (column < static_cast<int>(row.size())) row[column].clear();
    if (idColumn < static_cast<int>(row.size())) accountIds.push_back(row[idColumn]);
  }
  // The text is built once, in one buffer the size of what the rows need.
  std::string text;
  text.reserve(std::size_t{1} << 16);
  // The file names the database it is written in, so that a restore into
  // another one can tell an action it never held from one deleted since.
  std::string home;
  if (!MakeHomeIdentity(*Database::Instance(), home)) return false;
  text += "\t<Database home=\"" + home + "\">\n";
  if (!DumpRows(text, accounts, "accts_table")) return false;
  std::set<std::string> symbols, tradeAccounts;
  std::map<std::string, std::set<std::int64_t>> pairsBySymbol;
  if (!trades.empty()) {
    DBQueryResult tradeRows;
    // With their marks: a restored trade names the archive trade it came
    // from, so that restoring this file and that one never brings it twice.
    if (!HTransDAO().GetTransactionsByIds(joined, tradeRows, true) ||
        tradeRows.size() != static_cast<int>(trades.size()))
      return false;
    const int actionColumn = FieldIndex(tradeRows, "trans_action");
    const int tradeIdColumn = FieldIndex(tradeRows, "trans_id");
    const int symbolColumn = FieldIndex(tradeRows, "sym_name");
    const int accountColumn = FieldIndex(tradeRows, "acct_id");
    if (actionColumn < 0 || tradeIdColumn < 0 || symbolColumn < 0 || accountColumn < 0) return false;
    // The rows read are the chosen trades, each once.
    std::set<std::string> read, traded;
    std::unordered_map<std::string, std::string> symbolOf;
    symbolOf.reserve(tradeRows.size());
    for (const HRow& row : tradeRows) {
      if (static_cast<int>(row.size()) <= std::max({actionColumn, tradeIdColumn, symbolColumn, accountColumn}) ||
          !read.insert(row[tradeIdColumn]).second)
        return false;
      moved.CountAction(StrToInt(row[actionColumn]));
      traded.insert(row[symbolColumn]);
      symbolOf.emplace(row[tradeIdColumn], row[symbolColumn]);
      tradeAccounts.insert(row[accountColumn]);
    }
    if (read != trades) return false;
    // The symbols of the trades and their underlyings.
    DBQueryResult symbolRows;
    if (!HSymboDAO().GetSymbolsNamed(symbolRows, traded)) return false;
    const int nameColumn = FieldIndex(symbolRows, "sym_name");
    for (const HRow& row : symbolRows)
      if (nameColumn >= 0 && nameColumn < static_cast<int>(row.size())) symbols.insert(row[nameColumn]);
    // About the size of the text they make: each row's values with their
    // names, the element's marks and a margin for escapes.
    std::size_t size = text.size();
    for (const HRow& row : tradeRows) {
      size += 64 + 24 * row.size();
      for (const std::string& value : row) size += value.size();
    }
    text.reserve(size + size / 8 + (std::size_t{1} << 16));
    if (!DumpRows(text, symbolRows, "sym_table") || !DumpRows(text, tradeRows, "trans_table")) return false;
    if (!DumpEventTables(text, joined, symbolOf, pairsBySymbol)) return false;
  }
  text += "\t</Database>\n";

  // The file is finished under a temporary name and read back before
  // anything is deleted, as Restore reads it: it must decipher under the
  // data passphrase, its authentication code must hold, it must hold the
  // text byte for byte, and its tree must pass the restore's own check. A
  // file Restore would refuse takes nothing out. Only a regular file at the
  // chosen path is replaced.
  if (!platform::IsReplaceablePath(path)) return false;
  // The temporary name is one the clean-up of a folder knows as ours: what a
  // kill left of an earlier archive here goes now, and this one's, should
  // it be killed, at the next archive into the folder or start.
  RemoveLeftTemporaries(path);
  const std::string temp = platform::UnfinishedPathFor(path);
  auto dropTemp = [&temp]() {
    std::error_code error;
    std::filesystem::remove(temp, error);
    return false;
  };
  const auto notWritten = [this, &path](const std::string& reason) {
    if (!reason.empty())
      m_strMessage = std::string(kUnableToArchive) + ".\nThe archive file " + path + " could not be written: " +
                     reason + ". Nothing was archived.";
  };
  const std::string passphrase = GetDataPassphrase();
  std::string writeFailure;
  if (!WriteEncryptedTextFile(temp, text, passphrase, true, &writeFailure)) {
    notWritten(writeFailure);
    return dropTemp();
  }
  // The tree read back is let go of beside the deletion.
  std::unique_ptr<SideWork> letGo;
  {
    std::string readBack;
    bool plain = false;
    if (!ReadArchiveText(temp, readBack, plain) || plain || readBack != text) return dropTemp();
    std::string().swap(text);
    std::unique_ptr<HTag> tree = ParseTagText(std::move(readBack));
    if (!tree) return dropTemp();
    std::string problem;
    bool readFailed = false;
    const bool holds = CheckArchiveTree(tree.get(), problem, &readFailed);
    letGo = std::make_unique<SideWork>([tree = tree.release()] { delete tree; });
    if (!holds && readFailed) {
      m_strMessage = std::string(kUnableToArchive) + ".\nThe database could not be read to check the archive file "
                     "written for them (" + problem + "). Nothing was archived.";
      return dropTemp();
    }
    if (!holds) {
      if (!problem.empty())
        m_strMessage = std::string(kUnableToArchive) + ".\nThe archive file written for them would not restore: " +
                       problem + ". Nothing was archived.";
      return dropTemp();
    }
  }
  std::error_code renameError;
  std::filesystem::rename(temp, path, renameError);
  if (renameError) {
    notWritten(renameError.message());
    return dropTemp();
  }
  // The archive's place in its folder reaches the disk before the trades go.
  platform::SyncFolderOf(path);

  // The trades go and the accounts are marked, together.
  Database* db = Database::Instance();
  bool deleted = db->BeginTransaction();
  // The archive's own right: an event's trades go whole (chosen so above);
  // nothing is queued to be applied again, since every event whose trades
  // go, goes whole, and every other stays as it is.
  if (deleted && !trades.empty())
    deleted = HTransDAO(TradeWriteRight::Archive()).DeleteTransactions(joined, false, false, &tradeAccounts);
  if (deleted) {
    if (m_nAccountId == -1) {
      for (const std::string& id : accountIds)
        if (deleted) deleted = accountStore.SetArchived(id, true);
    } else {
      deleted = accountStore.SetArchived(std::to_string(m_nAccountId), true);
    }
  }
  if (deleted) deleted = RemovalStepAllowed("archive commit");
  if (!deleted) {
    db->EndTransaction(2);
    m_strMessage = kUnableToDelete;
    return false;
  }
  if (!db->EndTransaction(1)) {
    m_strMessage = kUnableToDelete;
    return false;
  }
  // The stored pairs of the archived trades leave the fixed grouping at
  // once, and their symbols are regrouped.
  if (HGroupManager* manager = GetGroupManager())
    for (const auto& [symbol, ids] : pairsBySymbol) manager->RemoveFixedGroups(symbol, ids);
  for (const std::string& symbol : symbols) NotifyRecordChanged(symbol);
  m_strMessage.clear();
  m_archived = moved;
  return true;
}

int RestoreArchiveWorker(std::unique_ptr<HTag> tree, const platform::ProgressReport& progress,
                         const std::string& clientId, ArchiveCounts* restored, ArchiveRestoreNotes* notes) {
  ArchiveCounts stored;
  progress.SetPercent(5);
  if (!tree) return 0;
  bool accountsImported = false;
  ArchiveEventRestore events;
  const bool keepsEvents = ArchiveEventRestore::KeepsEvents(tree.get());
  // Like any change of trades: what the file holds goes back linked as it
  // was, and the restored trades' symbols are applied again from each
  // trade's date, in the same transaction (an action entered, changed or
  // deleted while they were archived is so brought in; what an unchanged
  // action made stays under its ids). A refused or failed re-apply stores
  // nothing.
  // What the restore did besides storing: the archive's trades held
  // already, those left for the actions changed since, and the accounts the
  // trades went to (where the re-apply's new lots are counted).
  std::size_t heldCount = 0, leftForActions = 0;
  std::set<std::int64_t> intoAccounts;
  const auto tradeElements = [&tree]() {
    std::size_t count = 0;
    for (HTag* table : tree->GetChildren("table"))
      if (table && table->GetAttribute("name") == "trans_table") count += table->GetChildren("element").size();
    return count;
  };
  // The trades stored before: every trade of a higher id is this restore's.
  std::int64_t lastBefore = 0;
  {
    DBQueryResult last;
    if (!Database::Instance()->Select("select coalesce(max(trans_id), 0) from trans_table", last, false, false,
                                      false) ||
        last.size() != 1 || last[0].empty())
      return 0;
    lastBefore = StrToInt64(last[0][0]);
  }
  // The ids the write gave the archive's rows, which the step after the
  // re-apply maps through too.
  IdMaps maps;
  auto write = [&]() {
    maps.clear();
    heldCount = leftForActions = 0;
    intoAccounts.clear();
    const std::size_t archivedTrades = tradeElements();
    // Each trade records the archive trade it stands for in this home's
    // terms.
    if (!NameArchiveTradesHere(tree.get())) return false;
    if (keepsEvents && !events.PlanActions(tree.get())) return false;
    // The trades that went with the actions, not those that went with the
    // events over their lots (named apart).
    leftForActions = archivedTrades - tradeElements() - events.EventTradesOut();
    HTag* accountTable = TreeTable(tree.get(), "accts_table");
    HTag* symbolTable = TreeTable(tree.get(), "sym_table");
    for (HTag* table : tree->GetChildren("table")) {
      if (!table) continue;
      const std::string& name = table->GetAttribute("name");
      bool ok = true;
      if (name == "accts_table") {
        AccountsTable accounts;
        accountsImported = true;
        ok = accounts.ImportFromTag(table, maps, clientId);
        auto imported = maps.find("accts_table");
        if (ok && imported != maps.end())
          for (const auto& [oldId, newId] : imported->second)
            if (ok) ok = accounts.SetArchived(std::to_string(newId), false);
      } else if (name == "sym_table") {
        ok = HSymboDAO().ImportFromTag(table);
      } else if (name == "trans_table") {
        // Trades the accounts hold already (restored before, or an archive
        // whose deletion never committed) are not stored a second time.
        auto accounts = maps.find("accts_table");
        std::vector<HTag*> held;
        std::set<std::int64_t> holding;
        if (accounts != maps.end())
          ok = FindHeldTrades(table, accounts->second, held, holding, TreeTable(tree.get(), kArchiveLinkTable));
        for (HTag* element : held)
          if (table->DetachChild(element)) delete element;
        heldCount = held.size();
        if (accounts != maps.end())
          for (const auto& [oldId, newId] : accounts->second) intoAccounts.insert(newId);
        // An archive written before archives kept events: its trades of an
        // applied corporate action are linked back, or left out.
        if (ok && !keepsEvents) ok = events.PlanOldArchive(table, accountTable, symbolTable);
        // Every stored value comes back as it was archived: no total is
        // recomputed from the quantity and price.
        if (ok)
          for (HTag* element : table->GetChildren("element"))
            if (element) stored.CountAction(StrToInt(element->GetAttribute("trans_action")));
        HTransDAO store(TradeWriteRight::Archive());
        // Each trade comes back under the id the archive took from it, where
        // that id is free.
        store.SetKeepFreeIds(true);
        // Each trade records the id it had in the archive.
        // With the marks of the actions that made them, when their link
        // rows' marks are known before.
        if (ok && keepsEvents && events.MarksKnownBeforeTrades(tree.get()))
          ok = store.InsertTreeAsStored(
              table, maps, "trans_restored_from",
              [&](const std::set<std::int64_t>& stored, std::map<std::int64_t, std::int64_t>& marks) {
                events.MarksOfLinks(tree.get(), stored, marks);
              });
        else if (ok)
          ok = store.InsertTreeAsStored(table, maps, "trans_restored_from");
        if (ok && !keepsEvents) ok = events.StorePlanned(maps);
      } else if (keepsEvents) {
        ok = events.RestoreTable(table, maps);
      }
      if (!ok) return false;
    }
    // The actions' links and marks as stored: the re-apply reads them.
    if (events.ChangedActions() && !CorpEventTable::Reload()) return false;
    return RemovalStepAllowed("restore commit");
  };
  // After the re-apply, in the same transaction: the events over lots an
  // action changed since had made are made again on the lots it makes now.
  auto remake = [&]() {
    if (!events.RemakeEvents(maps, [&stored](int action) { stored.CountAction(action); })) return false;
    stored.trades -= std::min(stored.trades, events.OptionsTakenBack());
    return true;
  };
  const StoredChange change = StoreWithReapply(write, remake);
  if (!change.Stored()) {
    // Caches that saw rows of the rolled-back transaction read them again.
    HSymbolCache::Invalidate(SymbolReloadAll, {});
    CorpEventTable::Reload();
    if (accountsImported)
      if (AcctRptPrefTable* prefs = AcctRptPrefTable::Instance()) prefs->Load();
    if (notes && change.outcome != StoredChange::kWriteFailed) notes->refusal = change.RefusalText();
  }
  if (change.Stored() && notes) {
    notes->leftOut = events.LeftOut();
    notes->replaced = events.Replaced();
    notes->eventsLeftOut = events.EventsLeftOut();
    notes->eventsRemade = events.EventsRemade();
    notes->storedActions = events.StoredActions();
    notes->changedActions = events.ChangedActions();
    notes->held = heldCount + events.RemadeHeld();
    notes->leftForActions = leftForActions;
    // The lots the re-apply made: trades of this restore, made by an
    // action, that came from no archive trade.
    notes->madeAgain = 0;
    if (leftForActions > 0 && !intoAccounts.empty()) {
      std::string list;
      for (const std::int64_t id : intoAccounts) list += (list.empty() ? "" : ",") + std::to_string(id);
      DBQueryResult made;
      if (Database::Instance()->Select("select count(*) from trans_table where trans_id > " +
                                           std::to_string(lastBefore) + " and acct_id IN ( " + list +
                                           " ) and trans_made_by IS NOT NULL and trans_restored_from IS NULL",
                                       made, false, false, false) &&
          made.size() == 1 && !made[0].empty())
        notes->madeAgain = static_cast<std::size_t>(StrToInt64(made[0][0]));
    }
  }
  if (notes) notes->tree = std::move(tree);
  tree.reset();
  if (change.Stored() && restored) *restored = stored;
  progress.SetPercent(100);
  return change.Stored() ? 1 : 0;
}

int HArchiveSettings::AskAboutHeldTrades(HTag* tree) {
  HTag* trades = TreeTable(tree, "trans_table");
  HTag* accountTable = TreeTable(tree, "accts_table");
  HTag* symbolTable = TreeTable(tree, "sym_table");
  if (!trades || !accountTable || !NameArchiveTradesHere(tree)) return kHeldGoOn;
  // The accounts the restore goes into: of the current client, by name, when
  // exactly one has the name (as the accounts' import finds them).
  std::string client;
  if (!SqlWholeNumber(HSession::Instance()->GetClientId(), client)) return kHeldGoOn;
  ImportIds accounts;
  std::map<std::int64_t, std::string> names;
  std::vector<std::string> newAccounts;
  for (HTag* element : accountTable->GetChildren("element")) {
    if (!element) continue;
    DBQueryResult matches;
    if (!Database::Instance()->Select("select acct_id from accts_table where acct_name = " +
                                          SqlText(element->GetAttribute("acct_name")) + " and client_id = " + client,
                                      matches, false, false, false) ||
        matches.size() != 1 || matches[0].empty()) {
      newAccounts.push_back(element->GetAttribute("acct_name"));
      continue;
    }
    const std::int64_t id = StrToInt64(matches[0][0]);
    accounts[StrToInt64(element->GetAttribute("acct_id"))] = id;
    names[id] = element->GetAttribute("acct_name");
  }
  std::vector<HTag*> held;
  std::set<std::int64_t> holding;
  if (!FindHeldTrades(trades, accounts, held, holding, TreeTable(tree, kArchiveLinkTable)) || held.empty())
    return kHeldGoOn;
  const auto quoted = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& name : list) text += (text.empty() ? "\"" : ", \"") + ReadStoredText(name) + "\"";
    return text;
  };
  std::vector<std::string> holdingNames;
  for (const std::int64_t id : holding) holdingNames.push_back(names[id]);
  const std::string named = quoted(holdingNames);
  const size_t total = trades->GetChildren("element").size();
  // Of the others, those the restore leaves out whatever the answer: the
  // trades of corporate actions changed or deleted since (and of the events
  // over them) are never restored; the actions as they stand make theirs.
  // A trade an action made of a held lot is held with it only where that
  // action still makes it: the plan is made beside the lots held by their own
  // marks, so the trades of an action changed since count as left out.
  std::vector<HTag*> heldByMark;
  std::set<std::int64_t> holdingByMark;
  std::set<std::string> leftOut;
  if (!FindHeldTrades(trades, accounts, heldByMark, holdingByMark, nullptr) ||
      (total > heldByMark.size() && !TradesLeftOutByPlan(tree, heldByMark, leftOut)))
    leftOut.clear();
  {
    std::vector<HTag*> stillHeld;
    for (HTag* element : held)
      if (!leftOut.count(Trim(element->GetAttribute("trans_id")))) stillHeld.push_back(element);
    held.swap(stillHeld);
  }
  const size_t others = total - held.size() - std::min(leftOut.size(), total - held.size());

  // What the restore would still bring: the other trades, accounts it
  // creates, the archive marks it lifts and symbols not stored yet.
  std::vector<std::string> rest;
  if (others > 0) rest.push_back(std::to_string(others) + " other transaction(s)");
  if (!newAccounts.empty()) rest.push_back("the account(s) " + quoted(newAccounts) + ", which are not here");
  std::vector<std::string> archived;
  for (const auto& [oldId, id] : accounts) {
    DBQueryResult mark;
    if (!Database::Instance()->Select("select acct_archived from accts_table where acct_id = " + std::to_string(id),
                                      mark, false, false, false) ||
        mark.size() != 1 || mark[0].empty() || StrToInt64(mark[0][0]) != 0)
      archived.push_back(names[id]);
  }
  if (!archived.empty()) rest.push_back("the archived mark of the account(s) " + quoted(archived) + ", which goes");
  size_t newSymbols = 0;
  if (symbolTable)
    for (HTag* element : symbolTable->GetChildren("element")) {
      if (!element) continue;
      DBQueryResult found;
      if (!Database::Instance()->Select(
              "select count(*) from sym_table where sym_name = " + SqlText(element->GetAttribute("sym_name")), found,
              false, false, false) ||
          found.size() != 1 || found[0].empty() || StrToInt64(found[0][0]) == 0)
        ++newSymbols;
    }
  if (newSymbols > 0) rest.push_back(std::to_string(newSymbols) + " security(ies) not stored here");

  const std::string before = " transaction(s) in this archive are already in the account(s) " + named +
                             ": they were restored before, or their archiving did not finish.";
  // The trades left out whatever the answer, when there are such.
  const std::string never =
      leftOut.empty() ? std::string()
                      : " " + std::to_string(leftOut.size()) +
                            " other transaction(s) of it were made by corporate actions changed or deleted since "
                            "(or by events over the lots they made) and are not restored: the actions as they "
                            "stand make their own.";
  if (rest.empty()) {
    ShowMessage((leftOut.empty() ? "All " + std::to_string(total) : std::to_string(held.size()) + " of the " +
                                                                       std::to_string(total)) +
                    before + never + " Nothing else of the archive is left to restore, so nothing was restored.",
                platform::kMbIconInformation);
    return kHeldNothingLeft;
  }
  std::string left;
  for (const std::string& item : rest) left += (left.empty() ? "" : "; ") + item;
  const std::string question = std::to_string(held.size()) + " of the " + std::to_string(total) + before +
                               " They will not be restored a second time." + never + "\n\nLeft to restore: " + left +
                               ".\n\nRestore the rest of the archive?";
  return ShowMessage(question, platform::kMbYesNo | platform::kMbIconWarning | platform::kMbDefButton2) ==
                 platform::kIdYes
             ? kHeldGoOn
             : kHeldDeclined;
}

bool HArchiveSettings::Restore(const std::string& path) {
  m_restored = ArchiveCounts();
  m_held = m_leftForActions = m_madeAgain = 0;
  m_strNotice.clear();
  m_bCancelled = false;
  m_bReported = false;
  m_bNothingLeft = false;
  std::string text;
  bool plain = false;
  std::unique_ptr<HTag> tree;
  std::string fault;
  if (ReadArchiveText(path, text, plain))
    tree = ParseTagText(std::move(text));
  else
    fault = ArchiveReadFault(path);
  if (!tree || tree->GetChildren("table").empty()) {
    // One message, naming the file and what is wrong with it: nothing was
    // restored.
    if (fault.empty())
      fault = tree ? "The file holds no archived tables." : "The file's data is not that of a tax archive.";
    m_strMessage = std::string(kCannotParse) + "\n" + fault;
    ShowMessage(m_strMessage + "\n\n" + path, platform::kMbIconError);
    m_bReported = true;
    return false;
  }
  // A file that does not hold together is refused whole, before anything
  // of it is stored or asked about.
  std::string problem;
  bool readFailed = false;
  if (!CheckArchiveTree(tree.get(), problem, &readFailed)) {
    m_strMessage = readFailed ? "Unable to restore archived data.\nThe database could not be read to check the file "
                                "against it (" + problem + "). Nothing was restored."
                              : "This archive file cannot be restored: " + problem + ". Nothing was restored.";
    ShowMessage(m_strMessage + "\n\n" + path, platform::kMbIconError);
    m_bReported = true;
    return false;
  }
  if (plain &&
      ShowMessage(kPlainArchiveQuestion, platform::kMbYesNo | platform::kMbIconWarning | platform::kMbDefButton2) !=
          platform::kIdYes) {
    m_bCancelled = true;
    return false;
  }
  // Nothing vouches for what a plain file says a trade was restored from:
  // each of its trades stands for the trade it is in the file, so a mark it
  // carries can never hide an archive's own trades from a later restore.
  if (plain)
    if (HTag* trades = TreeTable(tree.get(), "trans_table"))
      for (HTag* element : trades->GetChildren("element"))
        if (element) element->RemoveAttribute("trans_restored_from");

  // Trades of the archive that the accounts it goes to hold already are not
  // restored again; the user is told what is left and asked whether to
  // restore it, or told that nothing is left.
  switch (AskAboutHeldTrades(tree.get())) {
    case kHeldDeclined:
      m_bCancelled = true;
      return false;
    case kHeldNothingLeft:
      // The user has been told that the archive is here already.
      m_bReported = true;
      m_bNothingLeft = true;
      return false;
    default:
      break;
  }

  // The symbols of the restored trades, read before the worker takes the tree.
  std::set<std::string> symbols;
  TableValues(tree.get(), "trans_table", "sym_name", symbols);
  const std::string clientId = HSession::Instance()->GetClientId();
  auto shared = std::make_shared<std::unique_ptr<HTag>>(std::move(tree));
  auto counts = std::make_shared<ArchiveCounts>();
  auto notes = std::make_shared<ArchiveRestoreNotes>();
  const bool restored = platform::RunWithProgress(
      kRestoringCaption, [shared, clientId, counts, notes](const platform::ProgressReport& report) {
        return RestoreArchiveWorker(std::move(*shared), report, clientId, counts.get(), notes.get()) == 1;
      });
  // The tree is let go of on a thread of its own, beside what follows.
  SideWork letGo([tree = notes->tree.release()] { delete tree; });
  if (!restored) {
    if (!notes->refusal.empty()) {
      // The re-apply refused the restore: nothing was stored, and the user
      // is told why.
      m_strMessage = "Unable to restore archived data.\n\n" + notes->refusal;
      ShowMessage(m_strMessage, platform::kMbIconError);
      m_bReported = true;
    }
    return false;
  }
  m_restored = *counts;
  m_held = notes->held;
  m_leftForActions = notes->leftForActions;
  m_madeAgain = notes->madeAgain;
  if (!notes->leftOut.empty()) {
    m_strNotice = "This archive was written before archives kept their events. These events cannot be told apart "
                  "from the trades alone: each was left out whole, so that none is adjusted a second time or comes "
                  "back in half, and its trades stay in the archive file:";
    for (const std::string& line : notes->leftOut) m_strNotice += "\n  " + line;
  }
  if (!notes->replaced.empty()) {
    m_strNotice += std::string(m_strNotice.empty() ? "" : "\n\n") +
                   "These corporate actions were changed or deleted since the archive was written; the restored "
                   "trades were adjusted by the corporate actions as they stand now:";
    for (const std::string& action : notes->replaced) m_strNotice += "\n  " + action;
  }
  if (!notes->eventsLeftOut.empty()) {
    m_strNotice += std::string(m_strNotice.empty() ? "" : "\n\n") +
                   "These events were not restored; their trades stay in the archive file:";
    for (const std::string& line : notes->eventsLeftOut) m_strNotice += "\n  " + line;
  }
  if (!notes->eventsRemade.empty()) {
    m_strNotice += std::string(m_strNotice.empty() ? "" : "\n\n") +
                   "These events were made again on the lots the corporate actions as they stand now make:";
    for (const std::string& line : notes->eventsRemade) m_strNotice += "\n  " + line;
  }
  if (!notes->storedActions.empty()) {
    m_strNotice += std::string(m_strNotice.empty() ? "" : "\n\n") +
                   "These corporate actions were written into the archive by another database and were never "
                   "in this one; they were stored with their trades as the archive holds them:";
    for (const std::string& action : notes->storedActions) m_strNotice += "\n  " + action;
  }
  if (notes->changedActions) CorpEventTable::Reload();
  // The restored accounts come with their report methods, which the exports
  // read from the cache.
  if (AcctRptPrefTable* prefs = AcctRptPrefTable::Instance()) prefs->Load();
  HDataManager::Instance()->OpenGroupings();
  // The restored trades join the pairs: their symbols are re-applied and
  // regrouped, then the screens refresh.
  for (const std::string& symbol : symbols)
    if (!symbol.empty()) NotifyRecordChanged(symbol);
  NotifyAllPages();
  return true;
}
