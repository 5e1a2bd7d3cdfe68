// The import entry: which way a file takes, and the file-type association
// step that runs before its kind is decided.
#include <gtest/gtest.h>

#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "core/ProgramGlobals.h"
#include "import/FileAssociation.h"
#include "import/HTransImporter.h"
#include "import/ImportEntry.h"
#include "import/ofx/CImportOfxDlg.h"
#include "model/accounts/HSession.h"
#include "model/tax/HGroupManager.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "tests/import/OfxTestSupport.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Stands in for the system's file-type registration. The three values below steer what the import
// entry sees, and `calls` keeps what it asked for, in order, so a test compares plain strings.
class FakeAssociation : public FileAssociation {
 public:
  // 4 is the state of an extension outside the settings list, for which the prompt does nothing. A
  // test that leaves it alone therefore gets no association calls, pages or error messages from
  // that step.
  int setting = 4;
  bool associated = false;
  bool registers = true;
  std::vector<std::string> calls;
  int GetState(const std::string&) const override { return setting; }
  bool IsFileTypeAssociatedWithProgram(const std::string& ext) override { return associated; }
  // Logs for example "add .qfx QM.qfxDocument 1". The third argument, the program's path, is left
  // out of the log because it depends on where the test runs. The call is logged even when
  // `registers` makes it fail.
  bool AssociateFileType(const std::string& ext, const std::string& type, const std::string&,
                         const std::string& flag) override {
    calls.push_back("add " + ext + " " + type + " " + flag);
    return registers;
  }
  bool RemoveFileTypeAssociation(const std::string& ext) override {
    calls.push_back("remove " + ext);
    return true;
  }
};

// Puts a recorder in each place where the import leaves the tested code: the file association, the
// import wizard and the two screen refresh hooks. The recorders are members, so a test reads them
// directly after the import.
class ImportEntryTest : public ofxtest::OfxDatabaseTest {
 protected:
  // Runs once from the test framework and again at the start of each pass in the tests that loop
  // over cases. It does not reset the counters, `wizardPaths` or the association's log; such a
  // loop clears what it compares.
  void SetUp() override {
    ofxtest::OfxDatabaseTest::SetUp();
    qmtest::Messages().Clear();
    SetFileAssociation(&association);
    SetImportWizardRunner([this](const std::string& path) {
      wizardPaths.push_back(path);
      return true;
    });
    HTransImporter::SetRefreshHooks([this] { ++reloads; }, [this] { ++refreshes; });
  }
  // The association is a member and the lambdas capture `this`, while their setters reach beyond
  // the fixture. They are taken out here so that no later test calls into a destroyed object.
  void TearDown() override {
    SetFileAssociation(nullptr);
    SetImportWizardRunner(nullptr);
    HTransImporter::SetRefreshHooks(nullptr, nullptr);
    ofxtest::OfxDatabaseTest::TearDown();
  }
  // The name is used as it stands, so a trailing blank as in "blank.ofx " reaches the importer.
  // Binary mode keeps the "\r\n" line ends of the broker file on platforms that would translate
  // them.
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = qmtest::MakeTempFolder("entry") + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  FakeAssociation association;
  std::vector<std::string> wizardPaths;
  // Counts the first refresh hook, which reloads the managers; `refreshes` counts the second,
  // which refreshes the screens.
  int reloads = 0;
  int refreshes = 0;
};

// A header and one row, so a completed import stores exactly one trade. The amount fits the other
// columns: 100 x 185.25 + 7.95 commission = 18532.95, negative for a buy.
const char* const kBrokerFile =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,Fed. Tax,"
    "Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,FX\r\n"
    "01/02/2012 09:30:00,01/05/2012 00:00:00,Buy,100,IBM,INTL BUSINESS MACHINES,185.25,7.95,0.00,0.00,0.00,0.00,"
    "0.00,-18532.95,Main,11,Opened,1.000000\r\n";

