/*
 * Turns OFX text into a tree of HTag nodes without requiring end tags on leaves. ParseText
 * converts the bytes to UTF-8, then runs ReadHeader and PreScan before its own pass, because
 * OpensAggregate decides from the name sets and the m_complete flag that PreScan fills. ReadTag
 * and ReadText share one position: ReadTag leaves it just after a tag, ReadText moves it to the
 * next "<". The main loop keeps a stack of open aggregates, hangs each new node under the top one
 * and cuts the stack back at end tags.
 */
#include "import/ofx/HOfxSgmlReader.h"

#include <memory>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HTag.h"
#include "core/OutsideText.h"
#include "core/TextConv.h"
#include "import/ofx/HOfxXmlReader.h"

namespace {

// Compares with four ASCII characters, so no byte of a multi-byte UTF-8 character counts as blank.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next tag from pos that is not passed over; false at the end of the
// text or at a tag without ">". pos is left where it was.
bool PeekTag(const std::string& text, std::size_t pos, std::string& name, bool& endTag) {
  bool special = false;
  while (true) {
    if (HOfxSgmlReader::ReadTag(text, pos, name, endTag, special) != HOfxSgmlReader::kTag) return false;
    if (!special) return true;
  }
}

// Reads name="value" pairs (single or double quotes) of a processing
// instruction body into the map; the first occurrence of a name wins.
void ReadInstructionAttributes(const std::string& body, std::map<std::string, std::string>& out) {
  std::size_t i = 0;
  const std::size_t n = body.size();
  while (i < n) {
    while (i < n && (IsBlank(body[i]) || body[i] == '?')) ++i;
    const std::size_t nameStart = i;
    while (i < n && !IsBlank(body[i]) && body[i] != '=') ++i;
    std::string name = body.substr(nameStart, i - nameStart);
    while (i < n && IsBlank(body[i])) ++i;
    // A word without "=" is dropped. Each round consumes at least that word or the "=", so the
    // loop always ends.
    if (i >= n || body[i] != '=') continue;
    ++i;
    while (i < n && IsBlank(body[i])) ++i;
    if (i >= n) break;
    std::string value;
    if (body[i] == '"' || body[i] == '\'') {
      const char quote = body[i++];
      const std::size_t end = body.find(quote, i);
      // A quote that is never closed takes the rest of the body as the value.
      value = body.substr(i, end == std::string::npos ? std::string::npos : end - i);
      i = end == std::string::npos ? n : end + 1;
    } else {
      const std::size_t valueStart = i;
      while (i < n && !IsBlank(body[i])) ++i;
      value = body.substr(valueStart, i - valueStart);
    }
    if (!name.empty()) out.emplace(name, Trim(value));
  }
}

}  // namespace

HOfxSgmlReader::TagResult HOfxSgmlReader::ReadTag(const std::string& text, std::size_t& pos, std::string& name,
                                                  bool& endTag, bool& special) {
  name.clear();
  endTag = false;
  special = false;
  const std::size_t n = text.size();
  while (true) {
    const std::size_t lt = pos < n ? text.find('<', pos) : std::string::npos;
    if (lt == std::string::npos) {
      pos = n;
      return kNoTag;
    }
    // Comments come first because they may hold "<" or ">" themselves; the search below would end
    // them too early.
    if (text.compare(lt, 4, "<!--") == 0) {
      const std::size_t close = text.find("-->", lt + 4);
      if (close == std::string::npos) {
        pos = n;
        return kOpenTag;
      }
      pos = close + 3;
      special = true;
      return kTag;
    }
    // Whichever of the two comes first decides: in "a < b <CODE>0" the first "<" meets another
    // "<", so scanning resumes there and CODE is the tag found.
    const std::size_t gt = text.find_first_of("<>", lt + 1);
    if (gt == std::string::npos) {
      pos = n;
      return kOpenTag;
    }
    if (text[gt] == '<') {
      // A "<" that never closed: text, not a tag.
      pos = gt;
      continue;
    }
    pos = gt + 1;
    std::string inner = text.substr(lt + 1, gt - lt - 1);
    if (!inner.empty() && (inner[0] == '!' || inner[0] == '?')) {
      special = true;
      return kTag;
    }
    if (!inner.empty() && inner[0] == '/') {
      endTag = true;
      inner.erase(0, 1);
    }
    const std::string trimmed = Trim(inner);
    std::size_t wordEnd = 0;
    while (wordEnd < trimmed.size() && !IsBlank(trimmed[wordEnd]) && trimmed[wordEnd] != '/') ++wordEnd;
    name = trimmed.substr(0, wordEnd);
    // "<NAME/>" and "<NAME />" stand for empty elements, passed over.
    if (name.empty() || (!trimmed.empty() && trimmed.back() == '/')) special = true;
    return kTag;
  }
}

std::string HOfxSgmlReader::ReadText(const std::string& text, std::size_t& pos) {
  // For " 12.50 " before a "<" this gives "12.50". Text of blanks only gives an empty string,
  // which callers take as no value, with pos still moved to the "<".
  const std::size_t n = text.size();
  while (pos < n && IsBlank(text[pos])) ++pos;
  const std::size_t start = pos;
  const std::size_t lt = pos < n ? text.find('<', pos) : std::string::npos;
  pos = lt == std::string::npos ? n : lt;
  std::size_t end = pos;
  while (end > start && IsBlank(text[end - 1])) --end;
  return text.substr(start, end - start);
}

