/*
 * Turns a reply's text into table rows laid out by a schema, and words the errors for the user.
 * Parse lets the base class drive the reading, which hands each line to OnRow: the first row
 * settles which column each field belongs to, later rows are checked, rearranged and appended.
 * Failures leave OnRow as exceptions, and Parse turns them into a kind and a line. The derived
 * classes supply just the heading names, the schema and the key columns.
 */
#include "import/prices/HPriceReplySource.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "core/Messages.h"
#include "core/TextConv.h"
#include "model/accounts/HCurrencyRateHandler.h"
#include "platform/StringTable.h"

namespace {

constexpr unsigned int kStrWrongHeading = 61273;
constexpr unsigned int kStrShortRow = 61274;
constexpr unsigned int kStrEmptyField = 61287;
constexpr unsigned int kStrImportError = 61294;

void RegisterReplyStrings() {
  // The first string answers for all four, since they are registered together.
  if (!platform::LoadStringById(kStrWrongHeading).empty()) return;
  platform::RegisterStrings({
      {kStrWrongHeading,
       "Incorrect Column Header.\nHeaders must include Security, \nType, Quantity, Price, Date, and Commission."},
      {kStrShortRow, "Incorrect number of columns was encountered on line %d."},
      {kStrEmptyField, "Field is empty on line %d."},
      {kStrImportError,
       "There was an error while importing your file.\nThis occurs if the file does not match the settings of "
       "the import profile.\nTry changing the import settings. For example make sure the Field Separator "
       "selected matches the one used within the file.\nIf the problem persists then the file may be corrupt."},
  });
}

// Replaces the first %d only; a format without one comes back unchanged.
std::string WithLine(const std::string& format, int line) {
  const size_t at = format.find("%d");
  if (at == std::string::npos) return format;
  return format.substr(0, at) + std::to_string(line) + format.substr(at + 2);
}

// The number in the text of each line that the line reader hands on (a line
// whose fields are all empty is skipped by it), from 1.
std::vector<int> HandedLineNumbers(const HTextSource& source, char separator) {
  std::vector<int> numbers;
  const std::string text = source.Substring(0, source.GetSize());
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ++number;
    // A skipped line is counted but not listed: "a,b", an empty line and "1,2" give {1, 3}.
    if (text.find_first_not_of(std::string(" \t\r\"") + separator, start) < end) numbers.push_back(number);
    start = end + 1;
  }
  return numbers;
}

}  // namespace

HReplySource::HReplySource(HLineReader* reader, const std::map<std::string, std::string>& captions,
                           const std::string& schemaName, const std::set<std::string>& keyColumns)
    : HDataSource(reader), m_KeyColumns(keyColumns) {
  m_Captions = captions;
  SetSchema(schemaName);
}

HReplySource::~HReplySource() = default;

bool HReplySource::Parse(HTextSource& source, HTable* target) {
  m_ErrorKind = kNoError;
  m_ErrorLine = 0;
  m_HeadingCount = 0;
  m_KeyPositions.clear();
  const std::vector<int> lineNumbers =
      m_Reader ? HandedLineNumbers(source, m_Reader->GetSeparator()) : std::vector<int>();
  try {
    Init(source, target);
  } catch (ErrorCode code) {
    // The base class's codes are kept by number, so they have to agree with ErrorKind.
    m_ErrorKind = static_cast<int>(code);
    // m_RowCount holds the rows finished before the failing one, hence the one added.
    m_ErrorLine = m_RowCount + 1;
  } catch (ErrorKind kind) {
    m_ErrorKind = static_cast<int>(kind);
    m_ErrorLine = m_RowCount + 1;
  }
  if (m_ErrorKind == kNoError && m_RowCount == 0) {
    // No heading line at all.
    m_ErrorKind = kWrongHeading;
    m_ErrorLine = 1;
  }
  // The line as the text counts it, blank lines included.
  if (m_ErrorKind != kNoError && m_ErrorLine >= 1 && static_cast<size_t>(m_ErrorLine) <= lineNumbers.size())
    m_ErrorLine = lineNumbers[m_ErrorLine - 1];
  return m_ErrorKind == kNoError;
}

void HReplySource::OnRow(HRow& row) {
  if (m_RowCount == 0) {
    HDataSource::OnRow(row);  // maps the headings or throws kInvalidHeading
    m_HeadingCount = m_FileColumns.size();
    for (const std::string& column : m_KeyColumns) {
      auto position = m_SchemaColumns.find(column);
      if (position != m_SchemaColumns.end()) m_KeyPositions.insert(position->second);
    }
    return;
  }
  if (IsDroppedSingleField(row)) return;
  if (row.size() < m_HeadingCount) throw kTooFewFields;
  // The size check above keeps row[field] in range. A key column that no heading names has no
  // field here and is not checked.
  for (size_t field = 0; field < m_FileColumns.size(); ++field)
    if (m_KeyPositions.count(m_FileColumns[field]) && Trim(row[field]).empty()) throw kEmptyField;
  // Starts at the full schema width with empty cells, so columns without a heading stay empty.
  HRow mapped(m_SchemaColumns.size());
  for (size_t field = 0; field < row.size() && field < m_FileColumns.size(); ++field) {
    const int position = m_FileColumns[field];
    // If two headings map to one column, the later field wins.
    if (position >= 0 && static_cast<size_t>(position) < mapped.size()) mapped[position] = std::move(row[field]);
  }
  if (m_Destination) m_Destination->push_back(std::move(mapped));
  ++m_RowCount;
}

HPriceReplySource::HPriceReplySource(HLineReader* reader)
    : HReplySource(reader,
                   {{"symbol", "sym_name"},
                    {"date", "sym_exp_date"},
                    {"price", "sym_cur_price"},
                    {"description", "sym_desc"}},
                   "sym_schema", {"sym_name", "sym_cur_price"}) {}

HPriceReplySource::~HPriceReplySource() = default;

// The temporary handlers are built only to read their heading map and schema name; the key columns
// given here are names from that schema.
HCurrencyReplySource::HCurrencyReplySource(HLineReader* reader)
    : HReplySource(reader, HCurrencyRateHandler(nullptr).GetFieldMap(), HCurrencyRateHandler(nullptr).GetSchemaName(),
                   {"cur_sym", "cur_name"}) {}

HCurrencyReplySource::~HCurrencyReplySource() = default;

void ShowReplyParseError(int kind, int line) {
  RegisterReplyStrings();
  const unsigned int flags = platform::kMbOk | platform::kMbIconWarning;
  switch (kind) {
    case HReplySource::kWrongHeading:
      ShowMessageId(kStrWrongHeading, flags);
      break;
    case HReplySource::kShortRow:
      // The line number has to be put into the text first, so this goes through ShowMessage
      // instead of the id.
      ShowMessage(WithLine(platform::LoadStringById(kStrShortRow), line), flags);
      break;
    case HReplySource::kEmptyField:
      ShowMessage(WithLine(platform::LoadStringById(kStrEmptyField), line), flags);
      break;
    default:
      ShowMessageId(kStrImportError, flags);
      break;
  }
}
