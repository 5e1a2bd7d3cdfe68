/*
 * Runs a small text query over one table and hands the rows on as texts. Parse must come first: it
 * resolves the tables, then the selected columns, then the condition, since the later steps look
 * up columns in the tables found. Execute copies the matching records' column bytes into rows laid
 * out by the result schema, and FillResult turns those bytes into texts. The source table is
 * locked only during Execute, so the rows are a copy that later inserts don't alter.
 */
#include "convert/DBSelect.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <sstream>

#include "convert/BlockLayout.h"
#include "convert/DBSchemaDef.h"
#include "convert/DBSchemaNode.h"
#include "convert/DBTable.h"
#include "convert/Database.h"
#include "ledgerbase/DBQueryResult.h"

namespace qmconvert {

namespace {

// The longest from-list item and quoted condition value read.
constexpr std::size_t kMaxItemLength = 255;
constexpr std::size_t kMaxQuotedLength = 200;

bool IsWordChar(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

}  // namespace

DBSelect::DBSelect(const Database& database)
    : m_database(&database), m_resultSchema(std::make_unique<DBSchemaDef>("result_schema")) {}

DBSelect::DBSelect(DBTable& table)
    : m_boundTable(&table), m_resultSchema(std::make_unique<DBSchemaDef>("result_schema")) {}

DBSelect::~DBSelect() = default;

bool DBSelect::Parse(const std::string& statement) {
  m_statement = statement;
  // In "select name from t where valid = 1" the keywords stand at 0, 12 and 19, so the select list
  // is the 6 characters from 6, the from list the 3 from 16, and the condition everything from 24.
  // Without "from" both lists stay empty.
  const std::size_t select = statement.find("select");
  const std::size_t from = statement.find("from");
  const std::size_t where = statement.find("where");

  std::string selectList;
  std::string fromList;
  std::string condition;
  if (from != std::string::npos) {
    if (select != std::string::npos && select + 6 <= from) selectList = statement.substr(select + 6, from - select - 6);
    const std::size_t start = from + 4;
    const std::size_t end = (where != std::string::npos && where >= start) ? where : statement.size();
    fromList = statement.substr(start, end - start);
  }
  if (where != std::string::npos) condition = statement.substr(where + 5);

  ParseFromList(fromList);
  ParseSelectList(selectList);
  bool ok = true;
  if (!Words(condition).empty()) ok = ParseCondition(condition);
  return ok;
}

void DBSelect::ParseFromList(const std::string& text) {
  if (m_boundTable != nullptr) {
    m_tables = {m_boundTable};
    m_firstTable = m_boundTable;
    return;
  }
  // Letters, "_" and commas stay, and the first blank after each word.
  std::string kept;
  bool inWord = false;
  // For example, " accts_table,  broker_table x" becomes "accts_table,broker_table x": a blank
  // counts only after a word, and a dropped digit does not end the word.
  for (char c : text) {
    if (IsWordChar(c)) {
      kept += c;
      inWord = true;
    } else if (c == ',') {
      kept += c;
      inWord = false;
    } else if (IsBlank(c) && inWord) {
      kept += ' ';
      inWord = false;
    }
  }
  std::size_t start = 0;
  while (start <= kept.size()) {
    std::size_t comma = kept.find(',', start);
    if (comma == std::string::npos) comma = kept.size();
    const std::string item = kept.substr(start, std::min(comma - start, kMaxItemLength));
    start = comma + 1;
    const std::vector<std::string> words = Words(item);
    if (words.empty()) continue;
    DBTable* table = m_database != nullptr ? m_database->GetTable(words[0]) : nullptr;
    if (table == nullptr) continue;
    if (std::find(m_tables.begin(), m_tables.end(), table) == m_tables.end()) m_tables.push_back(table);
    if (m_firstTable == nullptr) m_firstTable = table;
  }
}

void DBSelect::ParseSelectList(const std::string& text) {
  std::string list;
  for (char c : text) {
    if (IsBlank(c)) continue;
    // Only commas separate names: blanks inside one vanish, so "a, b c" gives "a" and "bc".
    list += (c == ',') ? ' ' : c;
  }
  for (const std::string& word : Words(list)) {
    // A name is looked up in every table found, so one that several tables share gives a column
    // for each.
    for (const DBTable* table : m_tables) {
      const DBSchemaDef* schema = table->GetSchema();
      if (schema == nullptr) continue;
      if (word == "*") {
        for (int i = 0; i < schema->GetColumnCount(); ++i) AddColumn(*table, i);
      } else {
        const int number = schema->GetColumnNumber(word);
        if (number >= 0) AddColumn(*table, number);
      }
    }
  }
}

void DBSelect::AddColumn(const DBTable& table, int columnNumber) {
  const DBSchemaNode* column = table.GetSchema()->GetColumn(columnNumber);
  if (column == nullptr) return;
  m_selectedNames.push_back(column->GetName());
  // The source offset is not passed on: the result schema gives the column its own place in the
  // row, which Execute reads back from it.
  const int resultNumber = m_resultSchema->AddColumn(column->GetName(), column->GetKind(), column->GetSize(),
                                                     column->GetIndexKind(), column->GetDefault(),
                                                     column->GetEnumName());
  // Execute copies only the pairs of the first table; a column from another table keeps its zero
  // bytes in each row.
  if (&table == m_firstTable) {
    m_firstTablePairs.emplace_back(columnNumber, resultNumber);
  } else {
    m_otherPairs.emplace_back(static_cast<int>(m_otherPairs.size()), resultNumber);
  }
}

bool DBSelect::ParseCondition(const std::string& text) {
  // Name and operator are split at blanks, so "valid = 1" is understood, while "valid=1" is taken
  // as one column name.
  std::istringstream in(text);
  std::string name;
  std::string op;
  in >> name >> op;
  const DBSchemaDef* schema = m_firstTable != nullptr ? m_firstTable->GetSchema() : nullptr;
  const DBSchemaNode* column = schema != nullptr ? schema->GetColumn(name) : nullptr;
  if (column == nullptr) return false;

  std::string value;
  if (text.find('\'') != std::string::npos) {
    std::string rest;
    // Reading up to a zero character takes in line breaks too, so a quoted value may span lines.
    // The value is what lies between the first and the last apostrophe within 200 characters after
    // the operator; an empty one drops the condition.
    std::getline(in, rest, '\0');
    rest = rest.substr(0, kMaxQuotedLength);
    const std::size_t first = rest.find('\'');
    const std::size_t last = rest.rfind('\'');
    if (first != std::string::npos && last > first) value = rest.substr(first + 1, last - first - 1);
    if (value.empty()) return false;
  } else {
    in >> value;
  }
  if (op.empty() || value.empty()) return false;
  // FitsRecord holds the column to 4 bytes inside the record, which is what lets Execute read a
  // 32-bit integer at this offset.
  if (op != "=" || column->GetKind() != kKindInteger || !column->FitsRecord(schema->GetRecordSize())) return false;
  m_condition = Condition{column->GetOffset(), OldTextToInt(value)};
  return true;
}

void DBSelect::Execute() {
  if (m_firstTable == nullptr) return;
  // A second run replaces the rows of the first instead of adding to them.
  m_rows.clear();
  const DBSchemaDef* schema = m_firstTable->GetSchema();
  if (schema == nullptr) return;
  const int sourceSize = schema->GetRecordSize();
  const std::size_t rowSize = static_cast<std::size_t>(m_resultSchema->GetRecordSize());

  // The lock is held for the whole scan, since an insert could shift records or split the block
  // the cursor stands in.
  std::lock_guard<std::recursive_mutex> lock(m_firstTable->GetLock());
  DBCursor cursor = m_firstTable->First();
  while (!(cursor == m_firstTable->End())) {
    const std::uint8_t* record = m_firstTable->GetRecord(cursor);
    if (record == nullptr) break;
    bool keep = true;
    if (m_condition) {
      keep = m_condition->offset + 4 <= sourceSize &&
             GetInt32(record, m_condition->offset) == m_condition->value;
    }
    if (keep) {
      // The row starts as zero bytes, so a column whose copy is skipped below holds zeros.
      std::vector<std::uint8_t> row(rowSize, 0);
      for (const auto& [source, target] : m_firstTablePairs) {
        const DBSchemaNode* from = schema->GetColumn(source);
        const DBSchemaNode* to = m_resultSchema->GetColumn(target);
        if (from == nullptr || to == nullptr) continue;
        const int size = to->GetSize();
        if (size <= 0 || from->GetOffset() < 0 || from->GetOffset() + size > sourceSize || to->GetOffset() < 0 ||
            static_cast<std::size_t>(to->GetOffset() + size) > rowSize)
          continue;
        std::memcpy(row.data() + to->GetOffset(), record + from->GetOffset(), static_cast<std::size_t>(size));
      }
      m_rows.push_back(std::move(row));
    }
    if (!m_firstTable->Next(cursor)) break;
  }
}

void DBSelect::FillResult(DBQueryResult& result) const {
  if (m_firstTable == nullptr) return;
  // The selected names and the result columns were made together, so the
  // i-th name is the i-th column (a name selected twice stays two columns).
  result.reserve(static_cast<int>(m_rows.size()));
  for (const std::vector<std::uint8_t>& row : m_rows) {
    HRow texts;
    texts.reserve(m_selectedNames.size());
    for (std::size_t i = 0; i < m_selectedNames.size(); ++i) {
      const DBSchemaNode* column = m_resultSchema->GetColumn(static_cast<int>(i));
      texts.push_back(column != nullptr ? m_resultSchema->GetValueText(row.data(), *column) : std::string());
    }
    result.addData(std::move(texts));
  }
  result.setFields(m_selectedNames);
}

}  // namespace qmconvert
