// The File menu's commands through the frame's route: the file dialogs they
// ask for, the data operations, the messages, the settings written; the
// menu's items and keys; print and preview sent to one screen; the client
// administration program.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QMessageBox>
#include <QKeySequence>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/EnumTypes.h"
#include "import/ImportEntry.h"
#include "import/sync/CSendBackupDlg.h"
#include "model/accounts/CClientPreferences.h"
#include "model/accounts/HBrokers.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolExports.h"
#include "screens/ChangeNotification.h"
#include "screens/edit/CArchiveDataDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "model/tax/HTaxGroup.h"
#include "tests/screens/ScreenTestSupport.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/StateGuard.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "tests/ui/shell/ScriptedFileDialogs.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/dialogs/QtPageHost.h"
#include "ui/dialogs/edit/AccountForms.h"
#include "ui/dialogs/edit/CAccountSelectionDlg.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileCommands.h"
#include "ui/controls/CProgressDialog.h"
#include "ui/controls/QtMessagePresenter.h"
#include "tests/ui/controls/UiTestSupport.h"
#include "platform/ProgressJob.h"

namespace fs = std::filesystem;
using C = CFileCommands;
using qmtest::ScalarOf;

namespace {

// The icon part of a message's flags. Shown() cuts the flags down to the bits under 0xF0, so
// expectations compare against these values and never against the full flags of a message.
constexpr unsigned kInfo = platform::kMbIconInformation;
constexpr unsigned kWarn = platform::kMbIconWarning;
constexpr unsigned kStop = platform::kMbIconError;

// Settings that remember every text written.
class RecordingSettings : public AppSettings {
 public:
  // Key and value pairs in the order they were written, repeats included. A test that expects one
  // write of one setting therefore compares the whole vector, and an empty vector proves that a
  // cancelled or failed command stored nothing.
  std::vector<std::pair<std::string, std::string>> writes;
  // The pair is recorded and then handed on to the base class, so the value really takes effect.
  // Without the second step a command could not read back the folder it had just stored, and the
  // check that the next backup dialog opens in that folder would fail.
  void Set(const std::string& key, const std::string& value) override {
    writes.emplace_back(key, value);
    AppSettings::Set(key, value);
  }
};

// A screen that prints and previews, recording the commands it was sent.
class PrintingScreen : public QWidget, public ICommandTarget {
 public:
  using QWidget::QWidget;
  // The ids in the order they arrived. The order matters, because one menu command may be passed
  // on as two commands to the screen.
  std::vector<int> commands;
  // Ids outside these three are answered with false, which tells the frame that the screen did not
  // take them, and they are not recorded.
  bool OnCommand(int id) override {
    if (id != CMainFrame::kCmdPrint && id != CMainFrame::kCmdPrintPreview && id != C::kCmdStandardReport)
      return false;
    commands.push_back(id);
    return true;
  }
  // The standard report command is left out here although OnCommand takes it: the screen reports a
  // state for printing and previewing alone.
  bool OnUpdateCommand(int id, CommandState& state) override {
    if (id != CMainFrame::kCmdPrint && id != CMainFrame::kCmdPrintPreview) return false;
    state.enabled = true;
    return true;
  }
};

// One header line and one trade, with CRLF line ends as in a broker's export. The numbers agree
// with each other: 100 shares at 185.25 make 18525.00, the commission of 7.95 brings it to
// 18532.95, and the amount is negative because money is paid out. Tests that import it expect
// exactly one row in trans_table.
const char* const kBrokerFile =
    "Date Transacted,Date Settled,Action,Quantity,Symbol,Description,Price,Commission,Sec. Fee,Misc. Fee,Fed. Tax,"
    "Ex./Assign Basis Adj,Basis Adj,Amount,Account,ID,Note,FX\r\n"
    "01/02/2012 09:30:00,01/05/2012 00:00:00,Buy,100,IBM,INTL BUSINESS MACHINES,185.25,7.95,0.00,0.00,0.00,0.00,"
    "0.00,-18532.95,Main,11,Opened,1.000000\r\n";

// The number of accounts as text, since ScalarOf returns the first value as a string; compare it
// with "2", not with 2.
std::string Accounts() { return ScalarOf("select count(*) from accts_table"); }

// Drives the File menu's commands through a real CMainFrame over a test database, with the outside
// world scripted. A test queues answers for message boxes and, through Run(), for the file dialog,
// routes a command, and then looks at four records: the requests in dialogs, the messages in
// Shown(), the pairs in settings.writes and the refresh count. These records grow over a whole
// test, so clear them before a step whose effects are to be counted on their own.
class FileCommandsTest : public qmtest::DatabaseTest {
 protected:
  // The order counts: the base class prepares the database, the client is selected in it, and the
  // frame is built last, on settings that already hold their values. The backup and restore
  // folders are merely named here; a test that wants one to exist has to create it.
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    qmtest::Messages().Clear();
    folder = qmtest::MakeTempFolder("file_commands");
    settings.Set("backup", folder + "/backups");
    settings.Set("restore", folder + "/restores");
    // Forgets the two writes made just above, so that a test sees only what the commands
    // themselves store.
    settings.writes.clear();
    frame = std::make_unique<CMainFrame>(&settings);
    frame->FileCommands().SetFileDialogs(&dialogs);
    // The hook captures this fixture, so it has to be taken out again before the fixture is
    // destroyed; TearDown does that first.
    SetRefreshHooks({}, [this] { ++refreshes; });
  }
  void TearDown() override {
    // Empties the hooks before the frame goes, so that nothing which happens while the frame is
    // destroyed, or in a later test, calls into this object.
    SetRefreshHooks({}, {});
    frame.reset();
  }
  // Every message shown so far, as text and icon.
  std::vector<std::pair<std::string, unsigned>> Shown() const {
    std::vector<std::pair<std::string, unsigned>> out;
    // Masking with 0xF0 drops the buttons and the default button and keeps the icon. A question
    // shown with the flags for Yes/No, the question icon and the second default button comes out
    // as the question icon alone; a test that cares about the buttons reads the raw flags from
    // qmtest::Messages().
    for (const auto& m : qmtest::Messages().Messages()) out.emplace_back(m.text, m.flags & 0xF0u);
    return out;
  }
  // Routes a command that asks for one file. The answer is queued before the command runs, because
  // the dialog is asked for inside RouteCommand; nullopt stands for a cancelled dialog. The
  // command must also be enabled and be taken by the route. Commands that show no file dialog are
  // sent with frame->RouteCommand directly, so that no unused answer is left in the queue.
  void Run(int id, std::optional<std::string> answer) {
    dialogs.answers.push_back(std::move(answer));
    EXPECT_TRUE(frame->UpdateCommand(id).enabled) << id;
    EXPECT_TRUE(frame->RouteCommand(id)) << id;
  }
  // Makes the folders on the way and replaces a file of the same name. Binary mode keeps CRLF and
  // zero bytes as given, and the temporary stream closes at the end of its statement, so the file
  // is complete before its path is returned.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = folder + "/" + name;
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The names of the backups found in the data folder whose name starts with the prefix; rfind
  // with position 0 can match at the start only, which makes it a test for a prefix. Returning a
  // set lets a test subtract the names from before a command and find the one that was added.
  std::set<std::string> SafetyDumps() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(GetDataFolder()))
      if (e.path().filename().string().rfind("Old_QM_Backup_", 0) == 0) out.insert(e.path().filename().string());
    return out;
  }

  // Declared before the frame, as are the dialogs, because the frame is given pointers to both.
  // Members are destroyed in reverse order, so these two outlive it even if TearDown did not reset
  // it.
  RecordingSettings settings;
  shelltest::ScriptedFileDialogs dialogs;
  std::unique_ptr<CMainFrame> frame;
  std::string folder;
  // Counts the calls of the refresh hook. Tests ask for at least one call after a change and for
  // zero after a cancelled command, not for an exact number.
  int refreshes = 0;
};