// The content decides between the "Import Options" page and the OFX dialog, and the name decides
// whether either is tried: the broker text gets its page as .csv and as .ofx, while OFX text named
// ".ofx.csv" or without a dot goes to the wizard.
TEST_F(ImportEntryTest, EachPathTakesItsWay) {
  const std::string ofx = ofxtest::ReadBytes(ofxtest::FixturePath("statement-102.ofx"));
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    std::vector<std::string> pages;  // captions in order
    bool automatic;                  // the answer of "Import Options"
    bool cancelOptions;
    bool result;
    // True when the path is handed to the wizard runner. The fixture's runner only notes the path
    // and answers true, which is why these cases succeed with 0 trades.
    bool wizard;
    int trades;  // stored in account 1 afterwards
  };
  const std::vector<Case> cases = {
      // Not an OFX statement: told so, and no account is asked for.
      {"broker layout named .ofx, manual",
       "broker.ofx",
       kBrokerFile,
       {"Import Options"},
       false,
       false,
       false,
       false,
       0},
      {"broker layout, automatic", "broker.csv", kBrokerFile, {"Import Options"}, true, false, true, false, 1},
      {"broker layout, cancelled", "broker2.ofx", kBrokerFile, {"Import Options"}, true, true, false, false, 0},
      {"upper-case .OFX", "upper.OFX", ofx, {"File Import..."}, false, false, true, false, 17},
      {".ofx and a blank", "blank.ofx ", ofx, {"File Import..."}, false, false, true, false, 17},
      {".ofx.csv", "statement.ofx.csv", ofx, {}, false, false, true, true, 0},
      {"no dot", "statement", ofx, {}, false, false, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the case a database without the rows of the case before. Otherwise the 17 entries of
    // "blank.ofx " would still be counted in the ".ofx.csv" case, which expects 0.
    SetUp();
    qmtest::Messages().Clear();
    wizardPaths.clear();
    reloads = refreshes = 0;
    association.calls.clear();
    // State 0 with nothing associated makes the association step log exactly one "add" when it
    // runs, so the size of the log tells whether the step was reached.
    association.setting = 0;
    association.associated = false;
    const std::string path = WriteFile(c.file, c.text);
    wizardtest::ScopedPages scoped;
    for (const std::string& caption : c.pages) {
      if (caption == "Import Options") {
        // The answers are queued before the import starts, because the importer shows its pages
        // from within the one call below. `c` is captured by reference and outlives the queue,
        // which ends with this pass.
        scoped.pages.Then([&c](WizardPageModel& page) {
          auto& options = wizardtest::As<HImportOptionsPage>(page);
          // Leaves before `OnOk`, so the automatic choice set in the case is never applied and
          // nothing is stored.
          if (c.cancelOptions) return kAnswerCancel;
          options.SetAutomaticImport(c.automatic);
          options.OnOk();
          return page.EndResult();
        });
      } else {
        scoped.pages.Then([](WizardPageModel& page) {
          auto& dialog = wizardtest::As<CImportOfxDlg>(page);
          dialog.OnFinish();
          // `OnFinish` may leave the dialog open when it does not accept the input. Answering
          // cancel then makes the import return false, so the case fails on its result.
          return dialog.HasEnded() ? dialog.EndResult() : kAnswerCancel;
        });
      }
    }
    HTransImporter importer;
    EXPECT_EQ(importer.ImportTransactionFile(path), c.result);
    EXPECT_EQ(scoped.pages.Captions(), c.pages);
    EXPECT_EQ(wizardPaths.size(), c.wizard ? 1u : 0u);
    // The association step ran exactly for the files that reached it.
    const bool reached = !c.cancelOptions && !(c.automatic && !c.pages.empty() && c.pages[0] == "Import Options");
    EXPECT_EQ(association.calls.size(), reached ? 1u : 0u) << ::testing::PrintToString(association.calls);
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1"), std::to_string(c.trades));
    // A completed OFX or automatic import refreshes the screens once; the
    // automatic import reloads the managers, an OFX statement regroups only
    // the symbols it stored trades of.
    const int refreshed = c.result && !c.wizard ? 1 : 0;
    const bool statement = c.pages == std::vector<std::string>{"File Import..."};
    EXPECT_EQ(reloads, statement ? 0 : refreshed);
    EXPECT_EQ(refreshes, refreshed);
  }
}

