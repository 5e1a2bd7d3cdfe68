// Page 1a (profile choice) and page 2 (separator) of the import wizard, run
// through a scripted page host on the embedded database's profiles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Enumerations.h"
#include "core/HChunkBuffer.h"
#include "import/profiles/HImportProfileStore.h"
#include "import/wizard/CImportSelectProfileDlg.h"
#include "import/wizard/CImportSelectSeperatorDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

namespace {

using wizardtest::As;
using wizardtest::ScopedPages;

// Plays the user on the wizard's page models. Each step queued with Then receives the page that
// DoModal shows, works its controls and returns the answer that closes it; the test then checks
// what the page left behind. For the profile page that is the flags, the store's current profile
// and the working text cut from the file text. For the separator page it is m_Separator, and those
// tests need no database. Some tests skip DoModal and call OnInitDialog themselves, which fills
// the controls without a script.
std::vector<std::string> Shown() {
  std::vector<std::string> texts;
  for (const auto& m : qmtest::Messages().Messages()) texts.push_back(m.text);
  return texts;
}

// Wires one page to a store, a file text and a working text, which the page reaches through
// pointers.
class ProfilePageTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    // The "Trades" line stands before the heading, so a profile with that keyword has something to
    // skip.
    m_file.Append(std::string("Trades\r\nDate,Action,Symbol\r\n03/02/2026,Buy,IBM\r\n"));
    m_page.m_Store = &m_store;
    m_page.m_FileText = &m_file;
    m_page.m_WorkingText = &m_working;
  }

  // Rows count from 0 in the working text. With the keyword "Trades" that text starts at the Date
  // line, so row 0 is the heading and row 1 the first trade.
  static void SaveProfile(const std::string& name, const std::string& keyword = "") {
    HImportProfileStore store;
    store.Profile().imp_profile_name = name;
    store.Profile().imp_prec_kword = keyword;
    store.Profile().imp_heading_row = 0;
    store.Profile().imp_data_row = 1;
    store.Profile().imp_seperator = ',';
    store.Profile().imp_brok_id = 1010;
    ASSERT_TRUE(store.Save());
  }

  std::string Working() const { return m_working.Substring(0, m_working.GetSize()); }

  // The page points at the three members before it. Being declared last, it is destroyed first and
  // never outlives them.
  HImportProfileStore m_store;
  HChunkBuffer m_file, m_working;
  CImportSelectProfileDlg m_page;
};

// The saved profile is not in m_ShownProfiles, so the list stays empty, but its name still counts
// as taken.
TEST_F(ProfilePageTest, ANewNameIsFilteredAndChecked) {
  SaveProfile("Swing Trades");
  ScopedPages scripted;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& p = As<CImportSelectProfileDlg>(shown);
    EXPECT_EQ("Import \xE2\x80\x93 Analysis (Data Format Discovery) part 1a of 4", p.Caption());
    // Nothing of the broker's to show: only a new profile can be made.
    EXPECT_TRUE(p.ListRows().empty());
    EXPECT_FALSE(p.UseEnabled());
    EXPECT_TRUE(p.NewChecked());
    EXPECT_TRUE(p.NameEnabled());

    // A name made only of blanks is refused like a missing one.
    p.TypeName("   ");
    EXPECT_FALSE(p.OnContinue());
    // TypeName treats "\b" as a backspace: three of them remove the blanks. The name left differs
    // from "Swing Trades" only in case and is still refused as a duplicate.
    p.TypeName("\b\b\bswing TRADES");
    EXPECT_FALSE(p.OnContinue());
    // Twelve characters are in the field, so two of the 14 backspaces find nothing to remove. The
    // "#" is filtered out, leaving "Broker 1".
    p.TypeName(std::string(14, '\b') + "Broker #1");
    EXPECT_EQ("Broker 1", p.NameText());
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, m_page.DoModal());
  EXPECT_EQ((std::vector<std::string>{"Please choose some name for this profile",
                                      "Profile with same name already exists, please choose another name"}),
            Shown());
  EXPECT_EQ(1, m_page.m_NewProfile);
  EXPECT_EQ(0, m_page.m_Edit);
  EXPECT_EQ("Broker 1", m_store.Profile().imp_profile_name);
  EXPECT_EQ("", Working());
}

