// The preview lines of the profile pages, applying a stored profile to a
// file, and the data range pages 1b to 1d, which must cut a file exactly as
// the profile they define is later applied.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "core/HChunkBuffer.h"
#include "import/profiles/HImportProfileStore.h"
#include "import/wizard/CImportDataRangePages.h"
#include "import/wizard/CImportSelectProfileDlg.h"
#include "import/wizard/PreviewLines.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using wizardtest::As;
using wizardtest::ScopedPages;
using Lines = std::vector<std::string>;

// Flattens the chunked buffer into one string, from offset 0 over its full size, so that a
// comparison covers every character and the line ends too.
std::string Text(const HChunkBuffer& buffer) { return buffer.Substring(0, buffer.GetSize()); }

// The clear comes first because Append adds to what the buffer already holds; without it a filled
// buffer would keep its old text in front of the new one.
void Fill(HChunkBuffer& buffer, const std::string& text) {
  buffer.Clear();
  buffer.Append(text);
}

// Binary mode keeps each CR LF as it is stored, which matters because the cutting under test works
// on line ends. A file that cannot be opened gives an empty string and no error, so the caller has
// to check for that.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QM_IMPORT_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- SplitPreviewLines -------------------------------------------------------

TEST(SplitPreviewLines, LineEndsAndPieces) {
  const std::string seven(700, 'x');
  std::string mixed;
  // The running alphabet makes each position tell: with 700 equal letters, swapped pieces or a
  // wrong character could go unnoticed. Pieces of 300 start at different letters, since 300 is not
  // a multiple of 26.
  for (int i = 0; i < 700; ++i) mixed += static_cast<char>('a' + i % 26);
  struct Case {
    const char* name;
    std::string text;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"CR LF", "a,b\r\nc,d\r\n", {"a,b", "c,d"}},
      {"LF", "a,b\nc,d\n", {"a,b", "c,d"}},
      {"CR LF around an empty line", "a,b\r\n\r\nc,d\r\n", {"a,b", "", "c,d"}},
      {"LF around an empty line", "a,b\n\nc,d\n", {"a,b", "", "c,d"}},
      {"a leading empty line", "\na,b\n", {"", "a,b"}},
      {"last part without a line break", "a,b\r\nc,d", {"a,b", "c,d"}},
      {"200 characters without a line feed", std::string(200, 'y'), {std::string(200, 'y')}},
      {"300 characters and CR LF", std::string(300, 'z') + "\r\nq", {std::string(300, 'z'), "q"}},
      {"a carriage return inside a line stays", "a\rb\nc", {"a\rb", "c"}},
      {"empty", "", {}},
  };
  // Each text goes through both overloads, the string and the chunk buffer, and must give the same
  // lines. A closing line break adds no empty line at the end, while an empty line between two
  // breaks is kept.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.lines, SplitPreviewLines(c.text));
    HChunkBuffer buffer;
    Fill(buffer, c.text);
    EXPECT_EQ(c.lines, SplitPreviewLines(buffer));
  }

  // A line of 700 characters: three pieces holding every character.
  for (const std::string& line : {seven, mixed}) {
    const Lines pieces = SplitPreviewLines(line + "\r\nnext\r\n");
    // Stops the test here if the count is wrong, since the indexes up to 3 below would read past
    // the end. The count is 300 + 300 + 100 characters for the long line, plus "next".
    ASSERT_EQ(4u, pieces.size());
    EXPECT_EQ(300u, pieces[0].size());
    EXPECT_EQ(300u, pieces[1].size());
    EXPECT_EQ(line, pieces[0] + pieces[1] + pieces[2]);
    EXPECT_EQ("next", pieces[3]);
  }

  // A forced cut never splits a UTF-8 character.
  const std::string accented = std::string(299, 'x') + "\xC3\xA9" + std::string(10, 'y');
  // The two bytes of the accented character sit at offsets 299 and 300, so a cut after 300 bytes
  // would part them. The first piece therefore ends at 299 bytes and the second takes the
  // remaining 2 + 10 = 12.
  const Lines pieces = SplitPreviewLines(accented);
  ASSERT_EQ(2u, pieces.size());
  EXPECT_EQ(std::string(299, 'x'), pieces[0]);
  EXPECT_EQ(accented, pieces[0] + pieces[1]);
}

// --- ApplyProfile --------------------------------------------------------------

