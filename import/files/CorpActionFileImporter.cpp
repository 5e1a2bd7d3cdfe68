/*
 * Turns a comma-separated file of corporate actions into stored corporate events and a message for
 * the user. The text is parsed into m_Source, whose rows are first checked and thinned out by
 * action type, then built into event records and stored one by one. Both stages collect refused
 * rows in m_ErrorLines, which ends up in an error file. Unusable files are turned away before the
 * first insert; after storing, the event table, the managers and the screens are refreshed in that
 * order, and a failure there is added to the message without undoing the stored events.
 */
#include "import/files/CorpActionFileImporter.h"

#include <utility>

#include "core/EnumTypes.h"
#include "core/HDateTime.h"
#include "core/HDataSource.h"
#include "core/TextConv.h"
#include "import/HTransImporter.h"
#include "import/ImportFollowUp.h"
#include "import/files/FileImportShared.h"
#include "model/accounts/HSymbolExports.h"
#include "model/events/CorpEventImportHandler.h"
#include "model/events/CorpEventTable.h"
#include "platform/MessageBox.h"
#include "screens/ChangeNotification.h"

namespace {

const char* const kLineEnd = "\r\n";

// The columns every action type requires.
const char* const kAlwaysRequired[] = {"sym_name", "event_date", "event_type", "ca_seq_num", "ca_record_date"};

// corp_event_table column -> slot of the event row.
const std::map<std::string, int>& ColumnSlots() {
  // Only these columns reach an event record; BuildEventRecord passes over any other heading. The
  // map is built once, on the first call.
  static const std::map<std::string, int> slots = {
      {"ca_change_date", CorpActionRow::kCaChangeDate}, {"ca_num", CorpActionRow::kCaNum},
      {"ca_record_date", CorpActionRow::kCaRecordDate}, {"ca_seq_num", CorpActionRow::kCaSeqNum},
      {"event_date", CorpActionRow::kEventDate},        {"event_desc", CorpActionRow::kEventDesc},
      {"event_divisor", CorpActionRow::kEventDivisor},  {"event_multiple", CorpActionRow::kEventMultiple},
      {"event_rem_price", CorpActionRow::kEventRemPrice}, {"event_type", CorpActionRow::kEventType},
      {"frac_mgmt_type", CorpActionRow::kFracMgmtType}, {"new_basis", CorpActionRow::kNewBasis},
      {"old_basis", CorpActionRow::kOldBasis},          {"sym_name", CorpActionRow::kSymName},
      {"sym_name_to", CorpActionRow::kSymNameTo},
  };
  return slots;
}

}  // namespace

const char* const CorpActionFileImporter::kInvalidActionType = "Invalid Action Type.";
const char* const CorpActionFileImporter::kRequiredDataMissing = "Required data missing.";
const char* const CorpActionFileImporter::kUnableToSave = "Unable to save this record";

CorpActionFileImporter::CorpActionFileImporter() = default;

// Defined here and not in the header because m_Source points to a type the header only declares;
// unique_ptr needs the complete type to delete it.
CorpActionFileImporter::~CorpActionFileImporter() = default;

bool CorpActionFileImporter::Run(std::string path) {
  HChunkBuffer buffer;
  if (!ReadFile(path, buffer)) return false;
  return ImportText(buffer);
}

// Uses an importer of its own for each call. A successful import still gets the warning icon when
// notices are part of its message.
bool CorpActionFileImporter::RunAndReport(const std::string& path) {
  CorpActionFileImporter importer;
  const bool ok = importer.Run(path);
  platform::PresentMessage(importer.GetMessage(), platform::ApplicationTitle(),
                           platform::kMbOk | (ok && !importer.m_NoticesTold ? platform::kMbIconInformation
                                                                             : platform::kMbIconWarning));
  return ok;
}