// The choosers of a backup to read open in the folder of the last restore
// while it is there, else where backups are written, else in the data
// folder; never in the folder the program was started from.
TEST_F(FileCommandsTest, BackupChoosersOpenInTheFirstFolderThatIsThere) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  const std::string backups = folder + "/backups";
  const std::string restores = folder + "/restores";
  struct Case {
    bool restoreThere;
    bool backupThere;
    std::string start;
  };
  // All four combinations of the two folders. The restore folder wins whenever it exists, with or
  // without the other; the backup folder counts only when the restore folder is missing; the data
  // folder is left for when both are missing.
  const Case cases[] = {
      {true, true, restores},
      {true, false, restores},
      {false, true, backups},
      {false, false, GetDataFolder()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // Both folders are removed before each row and then made again as the row says, so that no row
    // inherits a folder from the row before. Removing a folder that does not exist is not an error
    // for remove_all.
    fs::remove_all(backups);
    fs::remove_all(restores);
    if (c.restoreThere) fs::create_directories(restores);
    if (c.backupThere) fs::create_directories(backups);
    for (int id : {C::kCmdRestoreBackup, C::kCmdRestoreAllClients, C::kCmdRestoreClient, C::kCmdAppendBackup}) {
      SCOPED_TRACE(id);
      // Cleared for each command, so that exactly one request is expected and front() belongs to
      // the command just run.
      dialogs.requests.clear();
      Run(id, std::nullopt);
      ASSERT_EQ(dialogs.requests.size(), 1u);
      EXPECT_EQ(dialogs.requests.front().startFolder, c.start);
    }
  }
  // Sixteen cancelled choosers, four rows of four commands, and no folder was stored: cancelling
  // must not change where the next dialog opens.
  EXPECT_TRUE(settings.writes.empty());
}

TEST_F(FileCommandsTest, EveryDialogAsksAsTheCommandSaysAndCancellingDoesNothing) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  // Holds the time at 4 March 2026, 05:06:07 until the end of the test, which is why the proposed
  // names below can be written out in full with 20260304_050607.
  qmtest::PinnedClock clock(2026, 3, 4, 5, 6, 7);
  const std::string data = GetDataFolder();
  const std::string backups = folder + "/backups";
  // No restore was made yet: the backup choosers open where backups are.
  fs::create_directories(backups);
  struct Case {
    int id;
    bool save;
    const char* title;
    const char* label;    // the first filter
    const char* pattern;
    const char* extension;
    // The folder the dialog is asked to open in. It is empty for the transaction import, whose
    // request names no folder.
    std::string start;
    const char* name;
  };
  // One row for each command, with the exact texts of its request. Similar rows differ in small
  // ways that are checked too: the append command has an empty title and the extension db although
  // its pattern is *.bk, and the pattern for removed transactions ends in .CSV while its label
  // says .csv.
  const Case cases[] = {
      {C::kCmdBackupNoPasswords, true, "Backup Data As...", "Backup File (*.bk)", "*.bk", "bk", backups,
       "QM_Backup_20260304_050607"},
      {C::kCmdBackupWithPasswords, true, "Backup Data As...", "Backup File (*.bk)", "*.bk", "bk", backups,
       "QM_Backup_20260304_050607"},
      {C::kCmdBackupAllClients, true, "Backup Data As...", "Backup File (*.bk)", "*.bk", "bk", backups,
       "QMO_BackupAll20260304_050607"},
      {C::kCmdBackupClient, true, "Backup Data As...", "Backup File (*.bk)", "*.bk", "bk", backups,
       "QMO_Backup_default20260304_050607"},
      {C::kCmdRestoreBackup, false, "Restore From Backup...", "Quillmark Backup File (*.bk)", "*.bk", "bk", backups,
       ""},
      {C::kCmdRestoreAllClients, false, "Restore From Backup...", "Quillmark Backup File (*.bk)", "*.bk", "bk",
       backups, ""},
      {C::kCmdRestoreClient, false, "Restore Current Client's Data From Backup...", "Client's Backup File (*.bk)",
       "*.bk", "bk", backups, ""},
      {C::kCmdAppendBackup, false, "", "Quillmark Data", "*.bk", "db", backups, ""},
      {C::kCmdImportTransactions, false, "Import Transactions File", "All Supported Formats",
       "*.csv;*.txt;*.qif;*.qfx;*.ofx;*.qmqif;*.qmqfx;*.qmofx", "csv", "", ""},
      {C::kCmdViewRemoved, false, "View Removed Transaction(s)", "Removed Transaction(s) File (Removed*.csv)", "Removed*.CSV", "csv",
       data, ""},
      {C::kCmdExportPrices, true, "Export Prices & Currency Rates", "CSV File (*.CSV)", "*.CSV", "CSV", data,
       "Market_Prices_20260304_050607.csv"},
      {C::kCmdExportSymbolDetails, true, "Export Symbol Details", "CSV File (*.CSV)", "*.CSV", "CSV", data,
       "Symbol_Details_20260304_050607.csv"},
      {C::kCmdExportCorpActions, true, "Export Corporate Actions Details", "CSV File (*.CSV)", "*.CSV", "CSV", data,
       "Corporate_Actions_Details_20260304_050607.csv"},
      {C::kCmdImportSymbolFile, false, "Import Symbol Details", "CSV File (*.CSV)", "*.CSV", "CSV", data, ""},
      {C::kCmdImportPriceFile, false, "Import Price & Currency Rate File", "CSV File (*.CSV)", "*.CSV", "CSV", data,
       ""},
      {C::kCmdImportCorpActionFile, false, "Import Corporate Actions", "CSV File (*.CSV)", "*.CSV", "CSV", data, ""},
      {C::kCmdRestoreTaxArchive, false, "Restore Tax Archive...", "Tax Archive File (*.ar)", "*.ar", "ar", backups, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    dialogs.requests.clear();
    Run(c.id, std::nullopt);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    const FileDialogRequest& r = dialogs.requests.front();
    EXPECT_EQ(r.save, c.save);
    EXPECT_EQ(r.title, c.title);
    // A fatal check, because front() on an empty list of filters is undefined.
    ASSERT_FALSE(r.filters.empty());
    EXPECT_EQ(r.filters.front().label, c.label);
    EXPECT_EQ(r.filters.front().pattern, c.pattern);
    EXPECT_EQ(r.defaultExtension, c.extension);
    EXPECT_EQ(r.startFolder, c.start);
    EXPECT_EQ(r.proposedName, c.name);
    // A request for saving must have the dialog ask before it replaces an existing file.
    if (c.save) EXPECT_TRUE(r.overwritePrompt);
    // The comma-separated exports offer every file as well.
    if (c.save && std::string(c.pattern) == "*.CSV") EXPECT_EQ(r.filters.size(), 2u);
  }
  // Checked once after the loop: none of the cancelled commands showed a message, stored a setting
  // or refreshed the screens.
  EXPECT_TRUE(Shown().empty());
  EXPECT_TRUE(settings.writes.empty());
  EXPECT_EQ(refreshes, 0);
}

TEST_F(FileCommandsTest, ArchiveRestoreAndRemovedChoosersOpenWhereTheirFilesAre) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  const std::string data = GetDataFolder();
  const std::string made = folder + "/archives";
  fs::create_directories(made);
  // Four values of the "backup" setting and the folder that must come out. Only an existing folder
  // is used as it stands; an empty value, a missing folder and a plain file all fall back to the
  // data folder. The plain file is written while the array is being built.
  const struct {
    const char* name;
    std::string backup;  // the "backup" setting
    std::string archives;  // where Archive and Restore Tax Archive open
  } cases[] = {
      {"no setting", "", data},
      {"a folder that is not there", folder + "/never_made", data},
      {"a file, not a folder", Write("plain.txt", "x"), data},
      {"an existing folder", made, made},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.Set("backup", c.backup);
    // The rule is checked on its own first and then through the two places that depend on it, the
    // archive dialog and the restore command, so that a failure shows which of them went astray.
    EXPECT_EQ(CArchiveDataDlg::ArchiveFolder(c.backup), c.archives);

    dialogs.requests.clear();
    // The archive dialog is driven by hand and never shown. The start folder is set before
    // OnInitDialog, and the cancelled answer is queued before OnOK, which is the step that asks
    // for the file.
    CArchiveDataDlg archive;
    archive.SetFileDialogs(&dialogs);
    archive.SetStartFolder(c.backup);
    archive.OnInitDialog();
    dialogs.answers.push_back(std::nullopt);
    archive.OnOK();
    Run(C::kCmdRestoreTaxArchive, std::nullopt);
    Run(C::kCmdViewRemoved, std::nullopt);
    // Three requests in the order of the calls above: the archive, the restore of an archive, the
    // removed transactions. The indexes below rely on that order.
    ASSERT_EQ(dialogs.requests.size(), 3u);
    EXPECT_EQ(dialogs.requests[0].title, "Archive Prior Year(s) Data As...");
    EXPECT_EQ(dialogs.requests[0].startFolder, c.archives);
    EXPECT_EQ(dialogs.requests[1].startFolder, c.archives) << "restore looks where archive writes";
    // Removed transactions are always written to the data folder.
    EXPECT_EQ(dialogs.requests[2].startFolder, data);
  }
  EXPECT_TRUE(Shown().empty());
}

