/*
 * Keeps the columns of each table and turns values into the SQL literals their kinds call for. A
 * schema holds its nodes in column order plus an index from name to position, and only add extends
 * the two, in step. The list-building translate overloads find a column for each value and pass it
 * through Append to the single-column translate and Literal, where the kind decides the form. A
 * false return anywhere ends the whole translation. DBSchemaMgr owns the schemas and hands out
 * plain pointers to them.
 */
#include "ledgerbase/DBSchema.h"

#include <cstdio>

#include "core/HDateTime.h"
#include "core/HTag.h"
#include "core/TextConv.h"
#include "ledgerbase/DBData.h"
#include "ledgerbase/SqlLiteral.h"

DBSchemaDef::DBSchemaDef() = default;

DBSchemaDef::DBSchemaDef(std::string name) : m_name(std::move(name)) {}

// The copy gets its own node list and index, but the nodes are held by shared_ptr, so both schemas
// point at the same column objects: a limit set through one is seen through the other.
DBSchemaDef::DBSchemaDef(const DBSchemaDef& other) = default;
DBSchemaDef& DBSchemaDef::operator=(const DBSchemaDef& other) = default;
DBSchemaDef::~DBSchemaDef() = default;

int DBSchemaDef::add(const std::string& name, eDataType type, int size, eIndexType index,
                     const std::string& defaultValue, const std::string& enumName) {
  auto node = std::make_shared<DBSchemaNode>();
  node->m_name = name;
  node->m_type = type;
  node->m_size = size;
  node->m_index = index;
  node->m_default = defaultValue;
  node->m_enumName = enumName;
  m_nodes.push_back(node);
  m_totalSize += size;
  int pos = static_cast<int>(m_nodes.size()) - 1;
  // The position stays valid because nodes are only appended. The first column gets 0, the second
  // 1, which is also the order in which a positional row is matched.
  m_index[name] = pos;
  return pos;
}

// An unknown name or a column that is not a text is passed over silently, so the columns must be
// added before their limits are set.
void DBSchemaDef::limitText(const std::string& name, int maxChars, eTooLong tooLong) {
  auto it = m_index.find(name);
  if (it == m_index.end()) return;
  DBSchemaNode& node = *m_nodes[static_cast<size_t>(it->second)];
  if (node.m_type != eText) return;
  // A negative limit is stored as 0, which the length checks read as no limit.
  node.m_maxChars = maxChars > 0 ? maxChars : 0;
  node.m_tooLong = tooLong;
}

std::string TooLongNameMessage(int maxChars) {
  return "The name is too long: at most " + std::to_string(maxChars) + " characters.";
}

DBSchemaDef::iterator DBSchemaDef::find(const std::string& name) const {
  auto it = m_index.find(name);
  return it == m_index.end() ? m_nodes.end() : m_nodes.begin() + it->second;
}

DBSchemaDef::iterator DBSchemaDef::find(int position) const {
  if (position < 0 || position >= static_cast<int>(m_nodes.size())) return m_nodes.end();
  return m_nodes.begin() + position;
}

int DBSchemaDef::getNodeNum(const std::string& name) const {
  auto it = m_index.find(name);
  return it == m_index.end() ? -1 : it->second;
}

const DBSchemaNode* DBSchemaDef::node(const std::string& name) const {
  auto it = find(name);
  // The end iterator must not be dereferenced, so an unknown column becomes a null pointer that
  // callers have to test.
  return it == m_nodes.end() ? nullptr : it->get();
}

const DBSchemaNode* DBSchemaDef::node(int position) const {
  auto it = find(position);
  return it == m_nodes.end() ? nullptr : it->get();
}

int DBSchemaDef::fieldType(const std::string& name) const {
  const DBSchemaNode* n = node(name);
  return n ? n->m_type : eNone;
}

int DBSchemaDef::fieldSize(const std::string& name) const {
  const DBSchemaNode* n = node(name);
  return n ? n->m_size : -1;
}

int DBSchemaDef::fieldType(int position) const {
  const DBSchemaNode* n = node(position);
  return n ? n->m_type : eNone;
}

int DBSchemaDef::fieldSize(int position) const {
  const DBSchemaNode* n = node(position);
  return n ? n->m_size : -1;
}

std::string DBSchemaDef::getAllColumnString() const {
  std::string out;
  for (const auto& n : m_nodes) {
    if (!out.empty()) out += ", ";
    out += n->m_name;
  }
  return out;
}

void DBSchemaDef::dump(std::ostream& out, int indent) const {
  std::string tabs(indent > 0 ? indent : 0, '\t');
  out << tabs << "<schema name=\"" << m_name << "\">" << std::endl;
  for (const auto& n : m_nodes) {
    out << tabs << '\t' << "<schema_node name=\"" << n->m_name << "\" type=\"" << static_cast<int>(n->m_type)
        << "\" size=\"" << n->m_size << "\" index=\"" << static_cast<int>(n->m_index) << "\" default=\""
        << n->m_default << "\"></schema_node>" << std::endl;
  }
  out << tabs << "</schema>" << std::endl;
}

