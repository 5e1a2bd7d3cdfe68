#pragma once
#include <cstddef>
#include <map>
#include <set>
#include <string>

#include "import/HTextFormat.h"

class HTag;
class HTextSource;

// Reads an OFX document into a tree of HTag nodes: the OFX element is the
// root, every aggregate a node with its elements as children, every leaf
// element a node whose text is the element's value (trimmed of blanks, TABs
// and line breaks; "&amp;" and other entities are left as they stand).
//
// The text first passes through the reader of outside text (UTF-8 is kept,
// anything else is read as Windows-1252), so a 1.x file sent with
// CHARSET:1252 reads as well as a UTF-8 one. What stands before the first
// tag (the 1.x header lines "OFXHEADER:100", "DATA:OFXSGML", ... ending in
// CR LF, LF or CR) is read into the header map and never reaches the tree;
// declarations, processing instructions (the XML declaration and the
// "<?OFX ...?>" header of 2.x files), comments and empty elements written
// "<NAME/>" are passed over. Both readers read both the SGML and the XML
// form.
//
// OFX 1.x leaves need no end tags, so each element is classified where it
// stands:
// - a start tag followed by text is a leaf; its own end tag, when it follows
//   at once, closes it;
// - a start tag followed directly by another tag is an aggregate when an end
//   tag of its name stands somewhere in the document, else an empty leaf; in
//   a document cut short (no end tag of OFX), a name that never carries text
//   and is followed by a start tag is an aggregate as well, so the tree read
//   so far keeps its shape;
// - an end tag closes the nearest open aggregate of its name together with
//   the unclosed ones inside it; one that matches nothing open is passed
//   over. When the root closes, the rest of the text is ignored.
//
// The text comes from outside: reading is bounded by its size. No tree comes
// back for an empty text, a text whose first element is not an OFX
// aggregate (an HTML error page, a leaf before any aggregate), or nesting
// deeper than kMaxDepth; a text that ends inside an element or inside a tag
// gives the tree read so far.
class HOfxSgmlReader : public HTextFormat {
 public:
  // Aggregates may nest at most this deep (real statements nest about 8).
  static constexpr std::size_t kMaxDepth = 100;

  // What ReadTag found.
  enum TagResult {
    kNoTag = 0,    // no further "<" in the text
    kOpenTag = 1,  // a tag without its closing ">" (or a comment without "-->")
    kTag = 2,      // a tag; see the flags
  };

  HOfxSgmlReader() = default;
  ~HOfxSgmlReader() override = default;
  HOfxSgmlReader(const HOfxSgmlReader&) = delete;
  HOfxSgmlReader& operator=(const HOfxSgmlReader&) = delete;

  // Reads the whole source from its start; the root goes to the caller, who
  // deletes it. Null as described above.
  HTag* Parse(HTextSource& source) override;
  // The same for a text in memory (read as outside text too).
  HTag* ParseText(const std::string& text);

  // The reader counts nothing; both counters stay 0.
  int GetFirstCounter() const override { return 0; }
  int GetSecondCounter() const override { return 0; }

  // Reads the next tag from pos: on kTag pos stands just after its ">", the
  // name is the tag's word (without "/" and attributes), endTag is set for
  // "</NAME>", and special for a declaration, processing instruction,
  // comment, "<NAME/>" or a tag without a name, which readers pass over. A
  // "<" that another "<" follows before any ">" is text, not a tag. On
  // kNoTag and kOpenTag pos is the text's size.
  static TagResult ReadTag(const std::string& text, std::size_t& pos, std::string& name, bool& endTag,
                           bool& special);
  // Reads an element's text from pos (just after a start tag's ">"): blanks
  // and line breaks are skipped, the characters up to the next "<" (or the
  // end) are taken and their trailing blanks dropped. pos then stands on that
  // "<" (or at the end).
  static std::string ReadText(const std::string& text, std::size_t& pos);
  // Classifies the tag names of the whole text (see the sets below).
  virtual void PreScan(const std::string& text);

  // The header fields of the last text: "NAME:VALUE" lines before the first
  // tag (names and values trimmed) and the attributes of a "<?OFX ...?>"
  // instruction; the first occurrence of a name wins.
  const std::map<std::string, std::string>& GetHeader() const { return m_header; }
  // The names met by the pre-scan as start or end tags, the names of
  // aggregates (names that have an end tag), the names met only as start
  // tags, and the names that carry text somewhere.
  const std::set<std::string>& GetAllNames() const { return m_allNames; }
  const std::set<std::string>& GetEndTagNames() const { return m_endTagNames; }
  const std::set<std::string>& GetLeafNames() const { return m_leafNames; }
  const std::set<std::string>& GetTextNames() const { return m_textNames; }

 protected:
  // Reads the header fields of the text into m_header.
  void ReadHeader(const std::string& text);
  // True for names that are leaves wherever they stand.
  virtual bool IsLeafOnly(const std::string& name) const { return false; }
  // True when a start tag of the name that is followed directly by the tag
  // at pos opens an aggregate.
  bool OpensAggregate(const std::string& name, const std::string& text, std::size_t pos) const;

  std::set<std::string> m_allNames;
  std::set<std::string> m_endTagNames;
  std::set<std::string> m_leafNames;
  std::set<std::string> m_textNames;
  // True when the text holds an end tag of OFX (it was not cut short).
  bool m_complete = false;
  std::size_t m_length = 0;
  std::map<std::string, std::string> m_header;
};

// True when the name equals, letters compared without case, one of the
// status and sign-on leaves "CODE", "SEVERITY", "DTSERVER", "LANGUAGE",
// "ORG", "FID".
bool IsKnownOfxLeaf(const std::string& name);

// A new reader for the account's broker, which the caller deletes: the XML
// reader for broker 9, the SGML reader for every other id (a text that is no
// number counts as 0).
HOfxSgmlReader* CreateOfxReader(const std::string& brokerId);