// Sets m_Message only on failure; after a successful read the text is left to ImportText.
bool CorpActionFileImporter::ReadFile(const std::string& path, HChunkBuffer& buffer) {
  switch (ReadImportFile(path, buffer)) {
    case ImportFileRead::kCannotOpen: m_Message = "Invalid path or file name."; return false;
    case ImportFileRead::kEmpty: m_Message = "Selected File is empty!"; return false;
    case ImportFileRead::kRead: break;
  }
  return true;
}

bool CorpActionFileImporter::ParseFile(HTextSource& text) {
  m_Source = std::make_unique<CorpEventImportHandler>(new HLineReader(','));
  try {
    // Whatever Load throws ends here as a message and a false result, so no parse error leaves the
    // importer as an exception.
    m_Source->Load(text);
  } catch (ITableParser::ErrorCode) {
    m_Message = "Invalid File Format!";
    return false;
  } catch (...) {
    m_Message = "Invalid File Format!";
    return false;
  }
  // A value the program's export wrote as text with a leading apostrophe (it
  // would read as a formula) is read as the value it was written from.
  for (HRow& row : m_Source->GetRows())
    for (std::string& cell : row) cell = SpreadsheetCellValue(cell);
  return true;
}

// Every return of false lies before StoreEvents, so false means that nothing was stored. True says
// nothing about the number of rows: a file whose rows were all rejected also gives true.
bool CorpActionFileImporter::ImportText(HTextSource& text) {
  m_ErrorLines.str(std::string());
  m_ErrorFilePath.clear();
  if (!ParseFile(text)) return false;
  // A heading with fewer than three columns is refused as a whole, before any row is looked at.
  if (m_Source->GetHeaderMap().size() < 3) {
    m_Message = "Invalid Data Format!";
    return false;
  }
  if (m_Source->GetRows().empty()) {
    m_Message = "File is Empty!";
    return false;
  }
  if (!CheckRows()) {
    m_Message = "Invalid Data Format!";
    return false;
  }
  // What the engine could not apply to the stored events is told in the
  // import's message, not after each event.
  CorporateActionNoticesHold notices;
  // Must run while the notices object above is alive. That object also has to last until
  // WithCorporateActionNotices at the end, so do not narrow its scope.
  StoreEvents();

  CorpEventTable::Instance();
  CorpEventTable::Reload();
  // The managers reload (the corporate actions applied again, the symbols
  // regrouped), then every screen refreshes. The events are stored whatever
  // fails here: that is told with them.
  const std::string followUp = RunAfterStoring([] {
    // The managers go first so that the screens redraw from reloaded data. A failure in either
    // step comes back as text in followUp.
    HTransImporter::ReloadAllManagers();
    HTransImporter::NotifyScreens();
  });

  // A single rejected row is enough to pass this test, since its line holds at least the reason
  // and a line end. Without rejected rows no file is written and m_ErrorFilePath stays empty.
  if (m_ErrorLines.str().size() > 1) {
    m_ErrorFilePath = GetImportExportFolder() + "Import_Corporate_Actions_" + DateTimeToStamp(HDateTime::Now()) + ".csv";
    m_Message = ImportErrorMessage(m_ErrorFilePath, WriteErrorFile(m_ErrorFilePath));
  } else {
    m_Message = "Corporate Actions imported successfully";
  }
  // The order builds the text up: the import result, then the failed refresh around it, then the
  // notices.
  if (!followUp.empty()) m_Message = StoredThenFailedMessage(m_Message, followUp);
  // What the actions could not be applied to is told with them.
  m_Message = WithCorporateActionNotices(m_Message, &m_NoticesTold);
  return true;
}

// The keys are in lower case, and CheckRows lowers the cell before it looks it up, so the case
// used in the file does not matter. A value without a display text is left out and cannot be
// matched.
void CorpActionFileImporter::BuildEventTypeNames(std::map<std::string, int>& names) const {
  names.clear();
  for (int value = CorpEventTypeSplit; value <= CorpEventTypeLiquidation; ++value) {
    std::string text;
    GetEnumFriendlyString(text, "CorpEventType", value);
    if (!text.empty()) names[ToLower(text)] = value;
  }
}

