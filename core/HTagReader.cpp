#include "core/HTagReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/WorkerThreads.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// A read position over a text source, bounded by the source's size. The
// characters are read straight from the source's storage blocks, a block at
// a time; the source's own position is left alone.
class Cursor {
 public:
  explicit Cursor(HTextSource& source) : m_Source(source), m_Size(source.GetSize()) {}
  bool AtEnd() const { return m_Pos >= m_Size; }
  std::size_t Pos() const { return m_Pos; }
  // Moves the position to the place (at most the end).
  void MoveTo(std::size_t position) { m_Pos = std::min(position, m_Size); }
  // The character at the position; 0 at the end.
  char Get() {
    if (AtEnd()) return 0;
    if (m_Pos - m_RunBegin >= m_RunCount) Load(m_Pos);
    return m_Run[m_Pos - m_RunBegin];
  }
  void Advance() {
    if (!AtEnd()) ++m_Pos;
  }
  // The character ahead of the position; 0 beyond the end.
  char Peek(std::size_t ahead) {
    if (ahead == 0) return Get();
    if (AtEnd() || ahead >= m_Size - m_Pos) return 0;
    const std::size_t at = m_Pos + ahead;
    if (at - m_RunBegin < m_RunCount) return m_Run[at - m_RunBegin];
    m_Source.Seek(at);
    return m_Source.CurrentChar();
  }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(Get())) Advance();
  }
  // Appends the characters from the position on while they pass, moving
  // past them; a block of the source at a time.
  template <class Passes>
  void AppendWhile(std::string& out, Passes passes) {
    while (!AtEnd()) {
      if (m_Pos - m_RunBegin >= m_RunCount) Load(m_Pos);
      const std::size_t offset = m_Pos - m_RunBegin;
      const char* run = m_Run + offset;
      const std::size_t left = std::min(m_RunCount - offset, m_Size - m_Pos);
      std::size_t count = 0;
      while (count < left && passes(run[count])) ++count;
      out.append(run, count);
      m_Pos += count;
      if (count < left) return;
    }
  }
  // Moves just past the next occurrence of the marker; false (at the end)
  // when there is none.
  bool SkipPast(const char* marker) {
    while (!AtEnd()) {
      std::size_t i = 0;
      while (marker[i] && Peek(i) == marker[i]) ++i;
      if (!marker[i]) {
        for (std::size_t k = 0; k < i; ++k) Advance();
        return true;
      }
      Advance();
    }
    return false;
  }

 private:
  // Makes the block that holds the position the current run; a source
  // without blocks gives its characters one at a time.
  void Load(std::size_t position) {
    std::size_t count = 0;
    const char* run = m_Source.GetRun(position, count);
    if (!run || count == 0) {
      m_Source.Seek(position);
      m_One = m_Source.CurrentChar();
      run = &m_One;
      count = 1;
    }
    m_Run = run;
    m_RunBegin = position;
    m_RunCount = count;
  }

  HTextSource& m_Source;
  std::size_t m_Size;
  std::size_t m_Pos = 0;
  const char* m_Run = nullptr;
  std::size_t m_RunBegin = 0;
  std::size_t m_RunCount = 0;
  char m_One = 0;
};

bool IsNameChar(char c) {
  return c != 0 && !IsBlank(c) && c != '=' && c != '>' && c != '<' && c != '"' && c != '/';
}

// Whether the double quote at the position closes an attribute value. It
// does when what follows is the end of the tag (">" or "/>"), or blanks
// and then the next attribute's name="; so a value written without escapes
// that holds a double quote still reads whole.
bool ClosesValue(Cursor& cursor) {
  std::size_t i = 1;
  std::size_t blanks = 0;
  for (char c = cursor.Peek(i); c && IsBlank(c); c = cursor.Peek(++i)) ++blanks;
  char c = cursor.Peek(i);
  if (c == 0 || c == '>') return true;
  if (c == '/') return cursor.Peek(i + 1) == '>';
  if (blanks == 0) return false;
  std::size_t nameLength = 0;
  while (IsNameChar(cursor.Peek(i))) {
    ++i;
    ++nameLength;
  }
  return nameLength > 0 && cursor.Peek(i) == '=' && cursor.Peek(i + 1) == '"';
}

