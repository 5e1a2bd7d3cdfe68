/*
 * Drives the import-location dialog without a user. A scripted page host runs a function on the
 * dialog when DoModal shows it, and scripted file dialogs hand back queued answers and record what
 * was asked of them. Tests of how the dialog closes go through Show, while tests of the browse
 * buttons call the handlers directly and then read the two path getters. The message recorder
 * outlives a test, so it is cleared before each one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "convert/CFileBrowseDlg.h"
#include "tests/convert/ConvertTestSupport.h"
#include "tests/support/TestEnvironment.h"

using qmconvert::CFileBrowseDlg;

namespace {

class FileBrowseDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::Messages().Clear(); }
  // Shows the dialog in the mode and lets the script play on it; the
  // dialog's answer.
  int Show(CFileBrowseDlg& dlg, int mode, std::function<void(CFileBrowseDlg&)> play) {
    dlg.SetHiddenControlId(mode);
    // The step must be queued before DoModal, because the play runs inside that call. The cast
    // throws std::bad_cast if some other page is shown.
    host.Then([play](WizardPageModel& page) {
      auto& d = dynamic_cast<CFileBrowseDlg&>(page);
      play(d);
      // A play that leaves the dialog open still needs an answer, so it counts as cancel; a test
      // that must tell the two apart checks HasEnded inside the play.
      return d.HasEnded() ? d.EndResult() : kAnswerCancel;
    });
    return dlg.DoModal();
  }
  convtest::ScriptedPageHost host;
  convtest::ScriptedFileDialogs files;
};

TEST_F(FileBrowseDlgTest, EachModeHidesItsBrowseButtonAndKeepsTheOthers) {
  struct Case {
    int mode;
    int hidden;
    int shown;
  };
  for (const Case& c : {Case{CFileBrowseDlg::kModeSingle, CFileBrowseDlg::kIdBrowseFolder,
                             CFileBrowseDlg::kIdBrowseDatabase},
                        Case{CFileBrowseDlg::kModeMulti, CFileBrowseDlg::kIdBrowseDatabase,
                             CFileBrowseDlg::kIdBrowseFolder}}) {
    CFileBrowseDlg dlg;
    // Visibility follows from the mode alone, so the dialog need not be shown.
    dlg.SetHiddenControlId(c.mode);
    EXPECT_FALSE(dlg.IsControlVisible(c.hidden)) << c.mode;
    for (int id : {c.shown, CFileBrowseDlg::kIdBrowseBroker, CFileBrowseDlg::kIdDatabaseEdit,
                   CFileBrowseDlg::kIdBrokerEdit, CFileBrowseDlg::kIdImport, CFileBrowseDlg::kIdCancel})
      EXPECT_TRUE(dlg.IsControlVisible(id)) << c.mode << " " << id;
  }
  CFileBrowseDlg dlg;
  EXPECT_EQ(dlg.Caption(), "Select Import Location");
  EXPECT_EQ(CFileBrowseDlg::ControlCaption(CFileBrowseDlg::kIdImport), "&Import");
  EXPECT_EQ(CFileBrowseDlg::ControlTooltip(CFileBrowseDlg::kIdBrowseBroker), "Click to Browse for QM 2.x BRK file.");
  EXPECT_EQ(CFileBrowseDlg::ControlTooltip(CFileBrowseDlg::kIdDatabaseEdit), "Select Location of QM 2.x DB file.");
}

TEST_F(FileBrowseDlgTest, ImportWithABlankPathShowsTheMessageAndStaysOpen) {
  struct Case {
    std::string database;
    std::string broker;
  };
  // Whitespace counts as blank, and one blank path is enough to refuse: " \t " fails even beside a
  // filled broker path.
  for (const Case& c : {Case{" \t ", "/x/brk.xml"}, Case{"/x/data.bk", "  "}, Case{"", ""}}) {
    qmtest::Messages().Clear();
    CFileBrowseDlg dlg;
    bool stayedOpen = false;
    const int answer = Show(dlg, CFileBrowseDlg::kModeSingle, [&](CFileBrowseDlg& d) {
      d.SetDatabaseLocation(c.database);
      d.SetBrokerFilePath(c.broker);
      d.OnImport();
      stayedOpen = !d.HasEnded();
    });
    EXPECT_TRUE(stayedOpen) << c.database << "|" << c.broker;
    // This cancel comes from the fallback in Show, not from the dialog, which is why stayedOpen is
    // checked as well.
    EXPECT_EQ(answer, kAnswerCancel);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text,
              "Please select proper location for database files and brk.xml file");
  }
}

TEST_F(FileBrowseDlgTest, ImportTrimsBothPathsAndClosesWithOk) {
  CFileBrowseDlg dlg;
  const int answer = Show(dlg, CFileBrowseDlg::kModeSingle, [](CFileBrowseDlg& d) {
    // Only the ends are trimmed: the space inside "old data" and the capitals of "My.BK" must come
    // through.
    d.SetDatabaseLocation("  /old data/My.BK\t");
    d.SetBrokerFilePath("\t/old data/brk.xml  ");
    d.OnImport();
  });
  EXPECT_EQ(answer, kAnswerOk);
  EXPECT_EQ(dlg.GetDatabaseLocation(), "/old data/My.BK");
  EXPECT_EQ(dlg.GetBrokerFilePath(), "/old data/brk.xml");
  EXPECT_TRUE(qmtest::Messages().Messages().empty());
}

TEST_F(FileBrowseDlgTest, CancelClosesWithCancel) {
  CFileBrowseDlg dlg;
  EXPECT_EQ(Show(dlg, CFileBrowseDlg::kModeMulti, [](CFileBrowseDlg& d) { d.OnCancel(); }), kAnswerCancel);
}

TEST_F(FileBrowseDlgTest, FileBrowseTakesTheChosenPathAndAfterCancelTheOfferedName) {
  struct Case {
    bool broker;
    std::optional<std::string> answer;
    std::string expected;
  };
  // A cancelled dialog still overwrites the typed path with the name it offered: "/typed.xml"
  // becomes "brk.xml", while the database browse offers no name and so leaves an empty path.
  for (const Case& c : {Case{true, std::nullopt, "brk.xml"}, Case{true, "/a/brk.xml", "/a/brk.xml"},
                        Case{false, "/a/Data.bk", "/a/Data.bk"}, Case{false, std::nullopt, ""}}) {
    // Requests pile up across the cases; emptying the list makes entry 0 this case's request.
    files.files.clear();
    CFileBrowseDlg dlg;
    dlg.SetHiddenControlId(CFileBrowseDlg::kModeSingle);
    dlg.SetDatabaseLocation("/typed.bk");
    dlg.SetBrokerFilePath("/typed.xml");
    files.Answer(c.answer);
    if (c.broker) {
      dlg.OnBrowseBroker();
      EXPECT_EQ(dlg.GetBrokerFilePath(), c.expected);
      EXPECT_EQ(dlg.GetDatabaseLocation(), "/typed.bk");
    } else {
      dlg.OnBrowseDatabase();
      EXPECT_EQ(dlg.GetDatabaseLocation(), c.expected);
      EXPECT_EQ(dlg.GetBrokerFilePath(), "/typed.xml");
    }
    ASSERT_EQ(files.files.size(), 1u);
    const FileDialogRequest& r = files.files[0];
    EXPECT_FALSE(r.save);
    ASSERT_EQ(r.filters.size(), 1u);
    EXPECT_EQ(r.filters[0].pattern, c.broker ? "brk.xml" : "*.bk");
    EXPECT_EQ(r.filters[0].label, c.broker ? "Broker Help File" : "Database File (*.bk)");
    EXPECT_EQ(r.proposedName, c.broker ? "brk.xml" : "");
  }
}

TEST_F(FileBrowseDlgTest, FolderBrowseStartsAtTheCurrentDirectoryWhenEmptyAndKeepsItWhenCancelled) {
  const std::string current = std::filesystem::current_path().string();
  {
    CFileBrowseDlg dlg;
    files.Answer(std::nullopt);
    dlg.OnBrowseFolder();
    ASSERT_EQ(files.folders.size(), 1u);
    EXPECT_EQ(files.folders[0].startFolder, current);
    EXPECT_EQ(files.folders[0].title, "Please select the folder to import data from.");
    EXPECT_EQ(dlg.GetDatabaseLocation(), current);
  }
  {
    CFileBrowseDlg dlg;
    dlg.SetDatabaseLocation("/old/clients");
    files.Answer(std::string("/chosen/folder"));
    dlg.OnBrowseFolder();
    // The first block's request is still in the list, so the latest one is at the back.
    EXPECT_EQ(files.folders.back().startFolder, "/old/clients");
    EXPECT_EQ(dlg.GetDatabaseLocation(), "/chosen/folder");
  }
}

TEST_F(FileBrowseDlgTest, WithoutAHostTheDialogAnswersCancelUnshown) {
  SetWizardPageHost(nullptr);
  CFileBrowseDlg dlg;
  EXPECT_EQ(dlg.DoModal(), kAnswerCancel);
  // The fixture's host goes back in before the check, so the null host does not outlast this test.
  SetWizardPageHost(&host);
  EXPECT_EQ(host.shown, 0);
}

}  // namespace