TEST_F(FileCommandsTest, ProposedBackupNamesHoldNoSpaces) {
  qmtest::PinnedClock clock(2026, 3, 4, 5, 6, 7);
  // The names are computed while the array is built, so the pinned clock has to be in place before
  // it. The last row shows the rule for client names: "Smith and Sons" becomes "Smith_and_Sons"
  // within the file name.
  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {CFileCommands::BackupName(), "QM_Backup_20260304_050607"},
      {CFileCommands::AllClientsBackupName(), "QMO_BackupAll20260304_050607"},
      {CFileCommands::ClientBackupName("default"), "QMO_Backup_default20260304_050607"},
      {CFileCommands::ClientBackupName("Smith and Sons"), "QMO_Backup_Smith_and_Sons20260304_050607"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.name, c.expected);
    EXPECT_EQ(c.name.find(' '), std::string::npos) << c.name;
  }
}

TEST_F(FileCommandsTest, BackupsWarnWhenTheyKeepCredentialsAndRememberTheirFolder) {
  struct Case {
    int id;
    std::vector<std::string> passphrases;
    bool warned;
  };
  // Three of the four commands keep credentials and show the warning. Two of those also ask for a
  // passphrase, which is queued twice because it has to be confirmed; the backup of one client
  // warns without asking for one.
  const Case cases[] = {
      {C::kCmdBackupNoPasswords, {}, false},
      {C::kCmdBackupWithPasswords, {"s3cret phrase", "s3cret phrase"}, true},
      {C::kCmdBackupAllClients, {"s3cret phrase", "s3cret phrase"}, true},
      {C::kCmdBackupClient, {}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    qmtest::Messages().Clear();
    settings.writes.clear();
    // Queued before the command runs, since the questions are asked while it is working.
    for (const std::string& p : c.passphrases) qmtest::Messages().AnswerText(p);
    // A new folder for each row, elsewhere1 to elsewhere4, which nothing in the test creates. That
    // the file exists afterwards shows that the backup command makes the missing folder itself.
    const std::string target = folder + "/elsewhere" + std::to_string(++n);
    const std::string path = target + "/data.bk";
    Run(c.id, path);
    // The warning has to come before the result. The backup without passwords has a success text
    // of its own; the other three share one.
    std::vector<std::pair<std::string, unsigned>> expected;
    if (c.warned) expected.emplace_back(C::kPrivateBackupWarning, kWarn);
    expected.emplace_back(c.id == C::kCmdBackupNoPasswords ? C::kNoCredentialsDone : "Backup Successful!", kInfo);
    EXPECT_EQ(Shown(), expected);
    EXPECT_TRUE(fs::exists(path));
    // Every queued passphrase was taken. A command that stopped asking for the confirmation would
    // leave one behind and fail here.
    EXPECT_EQ(qmtest::Messages().PendingTexts(), 0u);
    // One write, and it holds the folder without the file name. The vector was cleared at the top
    // of the row, so a second write would show as well.
    EXPECT_EQ(settings.writes, (std::vector<std::pair<std::string, std::string>>{{"backup", target}}));
    // The next backup dialog opens there.
    dialogs.requests.clear();
    Run(C::kCmdBackupNoPasswords, std::nullopt);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].startFolder, target);
  }
  // A folder that cannot be made (a file stands in its way): the failure, the
  // setting kept.
  qmtest::Messages().Clear();
  settings.writes.clear();
  // A plain file where a folder is needed: blocker/sub cannot be created below it, whatever the
  // permissions are.
  Write("blocker", "x");
  Run(C::kCmdBackupNoPasswords, folder + "/blocker/sub/data.bk");
  ASSERT_EQ(Shown().size(), 1u);
  // Just the start of the text is fixed, as the words that follow it are not part of what is
  // tested here.
  EXPECT_EQ(Shown()[0].first.rfind("Error backing up data!", 0), 0u) << Shown()[0].first;
  EXPECT_EQ(Shown()[0].second, kStop);
  EXPECT_TRUE(settings.writes.empty());
}

TEST_F(FileCommandsTest, AWrongBackupPassphraseIsAnErrorAndKeepsTheData) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  const std::string path = folder + "/private/data.bk";
  qmtest::Messages().AnswerText("s3cret phrase");
  qmtest::Messages().AnswerText("s3cret phrase");
  Run(C::kCmdBackupWithPasswords, path);
  ASSERT_TRUE(fs::exists(path));
  // Added after the backup was written. The backup holds one account and the database now holds
  // two, so a count of "2" after each attempt proves that the data was not replaced.
  ASSERT_TRUE(qmtest::InsertAccount(2, "Later"));
  const struct {
    const char* name;
    std::optional<std::string> typed;  // nullopt: the question cancelled
  } cases[] = {{"a wrong passphrase", std::string("a guess")}, {"no passphrase", std::nullopt}};
  // Yes is answered to the question about replacing, so that the command goes on to ask for the
  // passphrase; this is where the two rows part. Both must end with a second message that does not
  // carry the success icon. The text is checked for the wrong passphrase only.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdYes);
    if (c.typed)
      qmtest::Messages().AnswerText(*c.typed);
    else
      qmtest::Messages().CancelText();
    Run(C::kCmdRestoreBackup, path);
    ASSERT_EQ(Shown().size(), 2u) << testing::PrintToString(Shown());
    if (c.typed) {
      EXPECT_EQ(Shown()[1].first.rfind("Error restoring data!\n", 0), 0u) << Shown()[1].first;
      EXPECT_EQ(Shown()[1].second, kStop);
    }
    EXPECT_NE(Shown()[1].second, kInfo) << Shown()[1].first;
    EXPECT_EQ(Accounts(), "2");
  }
}

TEST_F(FileCommandsTest, ATaxArchiveThatCannotBeReadGetsOneMessageNamingIt) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  // The second text is built with its length, 4 + 4 + 5 = 13 bytes, because it contains zero
  // bytes; without the length the string would end at the first of them, after 5 bytes. The two
  // rows are refused for different reasons, and the message has to give the right one.
  const struct {
    std::string text;
    const char* fault;
  } cases[] = {
      {"not an archive", "The file is not a tax archive: it holds plain text."},
      {std::string("ICWV\x10\x00\x00\x00<Data", 13), "The file is cut short: it ends before its data does."},
  };
  for (const auto& c : cases) {
    qmtest::Messages().Clear();
    const std::string path = Write("archives/bad.ar", c.text);
    Run(C::kCmdRestoreTaxArchive, path);
    ASSERT_EQ(Shown().size(), 1u) << testing::PrintToString(Shown());
    // The whole message is compared: the heading, the reason on its own line, an empty line and
    // then the path, so that the user can tell which file was meant.
    EXPECT_EQ(Shown()[0].first, std::string("Error in File. Cannot parse data.\n") + c.fault + "\n\n" + path);
    EXPECT_EQ(Accounts(), "1");
  }
}

TEST_F(FileCommandsTest, ARestoreBringsTheBackedUpDataBack) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  // Saved in a folder of mixed letter case, under a mixed-case name.
  const std::string saved = folder + "/Mixed Case/Backup.BK";
  Run(C::kCmdBackupNoPasswords, saved);
  ASSERT_TRUE(fs::exists(saved));
  // The backup holds one account and the data two, so from here on the count tells which of the
  // two is in the database.
  ASSERT_TRUE(qmtest::InsertAccount(2, "Later"));
  ASSERT_EQ(Accounts(), "2");

  // The question names the file; No (its default) changes nothing.
  const std::string question = "Replace every account and transaction with those of the backup \"" + saved +
                               "\"?\n\nWhat Quillmark holds now is replaced by it.";
  // Running the backup stored a setting and showed a message; both are dropped so that the checks
  // below speak of the restore alone.
  qmtest::Messages().Clear();
  settings.writes.clear();
  refreshes = 0;
  qmtest::Messages().Answer(platform::kIdNo);
  Run(C::kCmdRestoreBackup, saved);
  EXPECT_EQ(Accounts(), "2");
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, question);
  // The complete flags are compared here, not the icon alone, because the second button must be
  // the default: pressing Return without reading must mean No.
  EXPECT_EQ(qmtest::Messages().Messages()[0].flags,
            unsigned(platform::kMbYesNo | platform::kMbIconQuestion | platform::kMbDefButton2));
  EXPECT_TRUE(settings.writes.empty());
  EXPECT_EQ(refreshes, 0);

  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  Run(C::kCmdRestoreBackup, saved);
  EXPECT_EQ(Accounts(), "1");
  EXPECT_EQ(ScalarOf("select acct_name from accts_table"), "Main");
  EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, unsigned>>{{question, unsigned(platform::kMbIconQuestion)},
                                                                     {"Restore Successful!", kInfo}}));
  // The folder that was read from is stored under "restore", apart from "backup", and in the
  // letter case in which it was written.
  EXPECT_EQ(settings.writes, (std::vector<std::pair<std::string, std::string>>{{"restore", folder + "/Mixed Case"}}));
  EXPECT_GE(refreshes, 1);

  // A damaged copy and a cut one: the failure with the error icon, the data
  // as it was.
  const std::string bytes = qmtest::ReadBytes(saved);
  std::string damaged = bytes;
  // XOR with a value other than zero changes the byte whatever it was, so this copy surely differs
  // from the good file in one place in its middle while keeping its length.
  damaged[damaged.size() / 2] ^= 0x5A;
  // After the restore the data held one account; with this one it holds two, while the backup
  // still holds one. A failed restore that had already begun to replace the data would be seen in
  // the count.
  ASSERT_TRUE(qmtest::InsertAccount(3, "Kept"));
  for (const std::string& text : {damaged, bytes.substr(0, bytes.size() / 2), std::string("not a backup")}) {
    qmtest::Messages().Clear();
    settings.writes.clear();
    qmtest::Messages().Answer(platform::kIdYes);
    Run(C::kCmdRestoreBackup, Write("bad/copy.bk", text));
    // The question and then the failure. The question is asked before the fault in the file is
    // reported, so Yes has to be queued for these files as well.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[1].first.rfind("Error restoring data!", 0), 0u) << Shown()[1].first;
    EXPECT_EQ(Shown()[1].second, kStop);
    EXPECT_EQ(Accounts(), "2");
    EXPECT_TRUE(settings.writes.empty());
  }
}

