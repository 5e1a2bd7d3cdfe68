/*
 * Turns XML text in memory into a tag tree by way of the Xerces DOM parser. SetInput stores
 * pointer and length; Parse then holds the parser platform, sets up a parser, runs it and lets
 * Fill copy the document into tags as UTF-8. What the parser reports goes through the error
 * handler, whose flag decides whether a tree is built. The tags hold copies, so the tree outlives
 * the parser and its document.
 */
#include "convert/XmlTagReader.h"

#include <iostream>
#include <memory>
#include <mutex>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "core/HTag.h"

using namespace xercesc;

namespace qmconvert {

namespace {

// The parser's text as UTF-8; the empty text for null.
std::string Utf8(const XMLCh* text) {
  if (text == nullptr) return std::string();
  TranscodeToStr utf8(text, "UTF-8");
  return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
}

void Report(const char* label, const SAXParseException& exc) {
  std::cerr << "\n" << label << " at file " << ", line " << exc.getLineNumber() << ", char "
            << exc.getColumnNumber() << "\n  Message: " << Utf8(exc.getMessage()) << std::endl;
}

// The parser platform is counted: each reader takes it for its parse and
// gives it back afterwards, whoever else holds it. Taking and giving back
// are serialised, so readers on several threads keep the count right.
std::mutex& PlatformMutex() {
  static std::mutex mutex;
  return mutex;
}

class PlatformHold {
 public:
  PlatformHold() {
    std::lock_guard<std::mutex> lock(PlatformMutex());
    try {
      XMLPlatformUtils::Initialize();
      m_Held = true;
    } catch (const XMLException& exc) {
      std::cerr << "\nXML parser could not start\n  Message: " << Utf8(exc.getMessage()) << std::endl;
    } catch (...) {
      std::cerr << "\nXML parser could not start" << std::endl;
    }
  }
  ~PlatformHold() {
    // A failed Initialize took no count, so giving one back here would end the platform for
    // another holder.
    if (!m_Held) return;
    std::lock_guard<std::mutex> lock(PlatformMutex());
    XMLPlatformUtils::Terminate();
  }
  PlatformHold(const PlatformHold&) = delete;
  PlatformHold& operator=(const PlatformHold&) = delete;
  bool Held() const { return m_Held; }

 private:
  bool m_Held = false;
};

// Resolves nothing: with the parser's own resolution turned off, an external
// DTD or entity is never opened.
class NoOutsideEntities : public XMLEntityResolver {
 public:
  InputSource* resolveEntity(XMLResourceIdentifier*) override { return nullptr; }
};

bool HasElementChild(const DOMNode* node) {
  for (const DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    if (c->getNodeType() == DOMNode::ELEMENT_NODE) return true;
  }
  return false;
}

// Fills the tag from the element (see XmlTagReader). False when the elements
// nest deeper than the reader allows.
bool Fill(HTag& tag, const DOMNode* node, int depth) {
  // Parse passes depth 1 for the document element, so an element at level 256 is still read and
  // one at level 257 stops the walk, which also bounds this recursion.
  if (depth > XmlTagReader::kMaxDepth) return false;
  bool anyElement = false;
  for (const DOMNode* c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    if (c->getNodeType() != DOMNode::ELEMENT_NODE) continue;
    anyElement = true;
    if (HasElementChild(c)) {
      auto* child = new HTag(Utf8(c->getNodeName()));
      // Attached before it is filled, so when a deeper level refuses, the half-built branch
      // already hangs on the root and goes with it in Parse.
      tag.AddChild(child);
      if (!Fill(*child, c, depth + 1)) return false;
    } else if (!Fill(tag, c, depth + 1)) {
      return false;
    }
  }
  // A leaf arrives here with its parent's tag, which the loop hands on unchanged. If a holds d
  // with text 7 and b, and b holds c with text 5, tag a gets attribute d = 7 and a child tag b
  // with c = 5. A leaf with no content gives an empty value.
  if (!anyElement) {
    const DOMNode* first = node->getFirstChild();
    tag.SetAttribute(Utf8(node->getNodeName()), first != nullptr ? Utf8(first->getNodeValue()) : std::string());
  }
  return true;
}

}  // namespace

void XmlErrorHandler::warning(const SAXParseException& exc) { Report("Warning", exc); }

void XmlErrorHandler::error(const SAXParseException& exc) {
  m_SawErrors = true;
  Report("Error", exc);
}

void XmlErrorHandler::fatalError(const SAXParseException& exc) {
  m_SawErrors = true;
  Report("Fatal Error", exc);
}

void XmlTagReader::SetInput(const char* text, int length) {
  m_Text = text;
  m_Length = length;
}

HTag* XmlTagReader::Parse() {
  if (m_Length < 0 || (m_Text == nullptr && m_Length > 0)) return nullptr;
  // Taken before the parser exists and given back after it is gone, because Xerces objects must
  // not be used or destroyed once the platform is terminated.
  PlatformHold platform;
  if (!platform.Held()) return nullptr;

  std::unique_ptr<HTag> root;
  bool sawErrors = false;
  bool tooDeep = false;
  {
    // The parser keeps plain pointers to these three objects, so they are declared first and
    // destroyed after it.
    XmlErrorHandler handler;
    NoOutsideEntities resolver;
    SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);

    XercesDOMParser parser;
    parser.setValidationScheme(XercesDOMParser::Val_Auto);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setXMLEntityResolver(&resolver);
    parser.setSecurityManager(&security);
    parser.setCreateEntityReferenceNodes(false);
    parser.setErrorHandler(&handler);

    // The parser reads the caller's bytes where they are.
    static const char kSourceId[] = "xml-text";
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(m_Text != nullptr ? m_Text : ""),
                             static_cast<XMLSize_t>(m_Length), kSourceId, false);
    try {
      parser.parse(source);
    } catch (const XMLException& exc) {
      std::cerr << "\nError during parsing\n  Message: " << Utf8(exc.getMessage()) << std::endl;
      return nullptr;
    } catch (const DOMException& exc) {
      std::cerr << "\nDOM error during parsing\n  Message: " << Utf8(exc.getMessage()) << std::endl;
      return nullptr;
    } catch (...) {
      std::cerr << "\nUnexpected error during parsing" << std::endl;
      return nullptr;
    }

    // The handler returns instead of throwing, so parse can come back normally after an error and
    // the flag has to be asked. The document belongs to the parser, so it is copied before this
    // block ends.
    sawErrors = handler.SawErrors();
    const DOMDocument* document = sawErrors ? nullptr : parser.getDocument();
    const DOMElement* element = document != nullptr ? document->getDocumentElement() : nullptr;
    if (!sawErrors && element == nullptr) sawErrors = true;
    if (!sawErrors) {
      root = std::make_unique<HTag>(Utf8(element->getNodeName()));
      // A document element without element children stays a bare tag: Fill would take it for a
      // leaf and set an attribute under its own name on its own tag.
      if (HasElementChild(element) && !Fill(*root, element, 1)) {
        tooDeep = true;
        root.reset();
      }
    }
  }
  if (tooDeep) {
    std::cerr << "\nError: elements nest deeper than " << kMaxDepth << " levels" << std::endl;
    return nullptr;
  }
  if (sawErrors) {
    std::cout << "\nErrors occurred, no output available\n" << std::endl;
    return nullptr;
  }
  return root.release();
}

}  // namespace qmconvert