// What one part of a text read on its own gives (ReadPart): the elements it
// adds to, and the end tags it reads of, elements opened before it, in the
// order read; the elements it opened that are still open at its end; and
// how deep it went against the depth it started at.
struct TextPart {
  struct Step {
    HTag* added = nullptr;  // an element added to the innermost open one...
    std::string closed;     // ...or, when null, the end tag of that name read
  };
  std::vector<Step> steps;
  std::vector<HTag*> open;
  // The most elements open, less those it closed of the elements open
  // before it, at any of its start tags (none: no start tag).
  std::int64_t deepest = INT64_MIN;
  bool read = false;
  TextPart() = default;
  TextPart(const TextPart&) = delete;
  TextPart& operator=(const TextPart&) = delete;
  ~TextPart() {
    for (const Step& step : steps) delete step.added;
  }
};

class TagParser {
 public:
  explicit TagParser(HTextSource& source) : m_Cursor(source) {}

  // Reads the text from `begin`, a place where a whole read would be between
  // tags, with the elements open before it standing apart: true when the
  // read comes to `end` between tags, as a whole read would.
  bool ReadPart(std::size_t begin, std::size_t end, TextPart& part) {
    m_Part = &part;
    m_Cursor.MoveTo(begin);
    for (;;) {
      if (m_Cursor.Pos() > end) return false;
      if (m_Cursor.Pos() == end) break;
      while (!m_Cursor.AtEnd() && m_Cursor.Get() != '<') m_Cursor.Advance();
      if (m_Cursor.Pos() > end) return false;
      if (m_Cursor.AtEnd() || m_Cursor.Pos() == end) break;
      if (!ReadMarkup()) return false;
    }
    part.open = m_Open;
    part.read = true;
    return true;
  }

  // The root, or null with the failing position set.
  std::unique_ptr<HTag> Run(std::size_t& errorPosition) {
    if (!ParseAll()) {
      errorPosition = m_Cursor.Pos();
      m_Root.reset();
      return nullptr;
    }
    return std::move(m_Root);
  }

 private:
  bool ParseAll() {
    for (;;) {
      while (!m_Cursor.AtEnd() && m_Cursor.Get() != '<') m_Cursor.Advance();
      if (m_Cursor.AtEnd()) break;
      if (!ReadMarkup()) return false;
    }
    // Elements still open at the end: the text was cut short.
    return m_Open.empty();
  }

  // Reads what starts at the "<" under the cursor: a declaration, a
  // processing instruction, an end tag or a start tag.
  bool ReadMarkup() {
    const char next = m_Cursor.Peek(1);
    if (next == 0) return false;  // a lone "<" at the end
    if (next == '!') return SkipDeclaration();
    if (next == '?') return m_Cursor.SkipPast("?>");
    if (next == '/') return ReadEndTag();
    return ReadStartTag();
  }

  bool SkipDeclaration() {
    if (m_Cursor.Peek(2) == '-' && m_Cursor.Peek(3) == '-') {
      for (int i = 0; i < 4; ++i) m_Cursor.Advance();
      return m_Cursor.SkipPast("-->");
    }
    return m_Cursor.SkipPast(">");
  }

  bool ReadEndTag() {
    m_Cursor.Advance();  // '<'
    m_Cursor.Advance();  // '/'
    std::string name;
    while (!m_Cursor.AtEnd() && IsNameChar(m_Cursor.Get())) {
      name.push_back(m_Cursor.Get());
      m_Cursor.Advance();
    }
    m_Cursor.SkipBlanks();
    if (m_Cursor.Get() != '>') return false;
    if (m_Part && m_Open.empty()) {
      // An element opened before the part: checked when the parts are joined.
      m_Cursor.Advance();
      m_Part->steps.push_back({nullptr, std::move(name)});
      ++m_Closed;
      return true;
    }
    if (m_Open.empty() || m_Open.back()->GetName() != name) return false;
    m_Cursor.Advance();
    m_Open.pop_back();
    return true;
  }