// Gives each action type the columns it must have and those that are cleared even if the file
// fills them. A column in neither set passes through as it is: a split may carry event_rem_price
// but need not. For a spin-off, five columns of its own and the five common ones make ten
// required.
void CorpActionFileImporter::BuildColumnRules(std::map<int, ColumnRule>& rules) const {
  rules.clear();
  auto add = [&rules](int type, std::set<std::string> required, std::set<std::string> emptied) {
    ColumnRule& rule = rules[type];
    rule.required = std::move(required);
    for (const char* column : kAlwaysRequired) rule.required.insert(column);
    rule.emptied = std::move(emptied);
  };
  for (int type : {CorpEventTypeSplit, CorpEventTypeRevSplit})
    add(type, {"event_divisor", "event_multiple", "frac_mgmt_type"}, {"sym_name_to", "old_basis", "new_basis"});
  add(CorpEventTypeMerge, {"event_divisor", "event_multiple", "sym_name_to"}, {"old_basis", "new_basis"});
  add(CorpEventTypeSpinOff, {"event_divisor", "event_multiple", "sym_name_to", "old_basis", "new_basis"},
      {"event_rem_price"});
  add(CorpEventTypeEquivalentSymbols, {"sym_name_to"},
      {"frac_mgmt_type", "event_divisor", "event_multiple", "event_rem_price", "old_basis", "new_basis"});
  for (int type : {CorpEventTypeReturnCapital, CorpEventTypeLiquidation})
    add(type, {"event_rem_price"},
        {"frac_mgmt_type", "event_divisor", "event_multiple", "sym_name_to", "old_basis", "new_basis"});
}

// Works in two steps per row, clearing the emptied columns and then testing the required ones.
// Rejected rows are written to the error lines at once; the others are moved to a new list that
// replaces the old one at the end.
bool CorpActionFileImporter::CheckRows() {
  std::map<std::string, int> typeNames;
  BuildEventTypeNames(typeNames);
  std::map<int, ColumnRule> rules;
  BuildColumnRules(rules);

  const std::map<std::string, int>& header = m_Source->GetHeaderMap();
  auto actionColumn = header.find("event_type");
  if (actionColumn == header.end()) return false;

  std::vector<HRow>& rows = m_Source->GetRows().m_Rows;
  std::vector<HRow> kept;
  kept.reserve(rows.size());
  for (HRow& row : rows) {
    auto type = typeNames.find(ToLower(m_Source->GetField(row, "event_type")));
    if (type == typeNames.end()) {
      RejectRow(row, kInvalidActionType);
      continue;
    }
    auto rule = rules.find(type->second);
    // A type that has a name but no rule is treated like an unknown one, so a new action type also
    // needs an entry in BuildColumnRules.
    if (rule == rules.end()) {
      RejectRow(row, kInvalidActionType);
      continue;
    }
    for (const std::string& column : rule->second.emptied) {
      auto index = header.find(column);
      // A row may be shorter than the heading, so the index is checked before the cell is touched.
      if (index != header.end() && static_cast<size_t>(index->second) < row.size()) row[index->second].clear();
    }
    bool complete = true;
    for (const std::string& column : rule->second.required) {
      // A column absent from the heading counts as missing data, not as a fault of the file:
      // without ca_record_date every row that gets this far is rejected, yet CheckRows still
      // returns true.
      if (header.count(column) == 0 || m_Source->GetField(row, column).empty()) {
        complete = false;
        break;
      }
    }
    if (!complete) {
      RejectRow(row, kRequiredDataMissing);
      continue;
    }
    kept.push_back(std::move(row));
  }
  rows = std::move(kept);
  return true;
}