TEST_F(FileCommandsTest, RestoringTheCopyForSupportWarnsThatAccountNumbersAreNotInIt) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = 'X-1001' where acct_id = 1"));
  // The copy as Send Backup writes it, in its own folder; the same file
  // under the support name elsewhere; an ordinary backup without passwords.
  HDataManager* manager = HDataManager::Instance();
  std::vector<std::string> tables;
  ASSERT_TRUE(manager->GetTableList(tables, false));
  // create_directories returns false when the folder is there already, so its existence is
  // accepted as the second way to succeed.
  ASSERT_TRUE(fs::create_directories(CSendBackupDlg::BackupFolder()) || fs::exists(CSendBackupDlg::BackupFolder()));
  const std::string sent = CSendBackupDlg::BackupFolder() + "/AB-12_QM_Support_Copy_20260304_050607.bk";
  ASSERT_TRUE(manager->WriteBackupFile(sent, tables, false));
  // The same bytes in another folder and without the prefix of the name. The warning must still
  // come, so it cannot depend on the folder alone.
  const std::string moved = folder + "/elsewhere/QM_Support_Copy_20260304_050607.bk";
  fs::create_directories(fs::path(moved).parent_path());
  fs::copy_file(sent, moved);
  // Also written without the account numbers, yet it must not bring the support note into the
  // question: the note belongs to copies made for support, not to each backup that lacks numbers.
  const std::string own = folder + "/own/QM_Backup_20260304 050607.bk";
  Run(C::kCmdBackupNoPasswords, own);
  ASSERT_TRUE(fs::exists(own));

  // The note is expected at the very end of the question, after an empty line.
  const std::string note = std::string("\n\n") + CSendBackupDlg::kSupportCopyRestoreNote;
  const struct {
    int command;
    std::string path;
    bool warned;
  } cases[] = {
      {C::kCmdRestoreBackup, sent, true},
      {C::kCmdRestoreBackup, moved, true},
      {C::kCmdRestoreBackup, own, false},
      {C::kCmdRestoreClient, sent, true},
  };
  for (const auto& c : cases) {
    qmtest::Messages().Clear();
    // No, so that the four rows all ask about the same data; the account number checked at the end
    // of each row proves that nothing was replaced.
    qmtest::Messages().Answer(platform::kIdNo);
    Run(c.command, c.path);
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u) << c.path;
    const std::string& question = qmtest::Messages().Messages()[0].text;
    EXPECT_NE(question.find("\"" + c.path + "\"?"), std::string::npos) << question;
    // Tests whether the question ends with the note. The lengths are compared first, because the
    // subtraction is unsigned and would wrap round to a huge position if the question were shorter
    // than the note.
    const bool warned = question.size() > note.size() && question.compare(question.size() - note.size(), note.size(), note) == 0;
    EXPECT_EQ(warned, c.warned) << c.path << "\n" << question;
    EXPECT_EQ(ScalarOf("select acct_num from accts_table where acct_id = 1"), "X-1001");
  }

  // Yes: the data comes back without the number, as the question said.
  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  Run(C::kCmdRestoreBackup, sent);
  // The last message carries the warning icon although the restore succeeded, because the user
  // still has something to do. It names the account that is left without a number.
  EXPECT_EQ(Shown().back(), (std::pair<std::string, unsigned>{std::string("Restore Successful!\n\n") +
                                                                    C::kNoAccountNumbersNote +
                                                                    "\nAccounts without a number: Main.",
                                                                kWarn}));
  EXPECT_EQ(ScalarOf("select acct_name from accts_table where acct_id = 1"), "Main");
  EXPECT_EQ(ScalarOf("select acct_num from accts_table where acct_id = 1"), "");
}

// Replace with a backup whose accounts hold no number (one written without
// the passwords) says that the numbers must be entered again and names the
// accounts without one; a backup that keeps them brings them back and says
// nothing more.
TEST_F(FileCommandsTest, ReplacingWithABackupWithoutAccountNumbersSaysTheyMustBeEnteredAgain) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(qmtest::InsertAccount(2, "Second"));
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = 'X-1001' where acct_id = 1"));
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_num = 'Y-2002' where acct_id = 2"));
  // Both backups are called QM_Backup.bk and differ in their folder, so the outcome cannot come
  // from the file's name.
  const std::string without = folder + "/without/QM_Backup.bk";
  Run(C::kCmdBackupNoPasswords, without);
  const std::string with = folder + "/with/QM_Backup.bk";
  qmtest::Messages().AnswerText("s3cret phrase");
  qmtest::Messages().AnswerText("s3cret phrase");
  Run(C::kCmdBackupWithPasswords, with);
  ASSERT_TRUE(fs::exists(without) && fs::exists(with));

  const std::string note = std::string("Restore Successful!\n\n") + C::kNoAccountNumbersNote +
                           "\nAccounts without a number: Main, Second.";
  // The order of the rows matters. The first restore leaves the accounts without numbers, so when
  // the second one ends with X-1001 the number must have come from the backup and cannot be left
  // over from the start.
  const struct {
    std::string path;
    const char* passphrase;  // asked for a backup that keeps the credentials
    std::pair<std::string, unsigned> said;
    const char* mainNumber;
  } cases[] = {
      {without, nullptr, {note, kWarn}, ""},
      {with, "s3cret phrase", {"Restore Successful!", kInfo}, "X-1001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(platform::kIdYes);
    if (c.passphrase) qmtest::Messages().AnswerText(c.passphrase);
    Run(C::kCmdRestoreBackup, c.path);
    ASSERT_FALSE(Shown().empty());
    // The last message is the result; the question before it is covered by other tests.
    EXPECT_EQ(Shown().back(), c.said);
    EXPECT_EQ(ScalarOf("select acct_num from accts_table where acct_name = 'Main'"), c.mainNumber);
  }
}