  bool ReadStartTag() {
    m_Cursor.Advance();  // '<'
    std::string name;
    while (!m_Cursor.AtEnd() && IsNameChar(m_Cursor.Get())) {
      name.push_back(m_Cursor.Get());
      m_Cursor.Advance();
    }
    // Only one top-level element, nested no deeper than the limit (for a
    // part, checked when the parts are joined).
    if (m_Part) {
      m_Part->deepest = std::max(m_Part->deepest, static_cast<std::int64_t>(m_Open.size()) - m_Closed);
    } else {
      if (m_Open.empty() && m_Root) return false;
      if (m_Open.size() >= HTagReader::kMaxDepth) return false;
    }

    std::unique_ptr<HTag> tag(new HTag(name));
    // Rows of a table come one after another with the same attributes: a
    // tag named like the one before makes room for as many.
    if (name == m_LastName) tag->ReserveAttributes(m_LastCount);
    bool selfClosed = false;
    for (;;) {
      char c = m_Cursor.Get();
      if (c == 0) return false;
      if (c == '>') {
        m_Cursor.Advance();
        break;
      }
      if (c == '/') {
        if (m_Cursor.Peek(1) != '>') return false;
        m_Cursor.Advance();
        m_Cursor.Advance();
        selfClosed = true;
        break;
      }
      // Attributes are separated from the name and from each other by blanks.
      if (!IsBlank(c)) return false;
      m_Cursor.SkipBlanks();
      c = m_Cursor.Get();
      if (c == '>' || c == '/' || c == 0) continue;
      if (!ReadAttribute(*tag)) return false;
    }

    HTag* node = tag.get();
    m_LastCount = node->GetAttributes().size();
    if (name != m_LastName) m_LastName = name;
    if (m_Part && m_Open.empty())
      m_Part->steps.push_back({tag.release(), {}});
    else if (m_Open.empty())
      m_Root = std::move(tag);
    else
      m_Open.back()->AddChild(tag.release());
    if (selfClosed) return true;
    ReadText(*node);
    m_Open.push_back(node);
    return true;
  }

  bool ReadAttribute(HTag& tag) {
    // Most names fit the text's own room: no reserve.
    std::string name;
    m_Cursor.AppendWhile(name, IsNameChar);
    if (name.empty() || m_Cursor.Get() != '=') return false;
    m_Cursor.Advance();
    if (m_Cursor.Get() != '"') return false;
    m_Cursor.Advance();
    std::string value;
    for (;;) {
      m_Cursor.AppendWhile(value, [](char c) { return c != '"'; });
      if (m_Cursor.AtEnd()) return false;
      if (ClosesValue(m_Cursor)) break;
      value.push_back('"');
      m_Cursor.Advance();
    }
    m_Cursor.Advance();  // the closing quote
    if (value.find('&') == std::string::npos)
      tag.SetAttributeCopy(std::move(name), std::move(value));
    else
      tag.SetAttributeCopy(std::move(name), DecodeTagText(value));
    return true;
  }

  // The text right after a start tag, up to the next "<", without blanks at
  // either end.
  void ReadText(HTag& tag) {
    m_Cursor.SkipBlanks();
    std::string text;
    while (!m_Cursor.AtEnd() && m_Cursor.Get() != '<') {
      text.push_back(m_Cursor.Get());
      m_Cursor.Advance();
    }
    while (!text.empty() && IsBlank(text.back())) text.pop_back();
    if (!text.empty()) tag.SetText(DecodeTagText(text));
  }