TEST_F(ProfilePageTest, TheNameFieldTakesAllowedCharactersUpToItsLength) {
  m_page.OnInitDialog();
  // Letters, digits, the hyphen, the underscore and the blank get through; the other characters
  // are dropped one by one without ending the input.
  m_page.TypeName("A-b_c 9!@#$%^&*()=+[]{};:'\",.<>/?\\|`~");
  EXPECT_EQ("A-b_c 9", m_page.NameText());
  // Seven characters are already in the field, so the limit is reached partway through the 60 and
  // the rest are dropped.
  m_page.TypeName(std::string(60, 'x'));
  EXPECT_EQ(CImportSelectProfileDlg::kMaxNameChars, m_page.NameText().size());
}

TEST_F(ProfilePageTest, AStoredProfileIsAppliedAndABuiltInOneIsNeverEdited) {
  SaveProfile("swing", "Trades");
  // Only the profiles named here are listed in this mode, the built-in one among them.
  m_page.m_ShownProfiles = {"swing", "QM 3.X file"};
  ScopedPages scripted;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& p = As<CImportSelectProfileDlg>(shown);
    EXPECT_EQ(2u, p.ListRows().size());
    EXPECT_TRUE(p.UseChecked());
    EXPECT_FALSE(p.NameEnabled());
    // A row must be chosen first.
    EXPECT_FALSE(p.OnContinue());
    int builtIn = -1, swing = -1;
    // The conditional yields one of the two variables itself, so each row's index is stored in
    // swing or builtIn without assuming an order.
    for (size_t i = 0; i < p.ListRows().size(); ++i) (p.ListRows()[i].name == "swing" ? swing : builtIn) = int(i);
    p.OnSelectRow(builtIn);
    EXPECT_FALSE(p.EditEnabled());
    // The tick is refused in the handler too, not just by the disabled control.
    p.OnEditCheck(true);
    EXPECT_FALSE(p.EditChecked());
    p.OnSelectRow(swing);
    EXPECT_TRUE(p.EditEnabled());
    // Selecting a row loads its profile, which brings the stored keyword to the page.
    EXPECT_EQ("Trades", p.m_PrecKeyword);
    p.OnEditCheck(true);
    EXPECT_TRUE(p.EditChecked());
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, m_page.DoModal());
  EXPECT_EQ((std::vector<std::string>{"Please select a profile from the list."}), Shown());
  EXPECT_EQ(0, m_page.m_NewProfile);
  EXPECT_EQ(1, m_page.m_Edit);
  // The line holding the keyword is dropped as well; the working text starts on the line after it.
  EXPECT_EQ("Date,Action,Symbol\r\n03/02/2026,Buy,IBM\r\n", Working());

  // The built-in profile chosen for editing is used unchanged.
  CImportSelectProfileDlg again;
  HChunkBuffer working;
  again.m_Store = &m_store;
  again.m_FileText = &m_file;
  again.m_WorkingText = &working;
  again.m_ShownProfiles = {"QM 3.X file"};
  // Opens the page with the edit box ticked, so the later checks show that selecting a built-in
  // row clears it and that m_Edit comes back as 0.
  again.m_Edit = 1;
  scripted.pages.Then([&](WizardPageModel& shown) {
    auto& p = As<CImportSelectProfileDlg>(shown);
    EXPECT_TRUE(p.EditChecked());
    p.OnSelectRow(0);
    EXPECT_FALSE(p.EditEnabled());
    EXPECT_FALSE(p.EditChecked());
    p.OnEditCheck(true);
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, again.DoModal());
  EXPECT_EQ(0, again.m_Edit);
  EXPECT_EQ("QM 3.X file", m_store.Profile().imp_profile_name);
}

TEST_F(ProfilePageTest, TheQifModeListsEveryProfileButTheBuiltInOnes) {
  SaveProfile("swing");
  SaveProfile("day");
  // In this mode the list does not need m_ShownProfiles, which is left unset here.
  m_page.m_Mode = 1;
  m_page.OnInitDialog();
  EXPECT_EQ("Import \xE2\x80\x93 Analysis (Data Format Discovery) part 1 of 3", m_page.Caption());
  std::set<std::string> names;
  for (const auto& row : m_page.ListRows()) names.insert(row.name);
  EXPECT_EQ((std::set<std::string>{"day", "swing"}), names);
  // New profile: the loaded range is forgotten.
  m_page.OnSelectRow(0);
  m_page.OnNewProfile();
  // Both profiles were saved with heading row 0, so -1 can only come from the reset.
  EXPECT_EQ(-1, m_page.m_HeadingRow);
  EXPECT_TRUE(m_page.NameEnabled());
  EXPECT_FALSE(m_page.ListEnabled());
}