void HOfxSgmlReader::PreScan(const std::string& text) {
  m_allNames.clear();
  m_endTagNames.clear();
  m_leafNames.clear();
  m_textNames.clear();
  std::size_t pos = 0;
  std::string name;
  bool endTag = false;
  bool special = false;
  while (ReadTag(text, pos, name, endTag, special) == kTag) {
    if (special) continue;
    m_allNames.insert(name);
    if (endTag) {
      m_endTagNames.insert(name);
      // Text after an end tag belongs to no name, so only start tags reach ReadText.
      continue;
    }
    if (!ReadText(text, pos).empty()) m_textNames.insert(name);
  }
  for (const std::string& n : m_allNames)
    if (m_endTagNames.count(n) == 0) m_leafNames.insert(n);
  // The comparison is case-sensitive, as are all name comparisons in the parse.
  m_complete = m_endTagNames.count("OFX") != 0;
}

void HOfxSgmlReader::ReadHeader(const std::string& text) {
  m_header.clear();
  // Without any "<" the whole text is searched for header lines.
  const std::size_t firstTag = text.find('<');
  std::vector<std::string> lines;
  SplitOutsideLines(text.substr(0, firstTag), lines);
  for (const std::string& line : lines) {
    // Only the first colon splits, so a value may hold colons itself.
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = Trim(line.substr(0, colon));
    if (!key.empty()) m_header.emplace(key, Trim(line.substr(colon + 1)));
  }
  // The 2.x header: <?OFX OFXHEADER="200" VERSION="211" ...?> before the
  // first element.
  std::size_t pos = 0;
  std::string name;
  bool endTag = false;
  bool special = false;
  while (true) {
    const std::size_t start = text.find('<', pos);
    if (ReadTag(text, pos, name, endTag, special) != kTag || !special) break;
    // "<?OFX" and "?>" take 7 characters together; the check keeps the length pos - start - 7 from
    // wrapping below zero.
    if (start != std::string::npos && text.compare(start, 5, "<?OFX") == 0 && pos >= start + 7)
      ReadInstructionAttributes(text.substr(start + 5, pos - start - 7), m_header);
  }
}

bool HOfxSgmlReader::OpensAggregate(const std::string& name, const std::string& text, std::size_t pos) const {
  // Asked first, so a subclass can force a name to be a leaf even when an end tag of it exists.
  if (IsLeafOnly(name)) return false;
  if (m_endTagNames.count(name) != 0) return true;
  if (m_complete || m_textNames.count(name) != 0) return false;
  std::string next;
  bool endTag = false;
  // In the cut text "<OFX><STATUS><CODE>0", STATUS has no end tag and no text, but CODE starts
  // right after it, so STATUS opens an aggregate.
  return PeekTag(text, pos, next, endTag) && !endTag;
}

HTag* HOfxSgmlReader::Parse(HTextSource& source) {
  return ParseText(source.Substring(0, source.GetSize()));
}

HTag* HOfxSgmlReader::ParseText(const std::string& bytes) {
  const std::string text = OutsideTextToUtf8(bytes);
  m_length = text.size();
  m_header.clear();
  if (m_length == 0) return nullptr;
  ReadHeader(text);
  PreScan(text);

  // Holds the root so that each early return of null frees it; the pointers in the open stack own
  // nothing.
  std::unique_ptr<HTag> root;
  std::vector<HTag*> open;
  std::size_t pos = 0;
  std::string name;
  bool endTag = false;
  bool special = false;
  while (ReadTag(text, pos, name, endTag, special) == kTag) {
    if (special) continue;
    if (endTag) {
      std::size_t i = open.size();
      while (i > 0 && open[i - 1]->GetName() != name) --i;
      if (i == 0) continue;  // closes nothing that is open
      // With OFX, A and B open, "</A>" stops at i = 2 and leaves only OFX, so B is closed along
      // with A.
      open.resize(i - 1);
      if (open.empty()) break;  // the root closed; the rest is ignored
      continue;
    }
    std::string value = ReadText(text, pos);
    // Tested before the end-of-text check below, so a last leaf with a value is kept even when the
    // text stops right after it.
    if (!value.empty()) {
      if (open.empty()) return nullptr;  // a leaf outside any aggregate
      HTag* leaf = new HTag(name);
      leaf->SetText(value);
      open.back()->AddChild(leaf);
      // Its own end tag, when it follows at once, closes it.
      std::size_t next = pos;
      std::string closing;
      bool closingEnd = false;
      bool closingSpecial = false;
      if (ReadTag(text, next, closing, closingEnd, closingSpecial) == kTag && closingEnd && closing == name)
        pos = next;
      continue;
    }
    if (pos >= text.size()) break;  // the text ends inside the element
    if (OpensAggregate(name, text, pos)) {
      // With 100 aggregates open, the next one gives up the whole tree.
      if (open.size() >= kMaxDepth) return nullptr;
      HTag* node = new HTag(name);
      if (open.empty()) {
        if (root || name != "OFX") {
          // The node is not yet in the tree or held by root, so it must be freed here.
          delete node;
          return nullptr;
        }
        root.reset(node);
      } else {
        open.back()->AddChild(node);
      }
      open.push_back(node);
    } else {
      if (open.empty()) return nullptr;  // an empty leaf outside any aggregate
      open.back()->AddChild(new HTag(name));
    }
  }
  // Aggregates still open need no closing step, since they were attached when opened. Null when no
  // element was kept.
  return root.release();
}

bool IsKnownOfxLeaf(const std::string& name) {
  static const char* const kLeaves[] = {"CODE", "SEVERITY", "DTSERVER", "LANGUAGE", "ORG", "FID"};
  // Only the argument is converted, so entries in the list must be in capitals to match.
  const std::string upper = ToUpper(name);
  for (const char* leaf : kLeaves)
    if (upper == leaf) return true;
  return false;
}

HOfxSgmlReader* CreateOfxReader(const std::string& brokerId) {
  if (StrToInt(brokerId) == 9) return new HOfxXmlReader();
  return new HOfxSgmlReader();
}
