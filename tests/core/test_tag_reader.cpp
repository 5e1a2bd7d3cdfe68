#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"
#include "core/HTag.h"
#include "core/HTagReader.h"
#include "core/HTextString.h"
#include "tests/support/TestHelpers.h"

using qmtest::ReadTagText;

namespace {

std::string Xml(const HTag& tag) {
  std::ostringstream out;
  tag.WriteXml(out, 0, 0);
  return out.str();
}

// A dump-like tree: tables of elements whose columns are attributes, plus
// leaf texts, with markup characters in values and texts.
std::unique_ptr<HTag> SampleTree(int elements) {
  auto root = std::make_unique<HTag>("Database");
  HTag* accounts = new HTag("table");
  accounts->SetAttribute("name", "accts_table");
  accounts->SetAttribute("clear", "1");
  for (int i = 0; i < elements; ++i) {
    HTag* element = new HTag("element");
    element->SetAttribute("acct_id", i);
    element->SetAttribute("acct_name", "Account \"" + std::to_string(i) + "\" <main>");
    element->SetAttribute("acct_note", "A & B > C; 5 < 6; &amp; stays &amp;");
    element->SetAttribute("acct_empty", "");
    accounts->AddChild(element);
  }
  root->AddChild(accounts);
  HTag* info = new HTag("info");
  HTag* note = new HTag("note");
  note->SetText("Tom's \"best\" <trade> & more");
  info->AddChild(note);
  HTag* plain = new HTag("version");
  plain->SetText("2.0");
  info->AddChild(plain);
  root->AddChild(info);
  HTag* symbols = new HTag("table");
  symbols->SetAttribute("name", "sym_table");
  root->AddChild(symbols);
  return root;
}

// Copies of the text, each damaged by 1 to `changes` random edits: a
// character replaced by one of `noise`, or a run of up to 8 taken out.
std::vector<std::string> DamagedCopies(const std::string& text, std::uint32_t seed, const std::string& noise,
                                       int changes) {
  std::mt19937 random(seed);
  std::vector<std::string> copies;
  for (int round = 0; round < 300; ++round) {
    std::string damaged = text;
    const int edits = changes > 1 ? 1 + static_cast<int>(random() % static_cast<unsigned>(changes)) : 1;
    for (int change = 0; change < edits; ++change) {
      const std::size_t at = random() % damaged.size();
      if (random() % 2)
        damaged[at] = noise[random() % noise.size()];
      else
        damaged.erase(at, 1 + random() % 8);
    }
    copies.push_back(damaged);
  }
  return copies;
}

}  // namespace

TEST(HTagReader, WrittenTreeReadsBackTheSame) {
  for (int elements : {0, 1, 3, 200}) {  // 200 elements cross many buffer blocks
    std::unique_ptr<HTag> tree = SampleTree(elements);
    const std::string text = Xml(*tree);
    std::unique_ptr<HTag> back = ReadTagText(text);
    ASSERT_NE(back, nullptr) << elements;
    EXPECT_EQ(Xml(*back), text);
  }
  std::unique_ptr<HTag> back = ReadTagText(Xml(*SampleTree(2)));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetName(), "Database");
  auto& tables = back->GetChildren("table");
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0]->GetAttribute("name"), "accts_table");
  EXPECT_EQ(tables[1]->GetAttribute("name"), "sym_table");
  auto& elements = tables[0]->GetChildren("element");
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[1]->GetAttribute("acct_id"), "1");
  EXPECT_EQ(elements[1]->GetAttribute("acct_name"), "Account \"1\" <main>");
  EXPECT_EQ(elements[1]->GetAttribute("acct_note"), "A & B > C; 5 < 6; &amp; stays &amp;");
  EXPECT_TRUE(elements[1]->HasAttribute("acct_empty"));
  HTag* info = back->GetFirstChild("info");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetChildText("note"), "Tom's \"best\" <trade> & more");
  EXPECT_EQ(info->GetChildText("version"), "2.0");
}