TEST_F(FileCommandsTest, BuildAndEmptyDumpTheDataFirstAndNoChangesNothing) {
  struct Case {
    int id;
    int answer;
    const char* question;
    const char* success;
  };
  // The two refusals come first and the two consents after them. A null success text marks a row
  // in which No is answered and nothing may change.
  const Case cases[] = {
      {C::kCmdBuildDatabase, platform::kIdNo,
       "Are you sure you want to backup the current data and create an empty database?", nullptr},
      {C::kCmdEmptyDatabase, platform::kIdNo,
       "Are you sure you want to backup the current data and empty the database?", nullptr},
      {C::kCmdBuildDatabase, platform::kIdYes,
       "Are you sure you want to backup the current data and create an empty database?",
       "New db created successfully!"},
      {C::kCmdEmptyDatabase, platform::kIdYes,
       "Are you sure you want to backup the current data and empty the database?",
       "Database cleared successfully!"},
  };
  // The information file of the test home is put back afterwards.
  const std::string info = BrokerTable::GetBrokerInfoPath();
  // The second argument is the text that stands for a missing file. It begins with a control
  // character so that it is not mistaken for real contents, and the guard below compares with it
  // to decide between removing the file and writing it back.
  const std::string infoBytes = qmtest::ReadBytes(info, "\x01missing");
  // Restores the file from its destructor, so that it happens also when a fatal check leaves the
  // test early.
  struct PutBack {
    std::string path, bytes;
    ~PutBack() {
      if (bytes == "\x01missing")
        fs::remove(path);
      else
        std::ofstream(path, std::ios::binary) << bytes;
    }
  } putBack{info, infoBytes};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + (c.success ? " yes" : " no"));
    // Account 5 is inserted anew in each round, which works only if the round before has removed
    // it: the consents empty the database, and the refusals delete it themselves before they go
    // on.
    ASSERT_TRUE(qmtest::InsertAccount(5, "Five"));
    // The information file cannot be read.
    std::ofstream(info, std::ios::binary) << "not enciphered";
    // Taken before the command, so that the new backup is found by comparison. A count alone would
    // not give its name.
    const std::set<std::string> dumps = SafetyDumps();
    qmtest::Messages().Clear();
    qmtest::Messages().Answer(c.answer);
    ASSERT_TRUE(frame->RouteCommand(c.id));
    const auto shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), std::make_pair(std::string(c.question), unsigned(platform::kMbIconQuestion)));
    // The low four bits hold the buttons: the question has to offer Yes and No.
    EXPECT_EQ(qmtest::Messages().Messages().front().flags & 0x0Fu, unsigned(platform::kMbYesNo));
    if (!c.success) {
      EXPECT_EQ(shown.size(), 1u);
      EXPECT_EQ(Accounts(), "1");
      EXPECT_EQ(SafetyDumps(), dumps);
      // Clears the account for the next round, since the refused command left it where it was.
      ASSERT_TRUE(qmtest::Exec("delete from accts_table"));
      continue;
    }
    // The success comes last, whatever the information file said, and names
    // the backup of the data as they were.
    std::set<std::string> added;
    for (const std::string& dump : SafetyDumps())
      if (!dumps.count(dump)) added.insert(dump);
    // Exactly one new backup: none would mean that the data was thrown away without a copy, and
    // two that the command saved it twice.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(shown.back().second, kInfo);
    const std::string told = std::string(c.success) + "\nThe data as they were before are saved in the backup file ";
    ASSERT_EQ(shown.back().first.rfind(told, 0), 0u) << shown.back().first;
    // What follows the fixed text is taken as the path. It has to name the backup that was just
    // found in the data folder and lead to a real file, so that the user can find the old data by
    // the message.
    const fs::path named = shown.back().first.substr(told.size());
    EXPECT_EQ(named.filename().string(), *added.begin());
    EXPECT_TRUE(fs::is_regular_file(named)) << named;
    EXPECT_EQ(Accounts(), "0");
    EXPECT_EQ(SafetyDumps().size(), dumps.size() + 1);
    // Seeded again: the default client is there.
    EXPECT_NE(ScalarOf("select count(*) from client_table"), "0");
    // The client table was made anew, so the client is selected again before the next round works
    // with it.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
  }
}

TEST_F(FileCommandsTest, TransactionImportNeedsAnAccountAndOffersTheAccountChooser) {
  // No account: the message, and no dialog.
  ASSERT_TRUE(frame->RouteCommand(C::kCmdImportTransactions));
  EXPECT_TRUE(dialogs.requests.empty());
  EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, unsigned>>{
                         {"You cannot import data without an account.\nPlease add an account first.", kWarn}}));

  // One account: the broker file opens "Import Options", whose automatic
  // import stores the trade.
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  qmtest::Messages().Clear();
  // Stands in for the program's page host while it lives, so that the options page is answered by
  // the step below and no window opens.
  wizardtest::ScopedPages scoped;
  // Runs when the page is shown, which is inside the command. It sees the one account, switches
  // the automatic import on and confirms; the result of the page decides how the command goes on.
  scoped.pages.Then([](WizardPageModel& page) {
    auto& options = wizardtest::As<HImportOptionsPage>(page);
    EXPECT_EQ(options.Accounts().size(), 1u);
    options.SetAutomaticImport(true);
    options.OnOk();
    return page.EndResult();
  });
  Run(C::kCmdImportTransactions, Write("broker.csv", kBrokerFile));
  EXPECT_EQ(scoped.pages.Captions(), std::vector<std::string>{"Import Options"});
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where acct_id = 1"), "1");
}

// The program's own page host and form: "Import Options" shows the account
// and its Continue starts the automatic import.
TEST_F(FileCommandsTest, TheAccountChooserFormStartsTheAutomaticImport) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  qmui::RegisterAccountForms();
  // The host lives on the stack and is registered as a plain pointer. Unset is declared after it
  // and is therefore destroyed before it, so the registration is gone before the host is, even
  // when a check ends the test early.
  qmui::QtPageHost host(frame.get());
  SetWizardPageHost(&host);
  struct Unset {
    ~Unset() { SetWizardPageHost(nullptr); }
  } unset;
  // Starts at -1, so that a form that never appeared is told apart from a form with an empty list.
  int accounts = -1;
  // Run() does not return while the form is open, so the form has to be answered from inside its
  // own event loop. The timer fires there every 20 milliseconds, looks for the visible form and
  // clicks its button.
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* form = dynamic_cast<CAccountSelectionDlg*>(w);
      if (!form || !form->isVisible()) continue;
      accounts = form->AccountBox()->count();
      QTest::mouseClick(form->ContinueButton(), Qt::LeftButton);
      // Leaves the loop right after the click, as the click may close the form and the list of
      // windows may no longer be valid.
      return;
    }
  });
  poll.start();
  Run(C::kCmdImportTransactions, Write("broker.csv", kBrokerFile));
  poll.stop();
  EXPECT_EQ(accounts, 1);
  EXPECT_EQ(ScalarOf("select count(*) from trans_table where acct_id = 1"), "1");
}

TEST_F(FileCommandsTest, FiltersFindFilesWhateverTheLetterCase) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  const std::string removed = folder + "/removed";
  for (const char* name : {"Removed_200901.csv", "REMOVED_200902.CSV", "kept.csv", "Removed.txt"})
    Write(std::string("removed/") + name, "x");
  // Both commands are cancelled; the runs serve to collect the filters that the commands really
  // send.
  Run(C::kCmdViewRemoved, std::nullopt);
  Run(C::kCmdImportPriceFile, std::nullopt);
  ASSERT_EQ(dialogs.requests.size(), 2u);
  // Lists the folder with the filter's patterns and with QDir::CaseSensitive. Without that flag
  // QDir would ignore the letter case by itself, and the test would pass even if the patterns did
  // not.
  auto listed = [&](const FileFilter& filter) {
    std::set<std::string> out;
    for (const QString& name : QDir(QString::fromStdString(removed))
                                   .entryList(CaseFreePatterns(filter.pattern), QDir::Files | QDir::CaseSensitive))
      out.insert(name.toStdString());
    return out;
  };
  // kept.csv is left out by the beginning of the name and Removed.txt by its ending, while both
  // spellings of "Removed" are found.
  EXPECT_EQ(listed(dialogs.requests[0].filters[0]), (std::set<std::string>{"REMOVED_200902.CSV", "Removed_200901.csv"}));
  EXPECT_EQ(listed(dialogs.requests[1].filters[0]),
            (std::set<std::string>{"REMOVED_200902.CSV", "Removed_200901.csv", "kept.csv"}));
  // The dialog shows the label and matches by the case-free patterns.
  EXPECT_EQ(QtNameFilter(dialogs.requests[0].filters[0]).toStdString(),
            "Removed Transaction(s) File (Removed*.csv) ([Rr][Ee][Mm][Oo][Vv][Ee][Dd]*.[Cc][Ss][Vv])");
}

TEST_F(FileCommandsTest, CommaSeparatedExportsWriteTheirFilesAndThePricesComeBack) {
  struct Case {
    int id;
    const char* file;
    std::pair<std::string, unsigned> message;
  };
  // The first two exports report success with the warning icon and the third with the information
  // icon; the rows fix this as it is.
  const Case cases[] = {
      {C::kCmdExportPrices, "prices.csv", {"Prices & currency rates are successfully exported.", kWarn}},
      {C::kCmdExportSymbolDetails, "symbols.csv", {"Symbol details are successfully exported.", kWarn}},
      {C::kCmdExportCorpActions, "actions.csv", {"Corporate Actions details are successfully exported.", kInfo}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = folder + "/" + c.file;
    // Written twice: the second time over the first file.
    for (int pass = 0; pass < 2; ++pass) {
      qmtest::Messages().Clear();
      Run(c.id, path);
      EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, unsigned>>{c.message}));
      // The message alone does not prove that something was written, so the file must also have
      // contents after both passes.
      EXPECT_GT(fs::file_size(path), 0u);
    }
  }
  // Into a folder that does not exist: the failure texts.
  const std::pair<int, const char*> failures[] = {
      {C::kCmdExportPrices, "Unable to export Prices & currency rates."},
      {C::kCmdExportSymbolDetails, "Unable to export symbol details."},
      {C::kCmdExportCorpActions, "Unable to export corporate actions details."}};
  // Unlike the backups, the exports do not create a missing folder; they say that they failed.
  for (const auto& [id, text] : failures) {
    qmtest::Messages().Clear();
    Run(id, folder + "/no/such/folder/x.csv");
    EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, unsigned>>{{text, kWarn}}));
  }
  // The prices file read back: the importer's own text, information icon.
  qmtest::Messages().Clear();
  // Reads the file that the loop at the top has written, so this step depends on that export
  // having run.
  Run(C::kCmdImportPriceFile, folder + "/prices.csv");
  EXPECT_EQ(Shown(), (std::vector<std::pair<std::string, unsigned>>{{"Prices imported successfully", kInfo}}));
}