// Works on the formatted digits instead of multiplying by a million. A formatted "1.25" splits
// into "1" and "25", the fraction is padded to "250000", and the result is "1250000".
std::string DBSchemaDef::FixNum(const std::string& text) {
  double value = StrToDouble(text.c_str());
  std::string number = FormatNumber(value, false, 6, true);
  std::string digits;
  size_t point = number.find('.');
  if (point == std::string::npos) {
    // Without a point the number is whole, and six zeros scale it: "3" becomes "3000000".
    digits = number + "000000";
  } else {
    std::string fraction = number.substr(point + 1);
    while (fraction.size() < 6) fraction += '0';
    digits = number.substr(0, point) + fraction.substr(0, 6);
  }
  return digits;
}

std::string DBSchemaDef::FixDate(const std::string& text) {
  HDateTime date(text);
  // Only a date with a day, a month and a year can be shifted to UTC; a date with a zero part is
  // written as it was parsed.
  if (!text.empty() && date.GetDay() != 0 && date.GetMonth() != 0 && date.GetYear() != 0) date.LocalToUtc();
  char buf[64];
  // The apostrophes are part of the result, so it goes into a statement as a finished literal and
  // must not be quoted again.
  std::snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", date.GetYear(), date.GetMonth(),
                date.GetDay(), date.GetHour(), date.GetMinute(), date.GetSecond());
  return buf;
}

namespace {
// Without the blanks at its end, which a CHAR column would not keep either.
void DropTrailingBlanks(std::string& text) {
  // A text of blanks only, or an empty one, finds no last character and is erased from 0. For "ab
  // " the last is at 1, so erasing starts at 2.
  const size_t last = text.find_last_not_of(' ');
  text.erase(last == std::string::npos ? 0 : last + 1);
}
}  // namespace

// Measures as LimitedStoredText does, in stored form and without trailing blanks, so that a check
// made beforehand agrees with the write. With a limit of 2, "ab  " is not too long.
bool DBSchemaDef::IsTooLong(const DBSchemaNode& column, const std::string& text) {
  if (column.m_type != eText || column.m_maxChars <= 0) return false;
  std::string stored = StoredText(text);
  DropTrailingBlanks(stored);
  return StoredTextLength(stored) > static_cast<size_t>(column.m_maxChars);
}

bool DBSchemaDef::LimitedStoredText(const DBSchemaNode& column, const std::string& text, std::string& stored) {
  stored = StoredText(text);
  // Without a limit the text keeps its trailing blanks as well.
  if (column.m_maxChars <= 0) return true;
  DropTrailingBlanks(stored);
  const size_t limit = static_cast<size_t>(column.m_maxChars);
  if (StoredTextLength(stored) <= limit) return true;
  // On refusal the output still holds the whole uncut text, so it must not be used after false.
  if (column.m_tooLong == eRefuseTooLong) return false;
  stored = CutStoredText(stored, limit);
  // The cut can leave a new blank at the end: "ab cd" cut to 3 characters is "ab ", which becomes
  // "ab".
  DropTrailingBlanks(stored);
  return true;
}

bool DBSchemaDef::Literal(const DBSchemaNode* column, std::string& value, bool limited) {
  switch (column->m_type) {
    case eInteger:
    case eEnumeration:
    case eFlag:
      // A number, or NULL to let the server number a new row; any other text
      // never enters the statement.
      if (value.empty() || value == "NULL" || value == "null") {
        value = "NULL";
      } else if (!IsSqlNumber(value)) {
        return false;
      }
      break;
    case eDecimal:
    case eDecimal2:
    case eAmount:
      value = value.empty() ? "NULL" : FixNum(value);
      break;
    case eText: {
      // Tested before any blanks are dropped, so only a truly empty text turns into NULL, not one
      // made of blanks.
      if (value.empty()) {
        value = "NULL";
        break;
      }
      std::string stored;
      // Values to be written obey the column's limit; condition turns this off, because a cut
      // search text could match a different row.
      if (limited) {
        if (!LimitedStoredText(*column, value, stored)) return false;
      } else {
        stored = StoredText(value);
      }
      value = SqlStoredText(stored);
      break;
    }
    case eDateTime:
      value = FixDate(value);
      break;
    case eNone:
      break;
  }
  return true;
}

// Adds no separators itself; Append puts them in first, so a direct caller gets the bare name
// added to columns.
bool DBSchemaDef::translate(const DBSchemaNode* column, std::string& value, std::string& columns,
                            bool assignment) const {
  if (!Literal(column, value, true)) return false;
  if (assignment) value = column->m_name + " = " + value;
  columns += column->m_name;
  return true;
}