TEST(HTagReader, TextWrittenWithoutEscapesStillReads) {
  // Older files carry markup characters as they stand inside values.
  auto tree = ReadTagText(
      "<Database>\n"
      "\t<table name=\"accts_table\">\n"
      "\t\t<element acct_name=\"Joe's\" acct_note=\"a > b\" acct_num=\"7\">\n"
      "\t\t</element>\n"
      "\t\t<element acct_name=\"say \"hi\" now\" acct_note=\"x<y\" acct_num=\"8\">\n"
      "\t\t</element>\n"
      "\t</table>\n"
      "</Database>\n");
  ASSERT_NE(tree, nullptr);
  auto& elements = tree->GetFirstChild("table")->GetChildren("element");
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(elements[0]->GetAttribute("acct_name"), "Joe's");
  EXPECT_EQ(elements[0]->GetAttribute("acct_note"), "a > b");
  EXPECT_EQ(elements[0]->GetAttribute("acct_num"), "7");
  EXPECT_EQ(elements[1]->GetAttribute("acct_name"), "say \"hi\" now");
  EXPECT_EQ(elements[1]->GetAttribute("acct_note"), "x<y");
  EXPECT_EQ(elements[1]->GetAttribute("acct_num"), "8");
}

TEST(HTagReader, ValuesAndLookAheadAcrossBlocksOfTheText) {
  // The reader takes the text a storage block at a time: a value, an
  // unescaped quote it holds and the look-ahead that decides whether that
  // quote ends it read the same wherever a block ends.
  const std::string body = "<element acct_name=\"say \"hi\" now\" acct_num=\"8\"/>";
  for (size_t pad = HChunkBuffer::kChunkSize - body.size() - 2; pad <= HChunkBuffer::kChunkSize + 1; ++pad) {
    const std::string text = "<!--" + std::string(pad, '-') + "-->" + "<table>" + body + "</table>";
    std::unique_ptr<HTag> tree = ReadTagText(text);
    ASSERT_NE(tree, nullptr) << pad;
    HTag* element = tree->GetFirstChild("element");
    ASSERT_NE(element, nullptr) << pad;
    EXPECT_EQ(element->GetAttribute("acct_name"), "say \"hi\" now") << pad;
    EXPECT_EQ(element->GetAttribute("acct_num"), "8") << pad;
  }
}

TEST(HTagReader, DecodesOnlyTheFourMarkupEntities) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text", "plain text"},
      {"&amp;&lt;&gt;&quot;", "&<>\""},
      {"&amp;lt;", "&lt;"},
      {"&apos; &nbsp; &#38; & &amp", "&apos; &nbsp; &#38; & &amp"},
      {"&AMP;", "&AMP;"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(DecodeTagText(in), out) << in;
    auto tree = ReadTagText("<a v=\"" + in + "\">" + in + "</a>");
    ASSERT_NE(tree, nullptr) << in;
    EXPECT_EQ(tree->GetAttribute("v"), out);
  }
}

TEST(HTagReader, ReadsTheDialectsForms) {
  // Mixed content: only the text right after a start tag is kept.
  auto mixed = ReadTagText("<a>x<b>y</b>z</a>");
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->GetText(), "x");
  EXPECT_EQ(mixed->GetChildText("b"), "y");
  EXPECT_EQ(mixed->GetChildren("b").size(), 1u);

  // Leading text, declarations, comments and processing instructions are
  // skipped; blanks around texts are dropped.
  auto skipped = ReadTagText(
      "junk before\n<?xml version=\"1.0\"?>\n<!DOCTYPE x>\n<!-- a <comment> -->\n"
      "<r>\n\t<t>\t spaced out \r\n</t>\n</r>\ntrailing");
  ASSERT_NE(skipped, nullptr);
  EXPECT_EQ(skipped->GetName(), "r");
  EXPECT_EQ(skipped->GetChildText("t"), "spaced out");

  // Self-closing elements close themselves.
  auto closed = ReadTagText("<r><e a=\"1\"/><e/><e b=\"2\" /></r>");
  ASSERT_NE(closed, nullptr);
  auto& es = closed->GetChildren("e");
  ASSERT_EQ(es.size(), 3u);
  EXPECT_EQ(es[0]->GetAttribute("a"), "1");
  EXPECT_EQ(es[2]->GetAttribute("b"), "2");

  // Attributes may be separated by any blanks; an empty tag has an empty name.
  auto spaced = ReadTagText("<r\n\ta=\"1\"\r\n b=\"2\"\t><></></r >");
  ASSERT_NE(spaced, nullptr);
  EXPECT_EQ(spaced->GetAttribute("a"), "1");
  EXPECT_EQ(spaced->GetAttribute("b"), "2");
  EXPECT_NE(spaced->GetFirstChild(""), nullptr);

  HChunkBuffer buffer;
  buffer.Append(std::string("<r/>"));
  HTagReader reader;
  std::unique_ptr<HTag> tree;
  EXPECT_TRUE(reader.Parse(buffer, tree));
  EXPECT_EQ(reader.GetFirstStatus(), 0);
  EXPECT_EQ(reader.GetSecondStatus(), 0);
}