TEST_F(FileCommandsTest, OldDataCommandsWhoseLocationIsNotGivenEndWithTheFailure) {
  // No form answers the location question: each command ends with its stop
  // message and asks for no file.
  for (int id : {C::kCmdAppendOldData, C::kCmdImportOldAll, C::kCmdImportOldClient}) {
    qmtest::Messages().Clear();
    ASSERT_TRUE(frame->RouteCommand(id));
    ASSERT_FALSE(Shown().empty());
    EXPECT_EQ(Shown().back().first.rfind("Import process could not be completed.", 0), 0u);
    EXPECT_EQ(Shown().back().second, kStop);
  }
  EXPECT_TRUE(dialogs.requests.empty());
}

TEST_F(FileCommandsTest, EnableRules) {
  // Never: the web's corporate actions, switching clients, the logging item.
  for (int id : {C::kCmdCorpActionsFromWeb, C::kCmdSwitchClient, C::kCmdSyncLogging})
    EXPECT_FALSE(frame->UpdateCommand(id).enabled) << id;
  // Sending a backup, the export dialogs and the archive, with a client.
  for (int id : {C::kCmdSendBackup, C::kCmdSendBackupToSupport, C::kCmdExportHistory, C::kCmdExportTaxSoftware,
                 C::kCmdExportGroups, C::kCmdArchiveTaxYears, C::kCmdRestoreTaxArchive})
    EXPECT_TRUE(frame->UpdateCommand(id).enabled) << id;
  EXPECT_TRUE(frame->UpdateCommand(C::kCmdBuildDatabase).enabled);
  EXPECT_TRUE(frame->UpdateCommand(CMainFrame::kCmdExit).enabled);
  // Print and Print Preview belong to the screens: none here.
  EXPECT_FALSE(frame->UpdateCommand(CMainFrame::kCmdPrint).enabled);
  EXPECT_FALSE(frame->UpdateCommand(C::kCmdPrintScheduleD).enabled);
  // A command without a screen is not only disabled: the route also refuses it when it is sent all
  // the same.
  EXPECT_FALSE(frame->RouteCommand(C::kCmdPrintScheduleD));
}

TEST_F(FileCommandsTest, PrintAndPreviewGoToTheirScreenWithoutSwitching) {
  PrintingScreen* reports = nullptr;
  // The factory keeps a pointer to the screen it makes, so that the test can read what was sent to
  // it. The screen belongs to its Qt parent and must not be deleted here.
  frame->RegisterScreen(CMainFrame::kReports, [&](QWidget* parent) { return reports = new PrintingScreen(parent); });
  frame->RegisterScreen(CMainFrame::kGroups, [](QWidget* parent) { return new QWidget(parent); });
  frame->SwitchView(CMainFrame::kReports);
  frame->SwitchView(CMainFrame::kGroups);
  frame->SetStarted(true);
  frame->SwitchView(CMainFrame::kGroups);
  // The factory must have run by now, since everything below reads through this pointer.
  ASSERT_NE(reports, nullptr);
  EXPECT_TRUE(frame->UpdateCommand(C::kCmdPrintScheduleD).enabled);
  EXPECT_TRUE(frame->RouteCommand(C::kCmdPrintScheduleD));
  EXPECT_TRUE(frame->RouteCommand(C::kCmdPreviewScheduleD));
  EXPECT_TRUE(frame->RouteCommand(C::kCmdPreviewStandardReport));
  // Three routed commands arrive as four: the preview of the standard report first selects the
  // report and then previews it. In the other order the preview would show whatever was selected
  // before.
  EXPECT_EQ(reports->commands, (std::vector<int>{CMainFrame::kCmdPrint, CMainFrame::kCmdPrintPreview,
                                                 C::kCmdStandardReport, CMainFrame::kCmdPrintPreview}));
  // Printing from the menu must not take the user away from the screen being worked in.
  EXPECT_EQ(frame->GetCurrentViewId(), CMainFrame::kGroups);
  // No Groups screen that prints: the active screen's print is disabled;
  // the other screens' commands have no screen.
  EXPECT_FALSE(frame->UpdateCommand(C::kCmdPrintActiveScreen).enabled);
  EXPECT_FALSE(frame->UpdateCommand(C::kCmdPrintGroups).enabled);
  EXPECT_FALSE(frame->UpdateCommand(C::kCmdPreviewTransactions).enabled);
  // From the Reports screen itself, the toolbar's Print goes to it.
  frame->SwitchView(CMainFrame::kReports);
  // Drops the commands sent from the menu, so that the next check sees just the one from the
  // toolbar.
  reports->commands.clear();
  EXPECT_TRUE(frame->RouteCommand(C::kCmdPrintActiveScreen));
  EXPECT_EQ(reports->commands, std::vector<int>{CMainFrame::kCmdPrint});
  // The toolbar's drop-down buttons carry the five commands each.
  for (const char* name : {"PrintMenu", "PreviewMenu"}) {
    QMenu* menu = frame->findChild<QMenu*>(name);
    ASSERT_NE(menu, nullptr) << name;
    EXPECT_EQ(menu->actions().size(), 5);
  }
}

TEST_F(FileCommandsTest, TheClientProfileProgramGetsThePasswordOnItsInputOnly) {
  // A small shell script takes the place of the real program. It writes its arguments to args.txt,
  // one on each line, and its standard input to stdin.txt, both next to itself, so that the test
  // can see by which way each value arrived.
  const std::string program = folder + "/Clientwarden";
  Write("Clientwarden",
        "#!/bin/sh\n"
        "dir=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$@\" > \"$dir/args.txt\"\n"
        "cat > \"$dir/stdin.txt\"\n");
  // A newly written file is not executable; without this permission the script could not be
  // started.
  fs::permissions(program, fs::perms::owner_all);
  // The password holds a quotation mark, spaces and something that looks like an option, and the
  // location holds a space. Both would be torn apart if a command line were put together as text.
  HSession::Instance()->SetSignOn("pa\"ss -x word", "Loc One");
  frame->FileCommands().SetClientwardenPath(program);
  ASSERT_TRUE(frame->RouteCommand(C::kCmdEditClientProfile));
  // The complete list of arguments. "Loc One" stays on one line, so it arrived as one argument,
  // and the password appears nowhere.
  EXPECT_EQ(qmtest::ReadBytes(folder + "/args.txt"),
            "-user\nadmin\n-loc\nLoc One\n-info\nshow\n-client\ndefault\n");
  EXPECT_EQ(qmtest::ReadBytes(folder + "/stdin.txt"), "pa\"ss -x word\n");
  // A missing program: nothing shown, nothing run.
  fs::remove(folder + "/args.txt");
  frame->FileCommands().SetClientwardenPath(folder + "/missing/Clientwarden");
  ASSERT_TRUE(frame->RouteCommand(C::kCmdEditClientProfile));
  EXPECT_FALSE(fs::exists(folder + "/args.txt"));
  EXPECT_TRUE(Shown().empty());
  // The session is shared by the whole program, so the sign-on values are emptied for the tests
  // that follow.
  HSession::Instance()->SetSignOn("", "");
}