bool DBSchemaDef::condition(const DBSchemaNode* column, std::string& value) const {
  if (!Literal(column, value, false)) return false;
  value = column->m_name + " = " + value;
  return true;
}

// Takes the value by copy because translate rewrites it in place. The separators go in before the
// conversion, so after false the lists may end in a comma and have to be discarded.
bool DBSchemaDef::Append(const DBSchemaNode* column, std::string value, std::string& values,
                         std::string& columns, bool assignment) const {
  if (!values.empty()) values += ", ";
  if (!columns.empty()) columns += ", ";
  if (!translate(column, value, columns, assignment)) return false;
  values += value;
  return true;
}

bool DBSchemaDef::translate(const DBData& record, std::string& values, std::string& columns,
                            bool assignment) const {
  for (auto it = record.begin(); it != record.end(); ++it) {
    const DBSchemaNode* column = node(it->first);
    // Fields of the record that the table has no column for are skipped, not treated as a failure.
    if (!column) continue;
    if (!Append(column, it->second, values, columns, assignment)) return false;
  }
  return true;
}

bool DBSchemaDef::translate(const HTag* tag, std::string& values, std::string& columns,
                            bool assignment, const std::set<std::string>* notNullColumns) const {
  // No tag means nothing to add, which counts as success and leaves both lists as they were.
  if (!tag) return true;
  // Dumped rows may hold texts in their stored form (an apostrophe as
  // "&apos;"): a text is taken as it reads back, then stored again.
  // The attributes and the column index are both ordered by name: one walk
  // of the two finds each attribute's column.
  auto indexed = m_index.begin();
  for (const auto& [name, stored] : tag->GetAttributes()) {
    while (indexed != m_index.end() && indexed->first < name) ++indexed;
    // Past the last column name, the remaining attributes sort later still and cannot match.
    if (indexed == m_index.end()) break;
    if (indexed->first != name) continue;
    const DBSchemaNode* column = m_nodes[static_cast<size_t>(indexed->second)].get();
    if (!column) continue;
    std::string value = column->m_type == eText ? ReadStoredText(stored) : stored;
    if (notNullColumns && value.empty()) {
      // A text column that refuses NULL held the empty text; any other such
      // column takes its default.
      const bool notNull = notNullColumns->count(name) > 0;
      // Leaving the column out of both lists lets the server use its default; NULL would be
      // refused.
      if (notNull && column->m_type != eText) continue;
      const std::string literal = notNull ? "''" : "NULL";
      if (!values.empty()) values += ", ";
      if (!columns.empty()) columns += ", ";
      values += assignment ? name + " = " + literal : literal;
      columns += name;
      continue;
    }
    if (!Append(column, std::move(value), values, columns, assignment)) return false;
  }
  return true;
}

bool DBSchemaDef::translate(const std::vector<std::string>& row, std::string& values,
                            std::string& columns, bool assignment) const {
  // Values are matched to columns by position. A longer row is refused, while a shorter one leaves
  // the last columns out of the statement.
  if (row.size() > m_nodes.size()) return false;
  for (size_t i = 0; i < row.size(); ++i) {
    if (!Append(m_nodes[i].get(), row[i], values, columns, assignment)) return false;
  }
  return true;
}

bool DBSchemaDef::translateRow(const std::vector<std::string>& row, std::string& text) const {
  // Unlike the positional translate, values beyond the last column are ignored here and the row
  // still succeeds.
  for (size_t i = 0; i < row.size() && i < m_nodes.size(); ++i) {
    if (i) text += ' ';
    text += m_nodes[i]->m_name + "=\"" + row[i] + "\"";
  }
  return true;
}

DBSchemaMgr::~DBSchemaMgr() {
  for (auto& [name, schema] : m_schemas) delete schema;
}

void DBSchemaMgr::add(DBSchemaDef* schema, bool replace) {
  if (!schema) return;
  std::string name = schema->name();
  auto it = m_schemas.find(name);
  if (it != m_schemas.end()) {
    if (!replace) {
      // Registering the same object twice must not delete it, since the registry still points at
      // it.
      if (it->second != schema) delete schema;
      return;
    }
    // Replacing a schema destroys the old one, so pointers obtained earlier from get or find no
    // longer hold.
    if (it->second != schema) delete it->second;
    m_schemas.erase(it);
  }
  m_schemas[name] = schema;
}

// The registry keeps ownership: the caller must not delete the result, and gets null for an
// unknown name.
DBSchemaDef* DBSchemaMgr::get(const std::string& name) const {
  auto it = m_schemas.find(name);
  return it == m_schemas.end() ? nullptr : it->second;
}