TEST(HTagReader, MalformedOrTruncatedTextGivesNoTree) {
  const std::vector<std::string> bad = {
      "",
      "no tags at all",
      "<a>",                          // never closed
      "<a><b></b>",                   // cut short
      "<a",                           // tag cut short
      "<",
      "<a x=\"1",                     // value cut short
      "<a x=\"1\"",
      "<a x=1></a>",                  // unquoted value
      "<a x></a>",                    // attribute without value
      "<a =\"1\"></a>",               // attribute without name
      "<a x=\"1\"y></a>",
      "<a><b>1</b></c><d>2</d>",      // end tag of another element
      "</a>",                         // end tag with nothing open
      "<a></a></a>",
      "<a></a><b></b>",               // two top-level elements
      "<a/ ></a>",
      "<a><!-- unterminated </a>",
      "<?xml version=\"1.0\"",
      "<a><!DOCTYPE</a>",
  };
  for (const std::string& text : bad) {
    HChunkBuffer buffer;
    buffer.Append(text);
    HTagReader reader;
    std::unique_ptr<HTag> tree;
    EXPECT_FALSE(reader.Parse(buffer, tree)) << text;
    EXPECT_EQ(tree, nullptr) << text;
  }
}

TEST(HTagReader, EveryCutOfADocumentFailsCleanly) {
  const std::string text = Xml(*SampleTree(3));
  const std::size_t end = text.rfind('>') + 1;
  for (std::size_t length = 0; length < end; ++length)
    EXPECT_EQ(ReadTagText(text.substr(0, length)), nullptr) << length;
  EXPECT_NE(ReadTagText(text.substr(0, end)), nullptr);
}

TEST(HTagReader, DamagedTextNeverCrashes) {
  const std::string text = Xml(*SampleTree(5));
  std::mt19937 random(20090105);
  const char noise[] = {'<', '>', '/', '"', '=', '!', '?', '-', '&', ' ', 'a', '\0'};
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = text;
    int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      std::size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = noise[random() % sizeof(noise)]; break;
        case 1: damaged.erase(at, 1 + random() % 8); break;
        default: damaged.insert(at, 1, noise[random() % sizeof(noise)]); break;
      }
      if (damaged.empty()) damaged = "<";
    }
    auto tree = ReadTagText(damaged);
    if (tree) Xml(*tree);  // whatever was read is a sound tree
  }
  SUCCEED();
}

TEST(HTagReader, NestingIsLimited) {
  auto nested = [](std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += "<d>";
    for (std::size_t i = 0; i < depth; ++i) text += "</d>";
    return text;
  };
  EXPECT_NE(ReadTagText(nested(HTagReader::kMaxDepth)), nullptr);
  EXPECT_EQ(ReadTagText(nested(HTagReader::kMaxDepth + 1)), nullptr);
  EXPECT_EQ(ReadTagText(std::string(100000, '<') + "d>"), nullptr);
}

// A text held whole (read in place) reads exactly as the same text held in
// blocks: the same tree, or no tree and the same place where reading
// stopped; over whole, cut and damaged documents.
TEST(HTagReader, ATextHeldWholeReadsAsTheSameTextInBlocks) {
  const std::string text = Xml(*SampleTree(40));
  std::vector<std::string> texts = {text, "", "<a>", "<a x=\"1", "<a></a></a>", "<a><!-- x </a>"};
  for (std::size_t length = 0; length < text.size(); length += 97) texts.push_back(text.substr(0, length));
  for (std::string& damaged : DamagedCopies(text, 20090106, "<>/\"=& a", 1)) texts.push_back(std::move(damaged));
  for (const std::string& each : texts) {
    HChunkBuffer blocks;
    blocks.Append(each);
    HTextString whole(each);
    HTagReader fromBlocks, fromWhole;
    std::unique_ptr<HTag> treeFromBlocks, treeFromWhole;
    const bool readFromBlocks = fromBlocks.Parse(blocks, treeFromBlocks);
    ASSERT_EQ(fromWhole.Parse(whole, treeFromWhole), readFromBlocks) << each;
    if (readFromBlocks)
      EXPECT_EQ(Xml(*treeFromWhole), Xml(*treeFromBlocks)) << each;
    else
      EXPECT_EQ(fromWhole.GetErrorPosition(), fromBlocks.GetErrorPosition()) << each;
  }
}