TEST(ApplyProfile, CutsTheDataRangeOfAProfile) {
  const std::string five = "line0\r\nline1\r\nline2\r\nline3\r\nline4\r\n";
  const std::string trades = "Statement\r\nTrades\r\nDate,Qty\r\nd1,1\r\nd2,2\r\nTotal,3\r\n";
  struct Case {
    const char* name;
    std::string file;
    std::string keyword;
    int headingRow, headingCol, dataRow, dataCol;
    std::string endKeyword;
    bool result;
    std::string working;
  };
  const std::vector<Case> cases = {
      {"heading row 2, data row 1", five, "", 2, 0, 1, 0, "", true, "line2\r\nline3\r\nline4\r\n"},
      {"the same on LF ends", "line0\nline1\nline2\nline3\nline4\n", "", 2, 0, 1, 0, "", true,
       "line2\r\nline3\r\nline4\r\n"},
      {"not set: heading 0, data 1", five, "", -1, -1, -1, -1, "", true,
       "line0\r\nline1\r\nline2\r\nline3\r\nline4\r\n"},
      {"columns cut heading and data", five, "", 0, 4, 2, 2, "", true, "0\r\nne2\r\nne3\r\nne4\r\n"},
      {"keyword Trades in line 1", trades, "Trades", 0, 0, 1, 0, "", true,
       "Date,Qty\r\nd1,1\r\nd2,2\r\nTotal,3\r\n"},
      {"end keyword in the first data line", trades, "Trades", 0, 0, 1, 0, "d1", true, "Date,Qty\r\nd1,1\r\n"},
      {"end keyword in the last data line", trades, "Trades", 0, 0, 1, 0, "Total", true,
       "Date,Qty\r\nd1,1\r\nd2,2\r\nTotal,3\r\n"},
      {"end keyword found nowhere", trades, "Trades", 0, 0, 1, 0, "Nowhere", true, "Date,Qty\r\n"},
      {"end keyword only above the data", trades, "", 2, 0, 1, 0, "Statement", true, "Date,Qty\r\n"},
      {"preceding keyword found nowhere", trades, "Positions", 0, 0, 1, 0, "", false, ""},
      {"heading beyond a shorter file", five, "", 7, 0, 1, 0, "", false, ""},
      {"data beyond the file", five, "", 4, 0, 3, 0, "", true, "line4\r\n"},
      {"columns beyond their lines", five, "", 1, 40, 1, 40, "", true, "\r\n\r\n\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HChunkBuffer file, working;
    Fill(file, c.file);
    CImportSelectProfileDlg page;
    page.m_FileText = &file;
    page.m_WorkingText = &working;
    // The page holds the file's preview lines while it is shown.
    ScopedPages scripted;
    scripted.pages.Then([&](WizardPageModel& shown) {
      auto& p = As<CImportSelectProfileDlg>(shown);
      p.m_PrecKeyword = c.keyword;
      p.m_HeadingRow = c.headingRow;
      p.m_HeadingCol = c.headingCol;
      p.m_DataRow = c.dataRow;
      p.m_DataCol = c.dataCol;
      p.m_EndKeyword = c.endKeyword;
      EXPECT_EQ(c.result, p.ApplyProfile());
      // The call above is what the test is after, so the page is closed with cancel and the
      // working text is compared once the modal run is over.
      return kAnswerCancel;
    });
    page.DoModal();
    EXPECT_EQ(c.working, Text(working));
  }
}

// --- Pages 1b to 1d ---------------------------------------------------------

class DataRangePagesTest : public qmtest::DatabaseTest {
 protected:
  // This override hides the base SetUp from the test framework, so the base version has to be
  // called here by hand for the database to be there.
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
  }
};

// A selection as the pages receive it: a row counted from 0 in the text that page shows, and a
// column range whose end is exclusive. {1, 0, 6} on "Trades here" covers "Trades". Equal columns
// stand for a plain click without a drag.
struct Mark {
  int row, lower, higher;
};

// A run of the three pages over a file with the user's marks; the working
// text and the pages' outputs.
struct RangeRun {
  std::string working;
  std::string precKeyword, endKeyword;
  // -1 means not set, as in the profile: with a preceding keyword or no mark on the first page the
  // heading stays at -1, and applying it then falls back to heading row 0.
  int headingRow = -1, headingCol = -1, dataRow = -1, dataCol = -1;
};

// The choice made on the first page. Heading is what that page starts with, so only the other two
// need a call to switch.
enum class Start { Heading, Keyword, None };

