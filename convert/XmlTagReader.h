#pragma once
#include <cstddef>
#include <memory>

#include <xercesc/sax/ErrorHandler.hpp>

class HTag;

namespace qmconvert {

// Collects what the XML parser reports while one text is parsed: warnings,
// errors and fatal errors are written to the standard error stream (the line
// and column where they were found, then the parser's message), and errors of
// either kind are remembered.
class XmlErrorHandler : public xercesc::ErrorHandler {
 public:
  XmlErrorHandler() = default;
  ~XmlErrorHandler() override = default;

  void warning(const xercesc::SAXParseException& exc) override;
  void error(const xercesc::SAXParseException& exc) override;
  void fatalError(const xercesc::SAXParseException& exc) override;
  // Keeps what was seen.
  void resetErrors() override {}

  // True once an error or a fatal error was reported.
  bool SawErrors() const { return m_SawErrors; }

 private:
  bool m_SawErrors = false;
};

// Reads XML text held in memory (the old client list) into a tag tree: the
// root tag is named after the document element; an element that holds
// elements becomes a child tag, a leaf element an attribute of its parent tag
// whose value is the leaf's text. XML attributes are not read, text beside
// child elements is ignored and a repeated leaf keeps its last value. Names
// and values come out as UTF-8.
//
// The text comes from outside, so the parser reads nothing but the text: no
// external DTD or entity is fetched (a document that needs one is refused),
// and entity expansion is limited, so a text built to expand without end is
// refused at once. Elements may nest at most kMaxDepth deep.
class XmlTagReader {
 public:
  static constexpr int kMaxDepth = 256;
  // The most entity expansions one text may make.
  static constexpr unsigned int kEntityExpansionLimit = 10000;

  XmlTagReader() = default;
  virtual ~XmlTagReader() = default;
  XmlTagReader(const XmlTagReader&) = delete;
  XmlTagReader& operator=(const XmlTagReader&) = delete;

  // Remembers the text (not copied: it must stay alive until Parse returns).
  virtual void SetInput(const char* text, int length);
  // The tree (the caller deletes it), or null when the text could not be
  // parsed or the parser reported an error; diagnostics go to the standard
  // error stream, and the line "Errors occurred, no output available" to the
  // standard output stream when the parser reported errors.
  virtual HTag* Parse();
  // Kept for the reader interface; always 0.
  virtual int GetFirstStatus() const { return 0; }
  virtual int GetSecondStatus() const { return 0; }

 private:
  const char* m_Text = nullptr;
  int m_Length = 0;
};

}  // namespace qmconvert
