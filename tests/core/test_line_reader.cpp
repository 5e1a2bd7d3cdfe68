#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "core/HChunkBuffer.h"

namespace {

std::string Pattern(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
  return text;
}

std::vector<HRow> ReadLines(const std::string& text, char separator) {
  HChunkBuffer buffer;
  buffer.Append(text);
  HLineReader reader(separator);
  EXPECT_EQ(reader.Parse(buffer), 0);
  return reader.GetRows().m_Rows;
}

class CollectingSink : public HRowSink {
 public:
  void AddRow(HRow&& row) override { rows.push_back(std::move(row)); }
  std::vector<HRow> rows;
};

}  // namespace

TEST(HChunkBuffer, ExactlyFullBlockIsFollowedByAnEmptyOne) {
  HChunkBuffer buffer;
  EXPECT_EQ(buffer.GetChunkCount(), 0u);
  const std::string text = Pattern(1000);
  buffer.Append(text);
  EXPECT_EQ(buffer.GetSize(), 1000u);
  EXPECT_EQ(buffer.GetChunkCount(), 2u);
  buffer.Seek(999);
  EXPECT_EQ(buffer.CurrentChar(), text[999]);
  EXPECT_EQ(buffer.NextChar(), '\0');  // the closing byte, in the second block
  EXPECT_EQ(buffer.Tell(), 1000u);
  ASSERT_NE(buffer.GetPointer(1000), nullptr);
  EXPECT_EQ(*buffer.GetPointer(1000), '\0');
  buffer.Append("x", 1);
  EXPECT_EQ(buffer.CurrentChar(), 'x');
}

TEST(HChunkBuffer, AppendsInPiecesEqualOneAppend) {
  const std::string text = Pattern(2500);
  HChunkBuffer whole, pieces;
  whole.Append(text);
  pieces.Append(text.data(), 700);
  pieces.Append(text.data() + 700, 0);
  pieces.Append(text.data() + 700, 1234);
  pieces.Append(text.data() + 1934, 566);
  EXPECT_EQ(pieces.GetSize(), 2500u);
  EXPECT_EQ(pieces.GetChunkCount(), 3u);
  EXPECT_EQ(pieces.Substring(0, 2500), text);
  EXPECT_EQ(whole.Substring(0, 2500), text);
  std::ostringstream out;
  pieces.WriteTo(out);
  EXPECT_EQ(out.str(), text);

  // Sequential reading steps across the blocks.
  std::string read;
  pieces.Seek(0);
  for (std::size_t i = 0; i < pieces.GetSize(); ++i) read.push_back(pieces.ReadChar());
  EXPECT_EQ(read, text);
  EXPECT_EQ(std::string(pieces.GetPointer(1990)), text.substr(1990, 10));
}

TEST(HChunkBuffer, SubstringsAndReadsStayWithinTheText) {
  const std::string text = Pattern(2500);
  HChunkBuffer buffer;
  buffer.Append(text);
  EXPECT_EQ(buffer.Substring(998, 5), text.substr(998, 5));
  EXPECT_EQ(buffer.Substring(2498, 10), text.substr(2498));
  EXPECT_EQ(buffer.Substring(5, 0), "");
  EXPECT_EQ(buffer.Substring(2500, 3), "");
  EXPECT_EQ(buffer.GetPointer(2501), nullptr);
  buffer.Seek(2500);
  EXPECT_EQ(buffer.ReadChar(), '\0');
  EXPECT_EQ(buffer.NextChar(), '\0');
  buffer.Seek(1u << 30);
  EXPECT_EQ(buffer.CurrentChar(), '\0');

  // Text holding zero bytes is kept whole.
  HChunkBuffer binary;
  const std::string zeros("a\0b", 3);
  binary.Append(zeros);
  std::ostringstream out;
  binary.WriteTo(out);
  EXPECT_EQ(out.str(), zeros);

  buffer.Clear();
  EXPECT_EQ(buffer.GetSize(), 0u);
  EXPECT_EQ(buffer.Tell(), 0u);
  EXPECT_EQ(buffer.GetChunkCount(), 0u);
  EXPECT_EQ(buffer.CurrentChar(), '\0');
  EXPECT_EQ(buffer.GetPointer(0), nullptr);
  buffer.Append(std::string("again"));
  EXPECT_EQ(buffer.Substring(0, 5), "again");
}

// A long text lies in many blocks taken from the system in large runs: every
// block still ends with its 0 byte and reads back as it was appended.
TEST(HChunkBuffer, ALongTextReadsBackAcrossEveryBlock) {
  const std::string text = Pattern(700 * 1000 + 123);
  HChunkBuffer buffer;
  for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece * 3 % 4999 + 1)
    buffer.Append(text.data() + at, std::min(piece, text.size() - at));
  ASSERT_EQ(buffer.GetSize(), text.size());
  EXPECT_EQ(buffer.GetChunkCount(), text.size() / HChunkBuffer::kChunkSize + 1);
  EXPECT_EQ(buffer.Substring(0, text.size()), text);
  for (std::size_t block = 0; block < buffer.GetChunkCount(); ++block) {
    const std::size_t at = block * HChunkBuffer::kChunkSize;
    std::size_t count = 0;
    const char* run = buffer.GetRun(at, count);
    if (at >= text.size()) {
      EXPECT_EQ(run, nullptr);
      continue;
    }
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(std::string(run, count), text.substr(at, count)) << "block " << block;
    EXPECT_EQ(run[HChunkBuffer::kChunkSize], '\0') << "block " << block;
  }
  std::string read;
  buffer.Seek(0);
  for (std::size_t i = 0; i < buffer.GetSize(); ++i) read.push_back(buffer.ReadChar());
  EXPECT_EQ(read, text);
  buffer.Clear();
  EXPECT_EQ(buffer.GetChunkCount(), 0u);
  buffer.Append(text);
  EXPECT_EQ(buffer.Substring(text.size() - 10, 10), text.substr(text.size() - 10));
}