// Runs the pages as a chain in which each one cuts the output of the one before: file to
// firstBuffer, to secondBuffer, to working. Every callback must be queued before the DoModal it
// serves. The data mark is used only with markData and the end mark only with endKeyword;
// otherwise the page's default stands.
RangeRun RunPages(const std::string& fileText, Start start, Mark first, bool markData, Mark data, bool endKeyword,
                  Mark end) {
  HChunkBuffer file, firstBuffer, secondBuffer, working;
  Fill(file, fileText);
  CImportProfilePrecDlg prec;
  CImportProfileSelRowDlg selRow;
  CImportProfileEndDlg endPage;
  prec.m_FileText = &file;
  prec.m_FirstBuffer = &firstBuffer;
  ScopedPages scripted;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& p = As<CImportProfilePrecDlg>(shown);
    if (start == Start::Keyword) p.OnPrecedingKeyword();
    if (start == Start::None) p.OnNone();
    // Comes after the switch of mode, because the same selection is taken as a heading or as a
    // keyword depending on the mode in force.
    if (start != Start::None) p.OnSelection(first.row, first.lower, first.higher);
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, prec.DoModal());

  selRow.m_FirstBuffer = &firstBuffer;
  selRow.m_SecondBuffer = &secondBuffer;
  // Read only after the first page has run, since its heading position is a result of that run.
  selRow.m_PrevHeadingRow = prec.m_HeadingRow;
  selRow.m_PrevHeadingCol = prec.m_HeadingCol;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& p = As<CImportProfileSelRowDlg>(shown);
    if (markData) p.OnSelection(data.row, data.lower, data.higher);
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, selRow.DoModal());

  endPage.m_SecondBuffer = &secondBuffer;
  endPage.m_WorkingText = &working;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& p = As<CImportProfileEndDlg>(shown);
    // Without a keyword nothing is called, because the page opens with end of file chosen.
    if (endKeyword) {
      p.OnKeyword();
      p.OnSelection(end.row, end.lower, end.higher);
    }
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, endPage.DoModal());

  RangeRun run;
  run.working = Text(working);
  run.precKeyword = prec.m_PrecKeyword;
  run.headingRow = prec.m_HeadingRow;
  run.headingCol = prec.m_HeadingCol;
  run.dataRow = selRow.m_DataRow;
  run.dataCol = selRow.m_DataCol;
  run.endKeyword = endPage.m_EndKeyword;
  return run;
}