TEST_F(FileCommandsTest, TheFileMenuInItsOrderWithAMnemonicOnEveryItem) {
  QMenu* file = frame->Popups().front();
  // Every level: each enabled-or-not item and sub-menu has its own mnemonic.
  std::vector<std::string> texts;
  // Goes through the menus depth first, so a sub-menu's items follow directly after its title, as
  // in the expected list. The set of keys is new for each level, because a mnemonic has to be
  // unique within one menu only: &Prices and &Print may share P as they stand in different menus.
  // A std::function is used so that the lambda can call itself.
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    std::set<int> keys;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      texts.push_back(a->text().toStdString());
      // A doubled ampersand is a literal character and no mnemonic, so "Prices && &Currency Rates
      // from a File" gives C.
      const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
      EXPECT_FALSE(mnemonic.isEmpty()) << a->text().toStdString();
      EXPECT_TRUE(keys.insert(mnemonic[0].toCombined()).second) << "repeated in " << a->text().toStdString();
      if (a->menu()) walk(a->menu());
    }
  };
  walk(file);
  // The texts exactly as the menu holds them, trailing space included, with separators left out.
  const std::vector<std::string> expected = {
      "New (&Empty current dB)", "New (&Build new dB)", "&Open (Restore Backup)",
      "&Replace with QM 3.X Backup File", "&Append from QM 3.X Backup File", "Append from QM &2.X Database File",
      "Save &As (Backup)", "&Remove Passwords && Account Numbers, Save Database", "Re&tain Passwords, Save Database", "&Import",
      "&Transactions File (CSV, TXT, QIF, QFX, OFX etc)", "&Web Browser Data (broker list)",
      "Import &Rules/Profile Manager", "&Prices Update from the Web", "C&urrency Rates Update from the Web",
      "C&orporate Actions from the Web", "&Symbol Details from a File ", "Prices && &Currency Rates from a File",
      "Corporate &Actions from a File", "Expor&t", "&Transaction History", "To Ta&x Software",
      "&Groups (Schedule D Content)", "&Rules/Profile Manager", "&Symbol Details",
      "&Prices && Currency Conversion Rates", "&Corporate Actions", "View Re&moved Transaction(s)",
      "Arc&hive Prior Tax Year(s)", "Restore Prior Tax &Year(s)", "Sen&d Backup To", "&Recipient By E-mail", "&support@quillmark.com", "&Print", "Print Pre&view",
      "P&rint Setup", "E&xit"};
  EXPECT_EQ(texts, expected);
  const std::pair<int, const char*> keys[] = {
      {C::kCmdImportTransactions, "Ctrl+I"}, {CMainFrame::kCmdPrint, "Ctrl+P"}, {CMainFrame::kCmdExit, "Alt+X"},
      {CMainFrame::kCmdSaveClientData, "F12"}, {CMainFrame::kCmdSyncDownload, "Ctrl+S"},
      {CMainFrame::kCmdAddAccount, "Ctrl+E"}, {CMainFrame::kCmdAddTransaction, "Ctrl+T"},
      {CMainFrame::kCmdDelete, "Ctrl+D"}, {C::kCmdContextHelp, "Shift+F1"}, {C::kCmdNextPane, "F9"},
      {C::kCmdPreviousPane, "Shift+F9"}, {C::kCmdSyncLoggingDialog, "Ctrl+L"}};
  for (const auto& [id, key] : keys) {
    // A fatal check, because the next line reads through the pointer.
    ASSERT_NE(frame->Action(id), nullptr) << id;
    EXPECT_EQ(frame->Action(id)->shortcut().toString().toStdString(), key) << id;
  }
}

TEST_F(FileCommandsTest, KeysReachTheImportTheClientSaveAndTheMenuItems) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  frame->show();
  frame->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get(), qmtest::kStateGuardMs));
  // Brings the enabled state of the actions up to date first, since Qt does not trigger the
  // shortcut of a disabled action.
  frame->UpdateAllCommands();
  // Ctrl+I: the import's dialog.
  QTest::keyClick(frame.get(), Qt::Key_I, Qt::ControlModifier);
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].title, "Import Transactions File");
  // F12: the client's preferences saved.
  HSession::Instance()->GetPreferences()->SetInt(ClientPrefExportsPrecision, 4);
  QTest::keyClick(frame.get(), Qt::Key_F12);
  EXPECT_EQ(ScalarOf("select pref_value from client_pref_table where client_id = 1 and pref_id = " +
                     std::to_string(ClientPrefExportsPrecision)),
            "4");
  // Alt+F, then I and T: Import, then Transactions File.
  QMenu* file = frame->Popups().front();
  // The menu is opened by key as a user would open it. Each step waits until the popup is visible,
  // and the next key is sent to that popup, because an open menu takes the keys in place of the
  // window.
  QTest::keyClick(frame.get(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, 120000));
  QMenu* import = frame->findChild<QMenu*>("ImportMenu");
  ASSERT_NE(import, nullptr);
  QTest::keyClick(file, Qt::Key_I);
  ASSERT_TRUE(QTest::qWaitFor([import] { return import->isVisible(); }, 120000));
  QTest::keyClick(import, Qt::Key_T);
  EXPECT_TRUE(QTest::qWaitFor([this] { return dialogs.requests.size() == 2; }, 120000));
  // Sets the precision back to 2 and saves it, so that the value 4 does not stay behind in the
  // client's stored preferences.
  HSession::Instance()->GetPreferences()->SetInt(ClientPrefExportsPrecision, 2);
  HSession::Instance()->SaveClientData();
}

// With the engine running: the imported trade is grouped, the restore takes
// it away from the data and the groupings alike, and a new database starts
// with empty groupings.
TEST_F(FileCommandsTest, WithTheEngineRunningTheGroupingsFollowRestoreAndRebuild) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  ASSERT_TRUE(StartEngine("default"));
  // Stops the engine at the end of the test and also when a fatal check leaves it early. It runs
  // before the fixture's TearDown, so the engine is no longer at work when the frame is taken
  // down.
  struct StopAfter {
    ~StopAfter() {
      StopEngine();
      qmtest::ForgetProgramWide();
    }
  } stop;
  // Saved before the import, so this backup holds the account but no trade.
  const std::string saved = folder + "/engine.bk";
  Run(C::kCmdBackupNoPasswords, saved);
  wizardtest::ScopedPages scoped;
  scoped.pages.Then([](WizardPageModel& page) {
    wizardtest::As<HImportOptionsPage>(page).OnOk();
    return page.EndResult();
  });
  Run(C::kCmdImportTransactions, Write("broker.csv", kBrokerFile));
  ASSERT_EQ(ScalarOf("select count(*) from trans_table"), "1");
  // True when the engine has at least one entry for IBM: the range is empty when its two ends are
  // equal. A missing manager or missing groups count as not grouped, so the lambda can be called
  // at any time.
  auto grouped = [] {
    HGroupManager* manager = GetGroupManager();
    return manager && manager->GetGroups() && manager->GetGroups()->SymbolRange("IBM").first !=
                                                  manager->GetGroups()->SymbolRange("IBM").second;
  };
  EXPECT_TRUE(grouped());

  qmtest::Messages().Clear();
  refreshes = 0;
  qmtest::Messages().Answer(platform::kIdYes);
  Run(C::kCmdRestoreBackup, saved);
  ASSERT_EQ(Shown().size(), 2u);
  EXPECT_EQ(Shown()[1], std::make_pair(std::string("Restore Successful!"), kInfo));
  EXPECT_EQ(ScalarOf("select count(*) from trans_table"), "0");
  // The database alone would not be enough: if the engine kept its old groups, the screens would
  // go on showing a trade that no longer exists.
  EXPECT_FALSE(grouped());
  EXPECT_GE(refreshes, 1);

  qmtest::Messages().Clear();
  qmtest::Messages().Answer(platform::kIdYes);
  ASSERT_TRUE(frame->RouteCommand(C::kCmdBuildDatabase));
  ASSERT_FALSE(Shown().empty());
  // The success, with the backup of the data before.
  EXPECT_EQ(Shown().back().first.rfind("New db created successfully!\nThe data as they were before are saved in ", 0),
            0u)
      << Shown().back().first;
  EXPECT_EQ(Shown().back().second, kInfo);
  // Building a new database must leave a group manager in place, not merely stop the old one.
  EXPECT_NE(GetGroupManager(), nullptr);
  EXPECT_EQ(Accounts(), "0");
}

TEST_F(FileCommandsTest, NextAndPreviousPaneMoveTheFocus) {
  // Set by the factory below while it fills the layout; they stay null until the screen has been
  // made.
  QLineEdit* first = nullptr;
  QLineEdit* second = nullptr;
  frame->RegisterScreen(CMainFrame::kAccounts, [&](QWidget* parent) {
    auto* screen = new QWidget(parent);
    auto* layout = new QVBoxLayout(screen);
    layout->addWidget(first = new QLineEdit(screen));
    layout->addWidget(second = new QLineEdit(screen));
    return screen;
  });
  frame->SwitchView(CMainFrame::kAccounts);
  frame->SetStarted(true);
  frame->show();
  frame->activateWindow();
  // Waits until the window is active, not merely visible: hasFocus() is false for the widgets of a
  // window that is not active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), qmtest::kStateGuardMs));
  first->setFocus();
  ASSERT_TRUE(frame->RouteCommand(C::kCmdNextPane));
  EXPECT_TRUE(second->hasFocus());
  ASSERT_TRUE(frame->RouteCommand(C::kCmdPreviousPane));
  EXPECT_TRUE(first->hasFocus());
}

