/*
 * Turns QIF text into table rows. Read names the columns, has ReadLines split the source, then
 * calls ParseRecord for one record after another and steps over the "^" between calls. The line
 * index and the section mode live in the object and carry over from record to record, so a
 * "!type:" header holds until the next one and records must be parsed in file order.
 */
#include "import/HQifFormat.h"

#include "core/HChunkBuffer.h"
#include "core/TextConv.h"

namespace {

// QIF dates: "12/31' 4" (apostrophe and blank before a one-digit year),
// "1/5'09" (apostrophe before the year) and "1-5-2009" all become slashed.
std::string NormaliseQifDate(std::string date) {
  // The form with a blank must be tried first: "12/31' 4" becomes "12/31/04", whereas the plain
  // apostrophe rule would leave "12/31/ 4". Dashes come last, "1-5-2009" becoming "1/5/2009".
  std::size_t at = date.find("' ");
  if (at != std::string::npos) return date.replace(at, 2, "/0");
  at = date.find('\'');
  if (at != std::string::npos) return date.replace(at, 1, "/");
  at = date.find('-');
  if (at != std::string::npos) {
    date[at] = '/';
    at = date.find('-', at + 1);
    if (at != std::string::npos) date[at] = '/';
  }
  return date;
}

bool IsTrailingSpace(char c) { return c == ' ' || c == '\r' || c == '\t' || c == '\n'; }

}  // namespace

HTag* HQifFormat::Parse(HTextSource&) { return nullptr; }

bool HQifFormat::Read(HTextSource& source, HTable& rows, std::map<std::string, int>& columns) {
  m_FirstCounter = 0;
  m_LineIndex = 0;
  columns.clear();
  columns["trans_dttrade"] = SlotDtTrade;
  columns["trans_dtsettle"] = SlotDtSettle;
  columns["trans_action"] = SlotAction;
  columns["trans_qty"] = SlotQty;
  columns["trans_unitprice"] = SlotPrice;
  columns["trans_commission"] = SlotCommission;
  columns["trans_total"] = SlotTotal;
  columns["sym_name"] = SlotSymbol;
  columns["sym_desc"] = SlotDesc;
  columns["trans_note_user"] = SlotNote;

  ReadLines(source);
  rows.clear();
  while (m_LineIndex < static_cast<int>(m_Lines.size())) {
    HRow row(SlotCount);
    if (ParseRecord(m_LineIndex, row)) rows.push_back(std::move(row));
    ++m_LineIndex;  // past the "^" that ended the record
  }
  return true;
}

void HQifFormat::ReadLines(HTextSource& source) {
  m_Lines.clear();
  std::string line;
  // The quote state runs on across delimiters, so a quoted line feed stays inside its line and the
  // text after it is not taken for a new field code.
  bool inQuotes = false;
  auto finish = [&]() {
    while (line.size() > 1 && IsTrailingSpace(line.back())) line.pop_back();
    m_Lines.push_back(std::move(line));
    line.clear();
  };
  const std::size_t size = source.GetSize();
  source.Seek(0);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = source.ReadChar();
    if (c == '"') inQuotes = !inQuotes;
    if (c == m_Delimiter && !inQuotes) {
      finish();
      continue;
    }
    line += c;
  }
  // A last line without a line feed would otherwise be lost.
  if (!line.empty()) finish();
}

bool HQifFormat::ParseRecord(int& lineIndex, HRow& row) {
  if (row.size() < SlotCount) row.resize(SlotCount);
  bool hasData = false;
  const int count = static_cast<int>(m_Lines.size());
  while (lineIndex < count && m_Lines[lineIndex] != "^") {
    const std::string& line = m_Lines[lineIndex++];
    const std::string trimmed = Trim(line);
    if (trimmed.empty()) continue;
    const std::string lowered = ToLower(trimmed);
    if (line.size() > 6 && lowered.rfind("!type:", 0) == 0) {
      if (lowered == "!type:invst") m_Mode = ModeInvestment;
      else if (lowered == "!type:security") m_Mode = ModeSecurity;
      else m_Mode = ModeOther;
      continue;
    }
    if (m_Mode != ModeInvestment) continue;
    // Set for an unknown letter too, so a record made only of such lines still gives a row, with
    // empty cells.
    hasData = true;
    // The code letter is taken from the untrimmed line, so it must stand first: "NBuy" gives the
    // action "Buy", while " NBuy" matches no case.
    const std::string value = Trim(line.substr(1));
    switch (line[0]) {
      case 'D': {
        const std::string date = NormaliseQifDate(value);
        row[SlotDtTrade] = date;
        row[SlotDtSettle] = date;
        break;
      }
      case 'N': row[SlotAction] = value; break;
      case 'Q': row[SlotQty] = value; break;
      case 'I': row[SlotPrice] = value; break;
      case 'O': row[SlotCommission] = value; break;
      case 'T':
      case 'U': row[SlotTotal] = value; break;
      case 'Y': row[SlotSymbol] = value; break;
      case 'M': row[SlotNote] = value; break;
      default: break;
    }
  }
  if (hasData) return true;
  row.clear();
  return false;
}