// A text read in parts side by side gives exactly what the whole read gives:
// the same tree, or no tree and the same place where reading stopped; over
// whole, cut and damaged documents, values and comments that hold "<" and
// tags where a part may start, nesting at the limit and beyond it, split
// into few parts and into many.
TEST(HTagReader, ATextReadInPartsReadsAsTheWholeRead) {
  const std::string text = Xml(*SampleTree(60));
  auto nested = [](std::size_t depth, const std::string& inside) {
    std::string out = "<top>" + inside;
    for (std::size_t i = 0; i < depth; ++i) out += "<d>";
    for (std::size_t i = 0; i < depth; ++i) out += "</d>";
    return out + inside + "</top>";
  };
  std::string rows;
  for (int i = 0; i < 40; ++i) rows += "\t<e v=\"" + std::to_string(i) + "\"></e>\n";
  std::vector<std::string> texts = {
      text,
      "",
      "<a>",
      "<a></a></a>",
      "<a></a><b></b>",
      "</a><a></a>",
      "<a><b></b></c>",
      "<a>" + rows + "</a>" + rows,
      "<a>" + rows + "</a><a>" + rows + "</a>",
      "<a x=\"1<b>2</b>3\">" + rows + "<c y=\"<d></d>\"></c>" + rows + "</a>",
      "<a>" + rows + "<!-- <b></b> <c> " + rows + " -->" + rows + "</a>",
      "<a>" + rows + "<?pi <b></b> ?>" + rows + "<!DOCTYPE <x> >" + rows + "</a>",
      "<a>" + rows + "<t>text < more</t>" + rows + "</a>",
      "<a>" + rows + "<s/>" + rows + "<u v=\"1\"/></a>",
      nested(HTagReader::kMaxDepth - 1, rows),
      nested(HTagReader::kMaxDepth, rows),
      nested(HTagReader::kMaxDepth + 3, rows),
  };
  for (std::size_t length = 0; length < text.size(); length += 211) texts.push_back(text.substr(0, length));
  for (std::string& damaged : DamagedCopies(text, 20090107, "<>/\"=& a!-", 3)) texts.push_back(std::move(damaged));
  for (const std::string& each : texts) {
    HTextString whole(each);
    HTagReader reader;
    std::unique_ptr<HTag> expected;
    const bool read = reader.Parse(whole, expected);
    const std::size_t stopped = reader.GetErrorPosition();
    for (const std::size_t parts : {2, 3, 7, 16, 200}) {
      HTextString source(each);
      HTagReader inParts;
      std::unique_ptr<HTag> tree;
      ASSERT_EQ(inParts.ParseInParts(source, tree, parts, 1), read) << parts << " parts of " << each;
      if (read)
        EXPECT_EQ(Xml(*tree), Xml(*expected)) << parts << " parts of " << each;
      else
        EXPECT_EQ(inParts.GetErrorPosition(), stopped) << parts << " parts of " << each;
    }
  }
}

// A text held in blocks, or too short for parts, reads as Parse reads it.
TEST(HTagReader, ATextNotHeldWholeOrShortIsReadWhole) {
  const std::string text = Xml(*SampleTree(30));
  HChunkBuffer blocks;
  blocks.Append(text);
  HTextString whole(text);
  HTagReader reader;
  std::unique_ptr<HTag> fromBlocks, fromShort, expected;
  ASSERT_TRUE(reader.Parse(whole, expected));
  ASSERT_TRUE(reader.ParseInParts(blocks, fromBlocks, 8, 1));
  EXPECT_EQ(Xml(*fromBlocks), Xml(*expected));
  ASSERT_TRUE(reader.ParseInParts(whole, fromShort, 8));
  EXPECT_EQ(Xml(*fromShort), Xml(*expected));
}
