/*
 * Feeds XML text held in memory to the reader and checks the HTag tree that comes back, along with
 * what was printed to stderr and stdout. Most tests go through one helper that captures both
 * streams around a single parse; the threaded test calls the reader directly. An element holding
 * only text becomes an attribute of its parent, and an element with children becomes a child tag
 * grouped by name. Refused input gives a null tree, so tests assert on the tree before they look
 * inside it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "convert/XmlTagReader.h"
#include "core/HTag.h"
#include "tests/support/TestEnvironment.h"

using qmconvert::XmlTagReader;

namespace {

struct Parsed {
  std::unique_ptr<HTag> tree;
  std::string err;
  std::string out;
};

// Both captures must start before Parse and end after it, or the reader's messages are lost. The
// returned tree outlives the local reader, since the unique_ptr takes over the raw pointer from
// Parse.
Parsed ParseXml(const std::string& text) {
  Parsed p;
  XmlTagReader reader;
  // The length is passed explicitly, so text with a zero byte inside reaches the parser whole.
  reader.SetInput(text.data(), static_cast<int>(text.size()));
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  p.tree.reset(reader.Parse());
  p.out = testing::internal::GetCapturedStdout();
  p.err = testing::internal::GetCapturedStderr();
  return p;
}

}  // namespace

TEST(XmlTagReader, RootWithOnlyTextIsABareRoot) {
  Parsed p = ParseXml("<ClientList>just some text</ClientList>");
  ASSERT_NE(p.tree, nullptr);
  EXPECT_EQ(p.tree->GetName(), "ClientList");
  EXPECT_TRUE(p.tree->GetAttributes().empty());
  // The root has no parent whose attribute it could become, so its text shows up neither as an
  // attribute nor as a child group.
  EXPECT_TRUE(p.tree->GetChildGroups().empty());
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.out, "");
}

TEST(XmlTagReader, ClientInfoLeavesBecomeAttributesOfChildTags) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Clients version=\"2\">\n"
      "  <ProClientInfo id=\"7\">\n"
      "    <FirstName>Ann</FirstName><LastName>L\xC3\xA9on &amp; Co</LastName>\n"
      "    <SSN>111</SSN><SSN>222</SSN><username>ann</username>\n"
      "  </ProClientInfo>\n"
      "  stray text\n"
      "  <ProClientInfo><FirstName>Bob</FirstName><LastName/><SSN>333</SSN>"
      "<username>bob</username></ProClientInfo>\n"
      "  <Note>kept on the root</Note>\n"
      "</Clients>\n";
  Parsed p = ParseXml(text);
  ASSERT_NE(p.tree, nullptr);
  EXPECT_EQ(p.tree->GetName(), "Clients");
  // XML attributes are not read; a leaf of the root is the root's attribute.
  EXPECT_FALSE(p.tree->HasAttribute("version"));
  EXPECT_EQ(p.tree->GetAttribute("Note"), "kept on the root");
  const auto& clients = p.tree->GetChildren("ProClientInfo");
  ASSERT_EQ(clients.size(), 2u);
  EXPECT_EQ(clients[0]->GetAttribute("FirstName"), "Ann");
  EXPECT_EQ(clients[0]->GetAttribute("LastName"), "L\xC3\xA9on & Co");  // UTF-8 out
  EXPECT_EQ(clients[0]->GetAttribute("SSN"), "222");                    // the last one wins
  EXPECT_EQ(clients[0]->GetAttribute("username"), "ann");
  EXPECT_FALSE(clients[0]->HasAttribute("id"));
  EXPECT_EQ(clients[1]->GetAttribute("FirstName"), "Bob");
  // Checked apart from the value, so that an empty element counts as present and not merely as an
  // empty string.
  EXPECT_TRUE(clients[1]->HasAttribute("LastName"));
  EXPECT_EQ(clients[1]->GetAttribute("LastName"), "");
  EXPECT_EQ(clients[1]->GetAttribute("SSN"), "333");
  EXPECT_TRUE(clients[0]->GetChildGroups().empty());
}

TEST(XmlTagReader, TextThatIsNotWellFormedGivesDiagnosticsAndNull) {
  // The explicit length of 8 keeps the four characters after the zero byte; built from the literal
  // alone, the string would end at "<a>".
  const std::vector<std::string> texts = {"<Clients><a>x</b></Clients>", "<Clients>", "", "no markup at all",
                                          std::string("<a>\0</a>", 8)};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Parsed p = ParseXml(text);
    EXPECT_EQ(p.tree, nullptr);
    // The name between "file " and the comma is empty because the input comes from memory.
    EXPECT_NE(p.err.find("\nFatal Error at file , line "), std::string::npos) << p.err;
    EXPECT_NE(p.err.find(", char "), std::string::npos);
    EXPECT_NE(p.err.find("\n  Message: "), std::string::npos);
    EXPECT_EQ(p.out, "\nErrors occurred, no output available\n\n");
  }
}

TEST(XmlTagReader, ExternalEntitiesAndDtdsAreNeverRead) {
  const std::string folder = qmtest::MakeTempFolder("xml_outside");
  const std::string secret = folder + "/secret.txt";
  {
    // The inner scope closes the stream, so the content is on disk before any parse could try to
    // open it.
    std::ofstream f(secret);
    f << "TOP-SECRET-CONTENT";
  }
  const std::string texts[] = {
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret +
          "\">]><r><a>&x;</a><b>1</b></r>",
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"" + secret + "\">]><r><a>&x;</a></r>",
      "<?xml version=\"1.0\"?><!DOCTYPE r SYSTEM \"file://" + secret + "\"><r><a>1</a></r>",
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><r><a>1</a></r>",
  };
  // The cases cover an entity by file URL, an entity by plain path, an external DTD and an
  // external parameter entity. Refusal and a tree are both accepted, as long as the file's content
  // appears nowhere.
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    Parsed p = ParseXml(text);
    if (p.tree != nullptr) {
      std::ostringstream all;
      p.tree->WriteXml(all, 0, 0);
      EXPECT_EQ(all.str().find("TOP-SECRET"), std::string::npos);
    }
    EXPECT_EQ(p.err.find("TOP-SECRET"), std::string::npos);
    EXPECT_EQ(p.out.find("TOP-SECRET"), std::string::npos);
  }
}

TEST(XmlTagReader, BillionLaughsIsRefused) {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
  // Each level names the one below it ten times: lol1 is 10 copies of "lol", lol2 is 100, and lol9
  // would be 10^9 copies, about 3 GB of text from a tiny document.
  for (int i = 1; i <= 9; ++i) {
    text += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) text += (i == 1 ? std::string("&lol;") : "&lol" + std::to_string(i - 1) + ";");
    text += "\">\n";
  }
  text += "]>\n<lolz><a>&lol9;</a></lolz>\n";
  Parsed p = ParseXml(text);
  EXPECT_EQ(p.tree, nullptr);
  EXPECT_NE(p.err.find("Fatal Error at file"), std::string::npos);
  EXPECT_EQ(p.out, "\nErrors occurred, no output available\n\n");
}

TEST(XmlTagReader, NestingBeyondTheLimitIsRefused) {
  std::string deep;
  // Every tag is closed again below, so the text is well formed and depth is the only ground for
  // refusing it.
  for (int i = 0; i < XmlTagReader::kMaxDepth + 10; ++i) deep += "<e>";
  deep += "x";
  for (int i = 0; i < XmlTagReader::kMaxDepth + 10; ++i) deep += "</e>";
  Parsed p = ParseXml(deep);
  EXPECT_EQ(p.tree, nullptr);
  EXPECT_NE(p.err.find("nest deeper"), std::string::npos);

  std::string fits;
  for (int i = 0; i < 50; ++i) fits += "<e>";
  fits += "<leaf>v</leaf>";
  for (int i = 0; i < 50; ++i) fits += "</e>";
  Parsed q = ParseXml(fits);
  ASSERT_NE(q.tree, nullptr);
  const HTag* t = q.tree.get();
  // The root is already the first "e", so 49 steps down reach the fiftieth, which holds the leaf
  // as an attribute.
  for (int i = 1; i < 50; ++i) {
    ASSERT_EQ(t->GetChildGroups().count("e"), 1u);
    t = t->GetFirstChild("e");
  }
  EXPECT_EQ(t->GetAttribute("leaf"), "v");
}

TEST(XmlTagReader, ReaderMayRunWhileTheParserPlatformIsHeldElsewhere) {
  // Xerces counts Initialize and Terminate calls. The reader's own use must leave this outer hold
  // intact, and the second parse must work after the hold is released.
  xercesc::XMLPlatformUtils::Initialize();
  Parsed p = ParseXml("<r><c><x>1</x></c></r>");
  ASSERT_NE(p.tree, nullptr);
  EXPECT_EQ(p.tree->GetFirstChild("c")->GetAttribute("x"), "1");
  xercesc::XMLPlatformUtils::Terminate();
  // And again with nobody else holding it.
  Parsed q = ParseXml("<r><x>2</x></r>");
  ASSERT_NE(q.tree, nullptr);
  EXPECT_EQ(q.tree->GetAttribute("x"), "2");
}

TEST(XmlTagReader, InternalDeclarationsStillValidateAndExpand) {
  // A document with its own grammar is validated against it, and its
  // internal entities expand into the values.
  const std::string valid =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r (a, b)><!ELEMENT a (#PCDATA)><!ELEMENT b (#PCDATA)>"
      "<!ENTITY co \"Lee &#38;#38; Co\">]><r><a>&co;</a><b>x</b></r>";
  Parsed p = ParseXml(valid);
  ASSERT_NE(p.tree, nullptr) << p.err;
  // The entity value is decoded twice: the declaration turns "&#38;#38;" into "&#38;", and the
  // reference in the element turns that into "&".
  EXPECT_EQ(p.tree->GetAttribute("a"), "Lee & Co");
  EXPECT_EQ(p.tree->GetAttribute("b"), "x");
  EXPECT_EQ(p.err, "");

  // One that breaks its own grammar is refused with the error lines.
  Parsed q = ParseXml("<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a (#PCDATA)>]><r><b>1</b></r>");
  EXPECT_EQ(q.tree, nullptr);
  // A grammar violation is reported as "Error", not "Fatal Error", yet still yields no tree. The
  // leading newline in the pattern keeps it from matching the fatal form.
  EXPECT_NE(q.err.find("\nError at file , line 1, char "), std::string::npos) << q.err;
  EXPECT_EQ(q.out, "\nErrors occurred, no output available\n\n");
}

// Stream capture is shared by the whole process and allows one capture at a time, so the threads
// can't use the helper; they count mismatches in an atomic instead.
TEST(XmlTagReader, ReadersOnSeveralThreadsEachGetTheirTree) {
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&wrong, t] {
      for (int i = 0; i < 50; ++i) {
        // Values never overlap between threads, as i stays below 50: thread 2 at step 7 writes
        // 2007. A tree mixed up with another thread's would therefore show.
        const std::string text = "<r><c><x>" + std::to_string(t * 1000 + i) + "</x></c></r>";
        XmlTagReader reader;
        reader.SetInput(text.data(), static_cast<int>(text.size()));
        std::unique_ptr<HTag> tree(reader.Parse());
        if (!tree || tree->GetFirstChild("c") == nullptr ||
            tree->GetFirstChild("c")->GetAttribute("x") != std::to_string(t * 1000 + i))
          ++wrong;
      }
    });
  }
  // Joining comes first, so the count is final when read and no thread still uses it when the test
  // returns.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}