TEST(HLineReader, CutsLinesIntoFields) {
  struct Case {
    std::string text;
    char separator;
    std::vector<HRow> rows;
  };
  const std::vector<Case> cases = {
      {"a,\"b,c\",d", ',', {{"a", "b,c", "d"}}},
      {"a,b,", ',', {{"a", "b", ""}}},
      {",,,\n\na\n", ',', {{"a"}}},                    // separators only, empty lines
      {"a,b\r\nc,d\r\n", ',', {{"a", "b"}, {"c", "d"}}},
      {"x,y\tz,w", '\t', {{"x,y", "z,w"}}},
      {" \"x\"  ,  y ", ',', {{"x", "y"}}},
      {"\"a\"\"b\",c", ',', {{"a\"b", "c"}}},          // a doubled quote reads as one
      {"\"ACME, Inc. \"\"A\"\"\",\"\"\"\"", ',', {{"ACME, Inc. \"A\"", "\""}}},
      {"a\"\"b,c", ',', {{"a\"\"b", "c"}}},            // outside a quoted field quotes stay
      {"\"open,field", ',', {{"\"open,field"}}},        // a quote never closed
      {"\"\"", ',', {}},                                // only an empty quoted field
      {"a\"b\"c", '"', {{"a", "b", "c"}}},              // quotes as separator
      {"\"a\nb\"", ',', {{"\"a"}, {"b\""}}},           // line feeds end lines even in quotes
      {"no line feed at end", ',', {{"no line feed at end"}}},
      {"", ',', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadLines(c.text, c.separator), c.rows) << c.text;
}

TEST(HLineReader, LongTextAcrossBlocks) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += std::to_string(i) + ",name " + std::to_string(i) + "\n";
  std::vector<HRow> rows = ReadLines(text, ',');
  ASSERT_EQ(rows.size(), 500u);
  EXPECT_EQ(rows[499], (HRow{"499", "name 499"}));
}

// The reader takes a large text a piece at a time: lines, quoted fields and
// line ends cut by a piece's end read as when whole.
TEST(HLineReader, LinesAcrossThePiecesOfALargeText) {
  std::string text;
  std::vector<HRow> expected;
  for (int i = 0; i < 30000; ++i) {
    const std::string n = std::to_string(i);
    text += " " + n + ",\"q, " + n + "\",\"a\"\"b\"\r\n";
    expected.push_back({n, "q, " + n, "a\"b"});
    if (i == 15000) {
      // One line longer than any piece.
      const std::string longField = Pattern(100000);
      text += longField + ",end\n";
      expected.push_back({longField, "end"});
    }
  }
  EXPECT_EQ(ReadLines(text, ','), expected);
  EXPECT_EQ(ReadLines(text.substr(0, text.size() - 2), ','), expected);
}

// A large text is cut into rows on several threads: the sink still gets them
// in the text's order, blank lines dropped, and a sink that stops the
// reading (by throwing) has every row before that one and no other.
TEST(HLineReader, ALargeTextReachesTheSinkInOrderAndASinkCanStopIt) {
  struct StoppingSink : HRowSink {
    void AddRow(HRow&& row) override {
      if (row[0] == "stop") throw 7;
      rows.push_back(std::move(row));
    }
    std::vector<HRow> rows;
  };
  std::string text;
  std::vector<HRow> expected;
  for (int i = 0; i < 200000; ++i) {
    const std::string n = std::to_string(i);
    text += n + "," + Pattern(static_cast<std::size_t>(i % 7)) + "\n";
    expected.push_back({n, Pattern(static_cast<std::size_t>(i % 7))});
    if (i % 1000 == 0) text += " , \n\n";
  }
  ASSERT_GT(text.size(), 1024u * 1024);
  HChunkBuffer buffer;
  buffer.Append(text);
  HLineReader reader(',');
  StoppingSink sink;
  reader.SetRowSink(&sink);
  reader.Parse(buffer);
  EXPECT_EQ(sink.rows, expected);

  const std::size_t stopAt = 150000;
  const std::size_t cut = text.find("\n" + std::to_string(stopAt) + ",") + 1;
  HChunkBuffer stopping;
  stopping.Append(text.substr(0, cut) + "stop,here\n" + text.substr(cut));
  sink.rows.clear();
  reader.SetRowSink(&sink);
  EXPECT_THROW(reader.Parse(stopping), int);
  expected.resize(stopAt);
  EXPECT_EQ(sink.rows, expected);
}

TEST(HLineReader, SinkTakesTheRows) {
  HChunkBuffer buffer;
  buffer.Append(std::string("a,b\n,\nc\n"));
  HLineReader reader(',');
  CollectingSink sink;
  reader.SetRowSink(&sink);
  reader.Parse(buffer);
  EXPECT_TRUE(reader.GetRows().empty());
  EXPECT_EQ(sink.rows, (std::vector<HRow>{{"a", "b"}, {"c"}}));

  // Without the sink the rows stay with the reader until cleared.
  reader.SetRowSink(nullptr);
  reader.Parse(buffer);
  EXPECT_EQ(reader.GetRows().size(), 2u);
  reader.GetRows().clear();
  EXPECT_TRUE(reader.GetRows().empty());
}
