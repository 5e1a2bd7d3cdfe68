/*
 * Turns values into SQL text in two layers: quotes are first rewritten as entities, and the result
 * is then backslash-escaped and put in apostrophes. SqlText runs both layers, SqlStoredText only
 * the second, and ReadStoredText undoes the first. Writing, reading, counting and cutting share
 * one entity matcher, so they agree on what an entity is. Numbers are not quoted but checked for
 * their form and passed on as typed. The only shared state is the database connection, which
 * SqlEscape uses when it is open.
 */
#include "ledgerbase/SqlLiteral.h"

#include <mysql.h>

#include <cctype>
#include <cstring>

#include "core/TextConv.h"
#include "ledgerbase/DBConnection.h"
#include "ledgerbase/Database.h"

namespace {

// The text must be in lower case, because EntityAt folds only the stored side, and length must
// equal its character count, as it bounds the comparison.
struct StoredEntity {
  const char* text;
  size_t length;
  char character;
};
constexpr StoredEntity kStoredEntities[] = {{"&apos;", 6, '\''}, {"&quot;", 6, '"'}, {"&amp;", 5, '&'}};

// The entity of the stored form that starts at pos, in any letter case; null
// when none does.
const StoredEntity* EntityAt(const std::string& stored, size_t pos) {
  if (stored[pos] != '&') return nullptr;
  for (const StoredEntity& entity : kStoredEntities) {
    // Too few bytes are left for this entity; skipping it keeps the loop below from reading past
    // the end.
    if (stored.size() - pos < entity.length) continue;
    bool same = true;
    for (size_t i = 0; i < entity.length && same; ++i) {
      char c = stored[pos + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == entity.text[i];
    }
    if (same) return &entity;
  }
  return nullptr;
}

// The bytes of the character of a stored text that starts at pos: a whole
// entity that the reader turns back into one character, else one UTF-8
// character.
size_t StoredCharLength(const std::string& stored, size_t pos) {
  // The entity test comes first, since its ampersand alone would otherwise count as a character of
  // its own.
  if (const StoredEntity* entity = EntityAt(stored, pos)) return entity->length;
  return Utf8CharLength(stored, pos);
}

}  // namespace


// Typed "&quot;" becomes "&amp;quot;" and so reads back as typed, while "R&D" is stored unchanged.
std::string StoredText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size(); ++pos) {
    const char c = text[pos];
    // An ampersand is escaped where it would begin an entity; anywhere else
    // it stays, so the stored form of other texts is what it always was.
    if (c == '&') out += EntityAt(text, pos) ? "&amp;" : "&";
    else if (c == '\'') out += "&apos;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

std::string ReadStoredText(const std::string& storedText) {
  if (storedText.find('&') == std::string::npos) return storedText;
  std::string out;
  out.reserve(storedText.size());
  for (size_t pos = 0; pos < storedText.size();) {
    if (const StoredEntity* entity = EntityAt(storedText, pos)) {
      out += entity->character;
      // Skipping the whole entity keeps the ampersand just produced from being matched again:
      // "&amp;quot;" gives "&quot;", not a double quote.
      pos += entity->length;
    } else {
      out += storedText[pos++];
    }
  }
  return out;
}

size_t StoredTextLength(const std::string& storedText) {
  size_t count = 0;
  for (size_t pos = 0; pos < storedText.size(); pos += StoredCharLength(storedText, pos)) ++count;
  return count;
}

// With "a&amp;b" and a limit of 2, pos moves from 0 to 1 to 6, giving "a&amp;".
std::string CutStoredText(const std::string& storedText, size_t maxChars) {
  size_t pos = 0;
  for (size_t count = 0; count < maxChars && pos < storedText.size(); ++count)
    pos += StoredCharLength(storedText, pos);
  return storedText.substr(0, pos);
}

std::string SqlEscape(const std::string& text) {
  DBConnection* connection = Database::m_pConn;
  if (connection && connection->Handle()) {
    // Room for the worst case, in which each byte becomes two, plus the terminating NUL the
    // library writes.
    std::string out(text.size() * 2 + 1, '\0');
    unsigned long n = mysql_real_escape_string(connection->Handle(), out.data(), text.data(),
                                               static_cast<unsigned long>(text.size()));
    // The returned length leaves out that NUL.
    out.resize(n);
    return out;
  }
  // Without a connection: the same escaping the server applies to latin1 text.
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    switch (c) {
      case '\0': out += "\\0"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '"': out += "\\\""; break;
      // Octal 032 is byte 26, Control-Z.
      case '\032': out += "\\Z"; break;
      default: out += c;
    }
  }
  return out;
}

std::string SqlStoredText(const std::string& storedText) { return "'" + SqlEscape(storedText) + "'"; }

std::string SqlText(const std::string& text) { return SqlStoredText(StoredText(text)); }

bool IsSqlNumber(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so ".5" and "5." pass but "." does not.
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    size_t exp = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exp;
    // An exponent needs a digit of its own: "1e5" passes, "1e" and "1e+" fail.
    if (exp == 0) return false;
  }
  while (i < n && text[i] == ' ') ++i;
  return i == n;
}

bool IsSqlInteger(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  while (i < n && text[i] == ' ') ++i;
  return digits > 0 && i == n;
}

bool SqlWholeNumber(const std::string& text, std::string& number) {
  const std::string trimmed = Trim(text);
  if (trimmed.empty() || !IsSqlInteger(trimmed)) return false;
  // Assigned only after the check; a sign or leading zeros stay as typed.
  number = trimmed;
  return true;
}

// No texts give an empty string, which "in ()" does not accept, so callers need at least one.
std::string SqlTextList(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) {
    // Works as the test for the first item because even an empty text adds its two apostrophes.
    if (!out.empty()) out += ", ";
    out += SqlText(t);
  }
  return out;
}

bool SqlNumberList(const std::vector<std::string>& numbers, std::string& list) {
  std::string out;
  for (const auto& t : numbers) {
    if (!IsSqlNumber(t)) return false;
    if (!out.empty()) out += ", ";
    out += t;
  }
  // Built apart and handed over last, so a rejected item leaves the caller's list unchanged; no
  // numbers give true and an empty list.
  list = out;
  return true;
}