void CorpActionFileImporter::StoreEvents() {
  const std::map<std::string, int>& header = m_Source->GetHeaderMap();
  if (header.count("event_type") == 0 || header.count("sym_name") == 0) return;
  // Working on a local copy lets the default be filled in without changing m_InsertEvent.
  std::function<bool(CorpActionRow&)> insert = m_InsertEvent;
  if (!insert) insert = [](CorpActionRow& record) { return CorpEventTable::Instance()->insert(record); };
  for (HRow& row : m_Source->GetRows()) {
    CorpActionRow record;
    // BuildEventRecord has already written the row with its reason, so rejecting it again here
    // would list it twice.
    if (!BuildEventRecord(row, record)) continue;
    // A row the store refuses goes to the error file like any other.
    if (!insert(record)) RejectRow(row, kUnableToSave);
  }
}

// Fills the record column by column in header order, then has the table validate it. On false the
// row has been rejected and the record must not be stored.
bool CorpActionFileImporter::BuildEventRecord(HRow& row, CorpActionRow& record) {
  CorpEventTable* events = CorpEventTable::Instance();
  // The header map is ordered by column name, which the rules below rely on:
  // ca_num comes before sym_name, sym_name before sym_name_to.
  for (const auto& [column, index] : m_Source->GetHeaderMap()) {
    auto slot = ColumnSlots().find(column);
    if (slot == ColumnSlots().end()) continue;
    // Cells beyond the end of a short row read as empty.
    const std::string cell = static_cast<size_t>(index) < row.size() ? row[index] : std::string();
    if (column == "event_type") {
      const int type = GetEnumValue("CorpEventType", cell);
      if (type < CorpEventTypeSplit || type > CorpEventTypeLiquidation) {
        RejectRow(row, kInvalidActionType);
        return false;
      }
      // The record takes the number of the type, not the text the file shows.
      record.Set(slot->second, std::to_string(type));
    } else if (column == "frac_mgmt_type") {
      const int fractions = GetEnumValue("FractMgmtType", cell);
      // A text that matches no fraction type is stored as empty and does not reject the row by
      // itself.
      record.Set(slot->second, fractions < 0 ? std::string() : std::to_string(fractions));
    } else if (column == "sym_name") {
      record.Set(CorpActionRow::kSymName, cell);
      record.Set(CorpActionRow::kSymNameTo, cell);
      record.Set(CorpActionRow::kSymNameRoot, cell);
      // Replaces any ca_num taken from the file: for a symbol with two events the new one gets 3.
      // The target name set above is only a default, which a sym_name_to column overwrites later
      // in the loop.
      record.Set(CorpActionRow::kCaNum, std::to_string(events->CountEventsOfSymbol(cell) + 1));
    } else {
      record.Set(slot->second, cell);
    }
  }
  std::string reason;
  // Validation comes before the zeros are filled in, so it sees a missing ratio as blank and not
  // as 0.
  if (!events->Validate(record, reason)) {
    RejectRow(row, reason);
    return false;
  }
  // The table keeps a quantity for every event: the types without a ratio
  // store 0 for the ratio they do not have, as root events do.
  for (int slot : {CorpActionRow::kEventMultiple, CorpActionRow::kEventDivisor})
    if (Trim(record.Get(slot)).empty()) record.Set(slot, "0");
  return true;
}

void CorpActionFileImporter::RejectRow(HRow& row, const std::string& reason) {
  // The reason is added to a copy, which leaves the caller's row at its own length. Taking the row
  // out of the import is up to the caller.
  HRow line(row);
  line.push_back(reason);
  std::string text;
  AppendErrorLine(text, line, kLineEnd);
  m_ErrorLines << text;
}

std::string CorpActionFileImporter::BuildErrorHeading() const {
  // The rejected rows stand as the file wrote them: under its own heading,
  // in its order, with the reason last.
  HRow heading = m_Source ? m_Source->GetHeading() : HRow();
  heading.push_back("Import_Error");
  std::string text;
  AppendErrorLine(text, heading, kLineEnd);
  return text;
}

bool CorpActionFileImporter::WriteErrorFile(const std::string& path) {
  // Heading and collected lines go out as one text; the result lets ImportText word its message by
  // whether the file could be written.
  return WriteImportErrorFile(path, BuildErrorHeading() + m_ErrorLines.str());
}