// State 0 adds the association if it is missing, 1 asks and then adds or removes, 2 removes it and
// 4 leaves everything alone. Only an addition that was refused shows a message.
TEST_F(ImportEntryTest, TheAssociationFollowsTheSetting) {
  struct Case {
    const char* name;
    int setting;
    bool associated;
    bool registers;
    int answer;  // of the prompt, when shown
    std::vector<std::string> calls;
    std::vector<std::string> pages;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases = {
      {"outside the list", 4, true, true, 0, {}, {}, {}},
      {"keep associated, missing", 0, false, true, 0, {"add .qfx QM.qfxDocument 1"}, {}, {}},
      {"keep associated, present", 0, true, true, 0, {}, {}, {}},
      {"not associated", 2, true, true, 0, {"remove .qfx"}, {}, {}},
      {"ask, no", 1, true, true, kAnswerCancel, {"remove .qfx"}, {"Associate .qfx Files"}, {}},
      {"ask, yes", 1, false, true, kAnswerOk, {"add .qfx QM.qfxDocument 1"}, {"Associate .qfx Files"}, {}},
      {"ask, yes, refused",
       1,
       false,
       false,
       kAnswerOk,
       {"add .qfx QM.qfxDocument 1"},
       {"Associate .qfx Files"},
       {kFileAssociationFailed}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    association.calls.clear();
    association.setting = c.setting;
    association.associated = c.associated;
    association.registers = c.registers;
    wizardtest::ScopedPages scoped;
    // An answer is queued only where a page is expected. In the other cases the captions must stay
    // empty, which shows that the user was not asked.
    if (!c.pages.empty()) scoped.pages.Then([&c](WizardPageModel&) { return c.answer; });
    PromptFileAssociation(".qfx");
    EXPECT_EQ(association.calls, c.calls);
    EXPECT_EQ(scoped.pages.Captions(), c.pages);
    std::vector<std::string> shown;
    for (const auto& m : qmtest::Messages().Messages()) {
      shown.push_back(m.text);
      // Masking with the icon's own bits lets the message carry other flags, such as its buttons,
      // without failing the test.
      EXPECT_EQ(m.flags & platform::kMbIconError, platform::kMbIconError);
    }
    EXPECT_EQ(shown, c.messages);
  }
}

TEST(FileAssociationSettingTest, TwoBitsPerExtensionInTheListOrder) {
  // With no association set, `GetFileAssociation` falls back to the program's own one, which reads
  // the settings store. The stored value is removed next so that the default is what gets read.
  SetFileAssociation(nullptr);
  platform::SettingsStore::Instance().Remove(g_strSettingsSection, g_strSettingAskFileAssociation);
  const FileAssociation* association = GetFileAssociation();
  // The default: ".qif" and ".qfx" ask, the others keep their association.
  EXPECT_EQ(association->GetState(".qif"), 1);
  EXPECT_EQ(association->GetState(".qfx"), 1);
  EXPECT_EQ(association->GetState(".ofx"), 0);
  // Two bits hold 0 to 3, so 4 cannot be confused with a stored state: it marks an extension that
  // is not in the list.
  EXPECT_EQ(association->GetState(".csv"), 4);
  // The extension comes back in lower case and without the trailing blank, which is why
  // "upper.OFX" and "blank.ofx " are taken as OFX files above. Without a dot the whole path comes
  // back, and that matches no known extension.
  EXPECT_EQ(ImportFileExtension("/a/b.OFX "), ".ofx");
  EXPECT_EQ(ImportFileExtension("/a/b"), "/a/b");
}

}  // namespace

TEST_F(ImportEntryTest, AFinishedOfxImportSaysWhatItStored) {
  const std::string path = WriteFile("statement.ofx", ofxtest::ReadBytes(ofxtest::FixturePath("statement-102.ofx")));
  // The same statement twice: all of it, then only duplicates. Its income,
  // expense and return-of-capital entries are counted apart from the trades.
  for (const char* told : {"12 trades and 5 other entries imported into Main", "0 trades imported into Main"}) {
    // There is no `SetUp` in this loop: the second pass must find the rows of the first to see
    // them as duplicates.
    SCOPED_TRACE(told);
    qmtest::Messages().Clear();
    wizardtest::ScopedPages scoped;
    scoped.pages.Then([](WizardPageModel& page) {
      auto& dialog = wizardtest::As<CImportOfxDlg>(page);
      dialog.OnFinish();
      return dialog.HasEnded() ? dialog.EndResult() : kAnswerCancel;
    });
    HTransImporter importer;
    ASSERT_TRUE(importer.ImportTransactionFile(path));
    // Has to stop the test here, since `back()` on an empty list is undefined.
    ASSERT_FALSE(qmtest::Messages().Messages().empty());
    EXPECT_EQ(qmtest::Messages().Messages().back().text, told);
    EXPECT_EQ(qmtest::Messages().Messages().back().flags & 0xF0u, unsigned(platform::kMbIconInformation));
  }
  // 12 trades and 5 other entries make 17 rows, and the second import added none. The next query
  // counts the rows behind the 12 by their `trans_pos`.
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1"), "17");
  EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1 and trans_pos in (1, 2, 3)"), "12");
}

namespace {
// Installed as the match hook, it fails the regroup at its first matching. The exception type is
// what puts "there was not enough memory" into the expected message.
void FailEveryMatching(const std::string&) { throw std::bad_alloc(); }
}  // namespace

// The regroup after an import stored its rows fails, as an allocation failure
// would: the import completes with every row stored once, its message says
// what was stored and that the gains and losses are rebuilt on next use
// (asking for no second import), and the next regroup rebuilds them.
TEST_F(ImportEntryTest, ARegroupThatFailsAfterTheStoringKeepsTheRowsOnceAndSaysSo) {
  const std::string failed =
      "Bringing the gains and losses up to date afterwards failed (there was not enough memory). They will be "
      "rebuilt the next time they are used.\nWhat was stored stays stored: do not import it again.";
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    bool automatic;
    std::string told;
    int trades;
  };
  const std::vector<Case> cases = {
      // The statement's 17 entries and the expiry of its expired option.
      {"OFX file", "statement.ofx", ofxtest::ReadBytes(ofxtest::FixturePath("statement-102.ofx")), false,
       "12 trades and 5 other entries imported into Main\n\n" + failed, 18},
      {"broker layout, automatic", "broker.csv", kBrokerFile, true,
       "1 transaction(s) of the file were stored.\n\n" + failed, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Replaces the hooks that `SetUp` has just installed, so it must come after it. No reload hook
    // is set in this test.
    HTransImporter::SetRefreshHooks(nullptr, [this] { ++refreshes; });
    // The client's trades are what the regroup reads.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    // Created for each pass and destroyed at its end. The pointer is used after the import to look
    // at the pending regroup, so the manager has to outlive it.
    HGroupManager* groups = CreateGroupManager();
    groups->LoadGroups();
    const std::string path = WriteFile(c.file, c.text);
    wizardtest::ScopedPages scoped;
    scoped.pages.Then([&c](WizardPageModel& page) {
      if (c.automatic) {
        auto& options = wizardtest::As<HImportOptionsPage>(page);
        options.SetAutomaticImport(true);
        options.OnOk();
        return page.EndResult();
      }
      auto& dialog = wizardtest::As<CImportOfxDlg>(page);
      dialog.OnFinish();
      return dialog.HasEnded() ? dialog.EndResult() : kAnswerCancel;
    });
    // The hook surrounds the import alone. It is removed before anything is checked, because the
    // regroup further down must succeed and a hook left behind would fail later tests too.
    HGroupManager::SetMatchHook(&FailEveryMatching);
    HTransImporter importer;
    const bool imported = importer.ImportTransactionFile(path);
    HGroupManager::SetMatchHook(nullptr);
    EXPECT_TRUE(imported);
    EXPECT_EQ(qmtest::ScalarOf("select count(*) from trans_table where acct_id = 1"), std::to_string(c.trades));
    // The import's own message (the refresh after an expiry of options may
    // tell its failure after it); no message tells a failed import.
    bool told = false;
    for (const auto& shown : qmtest::Messages().Messages()) {
      // The search is case-sensitive: the "failed" inside the expected text passes, while a
      // message with "Failed" does not.
      EXPECT_EQ(shown.text.find("Failed"), std::string::npos) << shown.text;
      if (shown.text != c.told) continue;
      told = true;
      EXPECT_EQ(shown.flags & 0xF0u, unsigned(platform::kMbIconWarning));
    }
    EXPECT_TRUE(told) << ::testing::PrintToString(qmtest::Messages().Messages().size());
    // The failed regroup leaves everything marked as pending, which is what keeps the promise in
    // the message: the next `RegroupIfDirty` does the work and clears the mark.
    EXPECT_TRUE(groups->IsRegroupAllPending());
    EXPECT_TRUE(groups->RegroupIfDirty());
    EXPECT_FALSE(groups->IsRegroupAllPending());
    DestroyGroupManager();
  }
}

// Trades are told even when there are 0, other entries only when there are some, and each count
// picks its own singular or plural. Accounts are parted by a line break with none at the end, and
// quotes in a name stay unchanged.
TEST(ImportedMessageTest, OneLinePerAccountWithItsTradesAndOtherEntriesApart) {
  using Imported = std::vector<ImportedCount>;
  const struct {
    Imported imported;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{{"Main", 1, 0}}, "1 trade imported into Main"},
      {{{"Main", 0, 0}}, "0 trades imported into Main"},
      {{{"Main", 9, 10}}, "9 trades and 10 other entries imported into Main"},
      {{{"Main", 1, 1}}, "1 trade and 1 other entry imported into Main"},
      {{{"Main", 0, 3}}, "0 trades and 3 other entries imported into Main"},
      {{{"Main", 22, 0}, {"IRA \"Roth\"", 3, 2}},
       "22 trades imported into Main\n3 trades and 2 other entries imported into IRA \"Roth\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ImportedMessage(c.imported), c.text);
}