  Cursor m_Cursor;
  std::unique_ptr<HTag> m_Root;
  std::vector<HTag*> m_Open;
  // The name and attribute count of the last start tag read.
  std::string m_LastName;
  std::size_t m_LastCount = 0;
  // Reading a part: what it gives, and how many elements opened before it
  // it closed.
  TextPart* m_Part = nullptr;
  std::int64_t m_Closed = 0;
};

// The tree the parts give, read one after another from the start of the
// text, or null when they do not join into the tree a whole read gives (the
// whole read then decides).
std::unique_ptr<HTag> JoinParts(std::vector<TextPart>& parts) {
  std::unique_ptr<HTag> root;
  std::vector<HTag*> open;
  for (TextPart& part : parts) {
    if (!part.read) return nullptr;
    if (part.deepest != INT64_MIN && static_cast<std::int64_t>(open.size()) + part.deepest >=
                                         static_cast<std::int64_t>(HTagReader::kMaxDepth))
      return nullptr;
    for (TextPart::Step& step : part.steps) {
      if (step.added) {
        HTag* added = step.added;
        step.added = nullptr;
        if (!open.empty()) {
          open.back()->AddChild(added);
        } else if (!root) {
          root.reset(added);
        } else {
          delete added;
          return nullptr;
        }
      } else {
        if (open.empty() || open.back()->GetName() != step.closed) return nullptr;
        open.pop_back();
      }
    }
    part.steps.clear();
    open.insert(open.end(), part.open.begin(), part.open.end());
  }
  if (!open.empty()) return nullptr;
  return root;
}

}  // namespace

std::string DecodeTagText(const std::string& text) {
  static const struct {
    const char* entity;
    std::size_t length;
    char character;
  } kEntities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}};
  std::size_t amp = text.find('&');
  if (amp == std::string::npos) return text;
  std::string result(text, 0, amp);
  result.reserve(text.size());
  for (std::size_t i = amp; i < text.size(); ++i) {
    char c = text[i];
    if (c == '&') {
      bool replaced = false;
      for (const auto& e : kEntities) {
        if (text.compare(i, e.length, e.entity) == 0) {
          result.push_back(e.character);
          i += e.length - 1;
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    result.push_back(c);
  }
  return result;
}

HTag* HTagReader::Parse(HTextSource& source) {
  m_ErrorPosition = 0;
  TagParser parser(source);
  return parser.Run(m_ErrorPosition).release();
}

bool HTagReader::Parse(HTextSource& source, std::unique_ptr<HTag>& tree) {
  tree.reset(Parse(source));
  return tree != nullptr;
}

bool HTagReader::ParseInParts(HTextSource& source, std::unique_ptr<HTag>& tree, std::size_t parts,
                              std::size_t leastPerPart) {
  tree.reset();
  const std::size_t size = source.GetSize();
  parts = std::min(parts, size / std::max<std::size_t>(1, leastPerPart));
  std::size_t held = 0;
  const char* text = source.GetRun(0, held);
  // Each part starts at a "<" near its share of the text; a part that
  // does not come to the next one's start between tags (the "<" was inside
  // a value or a comment) leaves the text to the whole read.
  std::vector<std::size_t> starts{0};
  if (text && held >= size && parts > 1) {
    for (std::size_t i = 1; i < parts; ++i) {
      const void* found = std::memchr(text + size * i / parts, '<', size - size * i / parts);
      if (!found) break;
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - text);
      if (at > starts.back()) starts.push_back(at);
    }
  }
  if (starts.size() > 1) {
    std::vector<TextPart> read(starts.size());
    RunOnWorkers(starts.size(), WorkersFor(starts.size()), [&](std::size_t, std::size_t i) {
      TagParser parser(source);
      parser.ReadPart(starts[i], i + 1 < starts.size() ? starts[i + 1] : size, read[i]);
    });
    tree = JoinParts(read);
    if (tree) {
      m_ErrorPosition = 0;
      return true;
    }
  }
  return Parse(source, tree);
}