// Qt's dialog as the program shows it: the request's title, folder, name and
// filter labels; the default extension added to the name; cancel gives
// nothing.
TEST(QtFileDialogsTest, TheDialogShowsTheRequestAndAddsTheDefaultExtension) {
  const std::string folder = qmtest::MakeTempFolder("qt_file_dialog");
  // The request is filled in by hand, without a command behind it. Its name has no extension,
  // which is what lets the test see that one is added.
  FileDialogRequest request;
  request.save = true;
  request.title = "Backup Data As...";
  request.filters = {{"Backup File (*.bk)", "*.bk"}};
  request.defaultExtension = "bk";
  request.proposedName = "QM_Backup_20260304 050607";
  request.startFolder = folder;
  request.overwritePrompt = true;
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept);
    QString title, directory, filter;
    QStringList patterns;
    // The dialog blocks Choose() until it is closed, so a timer reads it from within its event
    // loop, notes what it shows and then closes it, by accepting in the first round and by
    // rejecting in the second.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog || !dialog->isVisible()) continue;
        title = dialog->windowTitle();
        directory = dialog->directory().absolutePath();
        filter = dialog->selectedNameFilter();
        // The patterns are read from the model behind the dialog's list, because the visible
        // filter shows the label alone.
        if (auto* model = dialog->findChild<QFileSystemModel*>()) patterns = model->nameFilters();
        if (accept)
          static_cast<QDialog*>(dialog)->accept();  // the dialog's own accept
        else
          dialog->reject();
        return;
      }
    });
    poll.start();
    QtFileDialogs dialogs(nullptr);
    std::string path = "untouched";
    // The return value tells whether a file was chosen: true for the accepted dialog and false for
    // the cancelled one.
    EXPECT_EQ(dialogs.Choose(request, path), accept);
    poll.stop();
    EXPECT_EQ(title.toStdString(), "Backup Data As...");
    // Compared with the canonical path, as the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(directory.toStdString(), fs::canonical(folder).string());
    // The label as the command gave it; the files matched regardless of case.
    EXPECT_EQ(filter.toStdString(), "Backup File (*.bk)");
    EXPECT_EQ(patterns, QStringList{QStringLiteral("*.[Bb][Kk]")});
    if (accept) EXPECT_EQ(path, fs::canonical(folder).string() + "/QM_Backup_20260304 050607.bk");
  }
}

}  // namespace

namespace {

// The File menu's backup and restore with the program's own windows: its
// progress window under each job and its message boxes and questions, each
// answered as a person answers it.
class FileCommandsInWindowsTest : public FileCommandsTest {
 protected:
  // The base class comes first, with its scripted messages; after that the program's own presenter
  // and progress runner take over. From then on messages open as real windows and are no longer
  // recorded by qmtest::Messages(), so these tests read the windows and not Shown().
  void SetUp() override {
    FileCommandsTest::SetUp();
    m_progress = std::make_unique<CProgressDialog>();
    m_runner = std::make_unique<platform::WorkerProgressRunner>(m_progress.get());
    platform::SetProgressRunner(m_runner.get());
    platform::SetMessagePresenter(&m_presenter);
  }
  void TearDown() override {
    // Both registrations are taken back before the base class ends and before the members they
    // point to are destroyed.
    platform::SetMessagePresenter(&qmtest::Messages());
    platform::SetProgressRunner(nullptr);
    FileCommandsTest::TearDown();
  }
  // Declared before the runner, which is given a pointer to it, so that the window is destroyed
  // after the runner.
  std::unique_ptr<CProgressDialog> m_progress;
  std::unique_ptr<platform::WorkerProgressRunner> m_runner;
  QtMessagePresenter m_presenter;
};

// Save As (Backup) > Retain Passwords: the warning, the passphrase and its
// confirmation (asked by the backup's job while it runs) and the success
// are each answered by keys, or by typing and clicking; the backup is
// written, and Open (Restore Backup) takes it back with its passphrase,
// asked by the restore's job, the account's sign-on name and number with it.
TEST_F(FileCommandsInWindowsTest, ABackupThatKeepsThePasswordsIsWrittenAndOpenedAgainWithItsPassphrase) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  // These two values are what a backup without passwords would not bring back in full; the end of
  // the test looks for them again.
  ASSERT_TRUE(qmtest::Exec("update accts_table set acct_username = 'trader7', acct_num = 'X-1001' where acct_id = 1"));
  frame->show();
  const QString passphrase = "s3cret phrase";
  int n = 0;
  // The same run twice, once by keys and once by mouse. The second round can insert account 2
  // again because the restore at the end of the first has removed it.
  for (const bool byClick : {false, true}) {
    SCOPED_TRACE(byClick ? "answered by clicks" : "answered by keys");
    std::vector<std::string> seen;
    int answered = 0, steps = 0;
    qmtest::ModalSteps answers;
    // A box or question: what it says, what is typed into it, the key or the
    // button that answers it.
    auto step = [&](const QString& typed, Qt::Key key, const QString& button) {
      // Counts the step and queues its answer for the next window. The text, key and button are
      // captured by value, because the answer runs long after this call has returned; the counters
      // and the list of texts live until the end of the round and are captured by reference.
      ++steps;
      answers.Then([&, typed, key, button](QWidget* window) {
        if (auto* box = qobject_cast<QMessageBox*>(window))
          seen.push_back(box->text().toStdString());
        else if (auto* question = qobject_cast<QInputDialog*>(window))
          seen.push_back(question->windowTitle().toStdString() + ": " + question->labelText().toStdString());
        // Counts as answered only when the window really closed. With clicks the key is
        // Key_unknown and the named button is used; with keys no button is named.
        if (byClick ? qmtest::AnswerWindow(window, typed, Qt::Key_unknown, button)
                    : qmtest::AnswerWindow(window, typed, key))
          ++answered;
        else
          ADD_FAILURE() << "\"" << seen.back() << "\" took no " << (byClick ? "click" : "key")
                        << ": still shown two minutes later (closed by the test)";
      });
    };
    step("", Qt::Key_Return, "OK");                  // the warning
    step(passphrase, Qt::Key_Return, "OK");          // the passphrase
    step(passphrase, Qt::Key_Return, "OK");          // again
    step("", Qt::Key_Return, "OK");                  // done
    // Its own folder for each round, so that the second backup does not meet the file of the first
    // and no question about replacing it comes up.
    const std::string path = folder + "/kept" + std::to_string(++n) + "/data.bk";
    Run(C::kCmdBackupWithPasswords, path);
    // As many answers as steps and none left over: exactly the expected windows appeared. A
    // missing window would leave a step, and a window that did not close would not be counted.
    EXPECT_EQ(answered, steps);
    EXPECT_EQ(answers.Left(), 0);
    ASSERT_EQ(seen.size(), 4u) << testing::PrintToString(seen);
    EXPECT_EQ(seen[0], C::kPrivateBackupWarning);
    EXPECT_EQ(seen[1].rfind("Backup passphrase: ", 0), 0u) << seen[1];
    EXPECT_EQ(seen[2], "Backup passphrase: Enter the passphrase again to confirm it.");
    EXPECT_EQ(seen[3], "Backup Successful!");
    ASSERT_TRUE(fs::exists(path));
    // The job has to be over when the command returns, although two questions were asked while it
    // was running.
    EXPECT_FALSE(platform::IsJobRunning());

    // Changed after the backup, then replaced by it.
    ASSERT_TRUE(qmtest::InsertAccount(2, "Later"));
    // Changes a value that the backup also holds, so that the restore is proved by the contents
    // and not just by the number of accounts.
    ASSERT_TRUE(qmtest::Exec("update accts_table set acct_username = 'changed' where acct_id = 1"));
    seen.clear();
    answered = 0;
    steps = 0;
    // The key is Y and not Return, because No is the default button of this question and Return
    // would cancel the restore.
    step("", Qt::Key_Y, "Yes");               // replace everything?
    step(passphrase, Qt::Key_Return, "OK");  // the backup's passphrase
    step("", Qt::Key_Return, "OK");          // done
    Run(C::kCmdRestoreBackup, path);
    EXPECT_EQ(answered, steps);
    EXPECT_EQ(answers.Left(), 0);
    // No further window came up during the backup or the restore.
    EXPECT_EQ(answers.Unexpected(), 0);
    ASSERT_EQ(seen.size(), 3u) << testing::PrintToString(seen);
    EXPECT_EQ(seen[2], "Restore Successful!");
    EXPECT_EQ(Accounts(), "1");
    // "trader7" in place of "changed" shows that the sign-on name came out of the backup, and with
    // it the account number that a backup without passwords leaves out.
    EXPECT_EQ(ScalarOf("select concat(acct_name, '|', acct_username, '|', acct_num) from accts_table"),
              "Main|trader7|X-1001");
    // The progress window must be hidden again after the job, even though questions were asked
    // over it.
    EXPECT_FALSE(m_progress->isVisible());
    EXPECT_FALSE(platform::IsJobRunning());
  }
}

}  // namespace