TEST_F(ProfilePageTest, ANamedProfileIsAppliedWithoutShowingThePage) {
  SaveProfile("swing", "Trades");
  ScopedPages scripted;  // no step: the page must not be shown
  m_page.m_ProfileName = "swing";
  // Both flags start at 1 so that the zeros below prove that applying a named profile clears them.
  m_page.m_NewProfile = 1;
  m_page.m_Edit = 1;
  EXPECT_EQ(kAnswerOk, m_page.DoModal());
  EXPECT_TRUE(scripted.pages.Captions().empty());
  EXPECT_EQ(0, m_page.m_NewProfile);
  EXPECT_EQ(0, m_page.m_Edit);
  EXPECT_EQ("Date,Action,Symbol\r\n03/02/2026,Buy,IBM\r\n", Working());
}

TEST(SeparatorPage, OpensOnTheGivenSeparator) {
  // When other is true the page should open on the free text box holding otherText; when false, on
  // the list with choice selected.
  struct Case {
    const char* name;
    char separator;
    bool other;
    std::string otherText;
    std::string choice;
  };
  // A separator missing from the list, such as the semicolon, goes to the text box, and so does 0,
  // which means none is set.
  const std::vector<Case> cases = {
      {"none", 0, true, "", ""},       {"semicolon", ';', true, ";", ""}, {"comma", ',', false, "", "Comma"},
      {"tab", '\t', false, "", "Tab"}, {"quote", '"', false, "", "Double Quote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImportSelectSeperatorDlg page;
    page.m_Separator = c.separator;
    page.OnInitDialog();
    EXPECT_EQ(c.other, page.OtherChecked());
    EXPECT_EQ(!c.other, page.FieldChecked());
    EXPECT_EQ(c.other, page.OtherEnabled());
    EXPECT_EQ(!c.other, page.ListEnabled());
    EXPECT_EQ(c.otherText, page.OtherText());
    EXPECT_EQ(c.choice, page.ListChoice());
  }
  // Compared as a vector, so the order of the entries is checked too.
  EXPECT_EQ((std::vector<std::string>{"Comma", "Double Quote", "Single Quote", "Space", "Tab"}),
            CImportSelectSeperatorDlg().ListEntries());
}

TEST(SeparatorPage, ContinueTakesTheChoice) {
  ScopedPages scripted;
  CImportSelectSeperatorDlg page;
  page.m_Separator = 0;
  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportSelectSeperatorDlg>(shown);
    EXPECT_FALSE(p.OnContinue());
    // The box holds a single character, so only the "|" is kept.
    p.SetOtherText("|x");
    EXPECT_EQ("|", p.OtherText());
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, page.DoModal());
  EXPECT_EQ('|', page.m_Separator);
  EXPECT_EQ((std::vector<std::string>{"Separator value is invalid."}), Shown());

  scripted.pages.Then([](WizardPageModel& shown) {
    auto& p = As<CImportSelectSeperatorDlg>(shown);
    // The page reopens with "|", which is not a list entry, so it starts on the text box and must
    // be switched to the list first.
    p.OnFieldSeparator();
    p.ChooseListEntry("Tab");
    EXPECT_TRUE(p.OnContinue());
    return kAnswerOk;
  });
  EXPECT_EQ(kAnswerOk, page.DoModal());
  EXPECT_EQ('\t', page.m_Separator);

  scripted.pages.Then([](WizardPageModel& shown) {
    // OnBack decides the result: DoModal returns kAnswerBack although the step answers with
    // cancel, and the separator taken earlier is kept.
    As<CImportSelectSeperatorDlg>(shown).OnBack();
    return kAnswerCancel;
  });
  EXPECT_EQ(kAnswerBack, page.DoModal());
  EXPECT_EQ('\t', page.m_Separator);
}

}  // namespace