TEST_F(DataRangePagesTest, AStoredRangeCutsTheFixtureFilesAsThePagesDid) {
  struct Case {
    const char* file;
    Start start;
    Mark first;
    bool markData;
    Mark data;
    bool endKeyword;
    Mark end;
    std::string working;
  };
  const std::string longLine(300, 'N');
  // Each mark counts in the text its own page shows, not in the file. In the first case the end
  // mark {3, 0, 5} is "Total" in row 3 below the heading at row 0, with the two trades between. In
  // the second, data mark {2, 3, 3} skips row 1 and drops three leading characters from the data
  // lines. In the third, {2, 11, 15} picks "Sell" out of "03/03/2026,Sell", so that line becomes
  // the last one.
  const std::vector<Case> cases = {
      {"profile_range_keyword.csv", Start::Keyword, {3, 0, 6}, false, {}, true, {3, 0, 5},
       "Date,Action,Symbol,Quantity,Price\r\n03/02/2026,BOT,MSFT,100,250.10\r\n03/03/2026,SLD,MSFT,50,260.00\r\n"
       "Total,,,,\r\n"},
      {"profile_range_heading.txt", Start::Heading, {2, 3, 3}, true, {2, 3, 3}, false, {},
       "Date;Action;Symbol;Quantity;Price\r\n03/02/2026;Buy;AAPL;10;180\r\n03/03/2026;Sell;AAPL;5;190\r\n"},
      {"profile_range_long.csv", Start::Heading, {3, 0, 0}, false, {}, true, {2, 11, 15},
       "Date,Action,Symbol,Quantity,Total\r\n03/02/2026,Buy,IBM,1,120\r\n03/03/2026,Sell,IBM,1,125\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string text = ReadFixture(c.file);
    // An unreadable fixture arrives as an empty string; stopping here names the cause instead of
    // letting the pages fail on it.
    ASSERT_FALSE(text.empty());
    const RangeRun run = RunPages(text, c.start, c.first, c.markData, c.data, c.endKeyword, c.end);
    EXPECT_EQ(c.working, run.working);

    // The range goes through the store as the wizard keeps it ...
    HImportProfileStore store;
    // A reference into the store, still used for the profile name further down, so the store has
    // to outlive that use.
    HImportProfile& p = store.Profile();
    p.imp_profile_name = std::string("range ") + c.file;
    p.imp_prec_kword = run.precKeyword;
    p.imp_heading_row = run.headingRow;
    p.imp_heading_col = run.headingCol;
    p.imp_data_row = run.dataRow;
    p.imp_data_col = run.dataCol;
    p.imp_end_kword = run.endKeyword;
    p.imp_seperator = ',';
    p.imp_brok_id = 1010;
    ASSERT_TRUE(store.Save());

    // ... and applied to the same file by name gives the same working text.
    HImportProfileStore wizardStore;
    // The applying page gets buffers of its own, so nothing the three pages left behind can make
    // the comparison succeed.
    HChunkBuffer file, working;
    Fill(file, text);
    CImportSelectProfileDlg apply;
    apply.m_Store = &wizardStore;
    apply.m_FileText = &file;
    apply.m_WorkingText = &working;
    apply.m_ProfileName = p.imp_profile_name;
    // No page is scripted for this run: with the profile name given, DoModal has to load, apply
    // and answer Ok by itself.
    EXPECT_EQ(kAnswerOk, apply.DoModal());
    EXPECT_EQ(run.working, Text(working));
  }
}

TEST(DataRangePages, PageOneBMarksAndCuts) {
  const std::string text = "line0\r\nTrades here\r\nabcdefg\r\nrow3\r\nrow4\r\n";
  struct Case {
    const char* name;
    Start start;
    Mark mark;
    std::string firstBuffer;
    int headingRow, headingCol;
    std::string keyword;
  };
  // With the heading at row 2, column 3, "abcdefg" loses its first three characters and the lines
  // below stay whole. The keyword case starts at the line after the keyword and leaves the heading
  // at -1, so the two ways of marking a start exclude each other.
  const std::vector<Case> cases = {
      {"heading at row 2, column 3", Start::Heading, {2, 3, 3}, "defg\r\nrow3\r\nrow4\r\n", 2, 3, ""},
      {"keyword Trades in line 1", Start::Keyword, {1, 0, 6}, "abcdefg\r\nrow3\r\nrow4\r\n", -1, -1, "Trades"},
      {"none: the whole text", Start::None, {0, 0, 0}, "line0\r\nTrades here\r\nabcdefg\r\nrow3\r\nrow4\r\n", -1,
       -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HChunkBuffer file, first;
    Fill(file, text);
    CImportProfilePrecDlg page;
    page.m_FileText = &file;
    page.m_FirstBuffer = &first;
    // The page is driven without DoModal, so the test must call OnInitDialog itself before any
    // choice or selection.
    page.OnInitDialog();
    if (c.start == Start::Keyword) page.OnPrecedingKeyword();
    if (c.start == Start::None) page.OnNone();
    // Also sent in the case without a mark, where the selection must have no effect: the text
    // stays whole and the heading stays at -1.
    page.OnSelection(c.mark.row, c.mark.lower, c.mark.higher);
    ASSERT_TRUE(page.OnContinue());
    EXPECT_EQ(kAnswerOk, page.EndResult());
    EXPECT_EQ(c.firstBuffer, Text(first));
    EXPECT_EQ(c.headingRow, page.m_HeadingRow);
    EXPECT_EQ(c.headingCol, page.m_HeadingCol);
    EXPECT_EQ(c.keyword, page.m_PrecKeyword);
  }
}

TEST(DataRangePages, PageOneBHighlightsReadOutsAndRefusals) {
  HChunkBuffer file, first;
  Fill(file, "line0\r\nTrades here\r\nrest\r\n");
  CImportProfilePrecDlg page;
  page.m_FileText = &file;
  page.m_FirstBuffer = &first;
  page.OnInitDialog();
  // "Data Heading:" is the first choice, marked at the first line.
  EXPECT_EQ((CImportDataRangePage::Highlight{0, -1, kHeadingColour}), page.Highlights()[0]);
  page.OnSelection(1, 2, 2);
  // Positions are 0-based inside and shown 1-based: row 1 reads "2" and column 2 reads "3".
  EXPECT_EQ("2", page.HeadingRowText());
  EXPECT_EQ("3", page.HeadingColText());

  page.OnPrecedingKeyword();
  page.OnSelection(1, 0, 5);
  // The range 0 to 5 has an exclusive end and covers five characters, so the read-out is 1 to 5,
  // both included.
  EXPECT_EQ("1-5", page.KeywordRangeText());
  EXPECT_EQ((CImportDataRangePage::Highlight{0, 5, kKeywordColour}), page.Highlights()[1]);
  EXPECT_EQ(CImportDataRangePage::Highlight{}, page.Highlights()[0]);
  // A click without drag removes the keyword mark.
  page.OnSelection(1, 3, 3);
  EXPECT_EQ(CImportDataRangePage::Highlight{}, page.Highlights()[1]);
  EXPECT_EQ("", page.KeywordRangeText());

  // A file of one line cannot pass.
  HChunkBuffer other;
  Fill(other, "line0\r\n");
  CImportProfilePrecDlg single;
  single.m_FileText = &other;
  single.m_FirstBuffer = &first;
  single.OnInitDialog();
  // The single line could only be the heading, leaving nothing for data. The refusal keeps the
  // page open, with one message, and Back still works afterwards.
  EXPECT_FALSE(single.OnContinue());
  EXPECT_FALSE(single.HasEnded());
  ASSERT_EQ(1u, qmtest::Messages().Messages().size());
  EXPECT_EQ(CImportDataRangePage::kNoDataMessage, qmtest::Messages().Messages()[0].text);

  single.OnBack();
  EXPECT_EQ(kAnswerBack, single.EndResult());
}

TEST(DataRangePages, PageOneCDataRow) {
  const std::string first = "Head\r\nd1\r\nd2\r\nd3\r\n";
  struct Case {
    const char* name;
    bool mark;
    Mark data;
    bool passes;
    std::string second;
  };
  // The heading line is passed on uncut, even when the data starts at a later column: {2, 1, 1}
  // turns "d2" and "d3" into "2" and "3" but keeps "Head". The text has rows 0 to 3, so a mark at
  // row 4 is refused and the output stays empty.
  const std::vector<Case> cases = {
      {"no click: data row 1, column 0", false, {}, true, first},
      {"the last line", true, {3, 0, 0}, true, "Head\r\nd3\r\n"},
      {"from a column", true, {2, 1, 1}, true, "Head\r\n2\r\n3\r\n"},
      {"beyond the text", true, {4, 0, 0}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The message list outlives one pass of the loop, and the count below expects only the
    // messages of this case.
    qmtest::Messages().Clear();
    HChunkBuffer input, second;
    Fill(input, first);
    CImportProfileSelRowDlg page;
    page.m_FirstBuffer = &input;
    page.m_SecondBuffer = &second;
    page.m_PrevHeadingRow = 0;
    page.OnInitDialog();
    EXPECT_EQ(kHeadingColour, page.Highlights()[0].colour);
    EXPECT_EQ(kDataColour, page.Highlights()[1].colour);
    if (c.mark) page.OnSelection(c.data.row, c.data.lower, c.data.higher);
    EXPECT_EQ(c.passes, page.OnContinue());
    EXPECT_EQ(c.second, Text(second));
    EXPECT_EQ(c.passes ? 0u : 1u, qmtest::Messages().Messages().size());
  }
}

TEST(DataRangePages, PageOneDEnd) {
  const std::string second = "Head\r\nd1\r\nd2 Total\r\nfooter\r\n";
  struct Case {
    const char* name;
    bool keyword;
    Mark mark;
    std::string working;
    std::string endKeyword;
  };
  // In "d2 Total" the range 3 to 8 picks "Total"; its line is kept and "footer" is dropped. The
  // range 3 to 3 is empty, so no keyword is set and the text runs to its end, as in end of file
  // mode.
  const std::vector<Case> cases = {
      {"end of file", false, {}, second, ""},
      {"keyword Total in the last data line", true, {2, 3, 8}, "Head\r\nd1\r\nd2 Total\r\n", "Total"},
      {"keyword mode without a mark", true, {2, 3, 3}, second, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HChunkBuffer input, working;
    Fill(input, second);
    CImportProfileEndDlg page;
    page.m_SecondBuffer = &input;
    page.m_WorkingText = &working;
    page.OnInitDialog();
    // Checked before OnKeyword, since that call switches the mode.
    EXPECT_TRUE(page.EndOfFileChecked());
    if (c.keyword) {
      page.OnKeyword();
      page.OnSelection(c.mark.row, c.mark.lower, c.mark.higher);
    }
    EXPECT_TRUE(page.OnContinue());
    EXPECT_EQ(c.working, Text(working));
    EXPECT_EQ(c.endKeyword, page.m_EndKeyword);
  }
}

}  // namespace
