#include "import/HTransFileSource.h"

#include <map>
#include <string>
#include <utility>

#include "core/TextConv.h"
#include "model/transactions/TransRecord.h"

namespace {

// Heading prefix -> transaction column. Searched in the map's (byte) order;
// the first prefix that begins the lowered heading decides.
const std::map<std::string, std::string>& HeadingPrefixes() {
  static const std::map<std::string, std::string> prefixes = {
      {"acc", "acct_id"},
      {"act", "trans_action"},
      {"am", "trans_total"},
      {"basis", "trans_baseadj"},
      {"com", "trans_commission"},
      {"date s", "trans_dtsettle"},
      {"date t", "trans_dttrade"},
      {"date_s", "trans_dtsettle"},
      {"date_t", "trans_dttrade"},
      {"des", "sym_desc"},
      {"ex", "trans_exassadj"},
      {"fed", "trans_fed_tax"},
      {"fx", "trans_fx"},
      {"id", "trans_note_id"},
      {"mis", "trans_misc_fee"},
      {"not", "trans_note_user"},
      {"pr", "trans_unitprice"},
      {"q", "trans_qty"},
      {"sec", "trans_sec_fee"},
      {"sym", "sym_name"},
      {"trade da", "trans_dttrade"},
      {"trade_da", "trans_dttrade"},
  };
  return prefixes;
}

// Whole headings that other programs write for a column of their own name.
std::string ReplaceWholeHeading(const std::string& heading) {
  const std::string lowered = ToLower(heading);
  if (lowered == "security") return "Symbol";
  if (lowered == "type") return "Acti";
  if (lowered == "date") return "Date Transacted";
  return heading;
}

}  // namespace

HTransFileSource::HTransFileSource(HLineReader* reader) : HDataSource(reader) {
  m_Captions = HeadingPrefixes();
  m_RequiredColumns = {"trans_dttrade", "trans_type", "sym_name", "trans_qty", "trans_unitprice"};
  SetSchema("trans_schema");
  // The importer builds each transaction row in the room of its file row
  // (HTransImporter::BuildRowsTaking): every row gets that room when read.
  if (m_Reader) m_Reader->SetRowCapacity(TransColumnCount);
}

HTransFileSource::~HTransFileSource() = default;

bool HTransFileSource::Load(HTextSource& source) {
  m_ErrorKind = 0;
  try {
    return HDataSource::Load(source);
  } catch (ErrorCode code) {
    m_ErrorKind = code;
    return false;
  }
}

void HTransFileSource::ReadHeadings(HRow& row) {
  bool anyFitted = false;
  for (size_t i = 0; i < row.size(); ++i) {
    const std::string heading = ReplaceWholeHeading(row[i]);
    const std::string lowered = ToLower(heading);
    bool recognised = false;
    for (const auto& [prefix, column] : m_Captions) {
      if (lowered.compare(0, prefix.size(), prefix) != 0) continue;
      anyFitted = true;
      recognised = m_Columns.emplace(column, static_cast<int>(i)).second;
      break;
    }
    if (!recognised) m_Columns.emplace("extra " + heading, static_cast<int>(i));
  }
  row.clear();
  // A heading row of which nothing fitted still offers every column, after
  // the file's own fields.
  if (!anyFitted) {
    int next = static_cast<int>(m_Columns.size());
    for (const auto& [prefix, column] : m_Captions)
      if (m_Columns.emplace(column, next).second) ++next;
  }
}

void HTransFileSource::OnRow(HRow& row) {
  if (IsDroppedSingleField(row)) return;
  if (m_RowCount == 0) {
    m_RowCount = 1;
    ReadHeadings(row);
  } else {
    if (row.size() < m_Columns.size()) row.resize(m_Columns.size());
    m_DataRows.push_back(std::move(row));
  }
  ++m_RowCount;
}
