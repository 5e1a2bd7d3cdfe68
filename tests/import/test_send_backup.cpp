// "Send Backup Preferences" over the real data manager on a temporary home:
// the address and ticket filters, the address check, the proposed names at a
// pinned time, the backup's content (every account and trade, no account
// number, user name or password), and the hand-off to a stand-in
// "xdg-email" first on PATH that records its arguments, fails or sleeps.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/EncryptedFile.h"
#include "core/FileUtil.h"
#include "core/ProgramGlobals.h"
#include "core/Enumerations.h"
#include "core/HTag.h"
#include "import/sync/CSendBackupDlg.h"
#include "import/sync/SyncMailHandOff.h"
#include "model/accounts/HDataManager.h"
#include "model/accounts/HSession.h"
#include "model/accounts/HSymbolCache.h"
#include "platform/FileChooser.h"
#include "platform/MessageBox.h"
#include "tests/support/PinnedClock.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"

namespace fs = std::filesystem;
using qmtest::Exec;

namespace {

// Answers the save dialog with a path, or cancels it; keeps the requests.
class SaveDialogs : public IFileDialogs {
 public:
  SaveDialogs() { InstallFileDialogs(this); }
  ~SaveDialogs() override { InstallFileDialogs(nullptr); }
  bool Choose(const FileDialogRequest& request, std::string& path) override {
    requests.push_back(request);
    if (answer.empty()) return false;
    path = answer;
    return true;
  }
  std::string answer;  // empty: Cancel
  std::vector<FileDialogRequest> requests;
};

// PATH holding only a folder of the test's, where a stand-in "xdg-email"
// may be written; the previous PATH comes back after it.
class StandInMailProgram {
 public:
  explicit StandInMailProgram(const std::string& folder) : m_folder(folder) {
    const char* old = std::getenv("PATH");
    m_oldPath = old ? old : "";
    setenv("PATH", folder.c_str(), 1);
  }
  ~StandInMailProgram() { setenv("PATH", m_oldPath.c_str(), 1); }
  // A stand-in that writes each argument on a line of its record, then runs
  // the shell text given (its exit status, a sleep).
  void Write(const std::string& then) {
    const std::string script = m_folder + "/xdg-email";
    std::ofstream out(script);
    // The record appears whole (one rename), so it is read whole.
    out << "#!/bin/sh\nPATH=/usr/bin:/bin\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << RecordPath()
        << ".part'\nmv '" << RecordPath() << ".part' '" << RecordPath() << "'\n" << then << "\n";
    out.close();
    fs::permissions(script, fs::perms::owner_all);
  }
  std::string RecordPath() const { return m_folder + "/record.txt"; }
  std::vector<std::string> Recorded() const {
    std::vector<std::string> lines;
    std::ifstream in(RecordPath());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string m_folder;
  std::string m_oldPath;
};

class SendBackupTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    RegisterEnumerations();
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    qmtest::Messages().Clear();
    m_folder = qmtest::MakeTempFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(CSendBackupDlg::BackupFolder());
    // A mail program's start and end are waited for as long as a machine
    // busy with other work may take; the one test of a program that stays in
    // the foreground shortens it.
    DesktopMailer::SetWaitLimit(kGuardMs);
  }
  static constexpr int kGuardMs = 120000;
  void TearDown() override {
    DesktopMailer::SetWaitLimit(DesktopMailer::kDefaultWaitMs);
    HDataManager::Destroy();
    HSymbolCache::Destroy();
    HSession::Destroy();
  }

  // Two accounts with numbers, user names and passwords, and three trades.
  static void Seed() {
    ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
    ASSERT_TRUE(qmtest::InsertAccount(2, "Ira"));
    ASSERT_TRUE(Exec("update accts_table set acct_num = 'N-1', acct_username = 'user1', acct_pass = 'secret1' "
                     "where acct_id = 1"));
    ASSERT_TRUE(Exec("update accts_table set acct_num = 'N-2', acct_username = 'user2', acct_pass = 'secret2' "
                     "where acct_id = 2"));
    ASSERT_TRUE(Exec("insert into sym_table (sym_name, sym_research, sym_type, sym_cur_price) values "
                     "('ACME', 'ACME', 0, 15000000)"));
    for (const auto& [id, account] : std::vector<std::pair<int, int>>{{101, 1}, {102, 1}, {103, 2}})
      ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                       "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name, trans_dup) values (" +
                       std::to_string(id) + ", 0, 1, 1, 1000000, 12000000, '2009-01-15 10:30:00', 12000000, " +
                       std::to_string(account) + ", 'ACME', 0)"));
  }

  std::vector<std::string> Shown() const {
    std::vector<std::string> texts;
    for (const auto& shown : qmtest::Messages().Messages()) texts.push_back(shown.text);
    return texts;
  }
  unsigned int LastIcon() const { return qmtest::Messages().Messages().back().flags & 0xF0u; }

  std::string m_folder;
};

TEST(SendBackupRules, AddressesAreCheckedAsTheDialogDoes) {
  const struct {
    const char* address;
    bool valid;
  } cases[] = {{"a@b.c", true},  {"support@quillmark.com", true}, {"-a@b.c", true}, {"@b.c", false},
               {"a@bc", false},  {"a@.c", false},                 {"a@b.", false},  {"", false},
               {"ab.c@d", false}};
  for (const auto& c : cases) EXPECT_EQ(CSendBackupDlg::IsValidEmail(c.address), c.valid) << c.address;
}

TEST(SendBackupRules, EachChangeRemovesOneOffendingCharacterUntilNoneIsLeft) {
  CSendBackupDlg dialog;
  // What the box does: the text written back changes it again.
  auto settle = [](auto change, std::string text) {
    for (std::string next = change(text); next != text; next = change(text)) text = next;
    return text;
  };
  auto email = [&](const std::string& text) { return dialog.OnEmailChanged(text); };
  auto ticket = [&](const std::string& text) { return dialog.OnTicketChanged(text); };
  EXPECT_EQ(dialog.OnEmailChanged("a b"), "ab");  // one character a change
  EXPECT_EQ(dialog.OnEmailChanged("a b,c"), "ab,c");
  EXPECT_EQ(settle(email, "a b,c@x.y"), "abc@x.y");
  EXPECT_EQ(settle(email, "Joe.Smith-1_x@Mail.COM"), "Joe.Smith-1_x@Mail.COM");
  EXPECT_TRUE(dialog.IsContinueEnabled());
  EXPECT_EQ(settle(email, " "), "");
  EXPECT_FALSE(dialog.IsContinueEnabled());
  EXPECT_EQ(settle(ticket, "AB-12 #3/x"), "AB-12#3x");
  EXPECT_EQ(dialog.GetTicket(), "AB-12#3x");
}

TEST_F(SendBackupTest, NamesAndSubjectFollowTheTicketAtThePinnedTime) {
  qmtest::PinnedClock clock(2006, 3, 4, 13, 5, 9);
  CSendBackupDlg dialog;
  EXPECT_EQ(dialog.DefaultFileName(), "QM_Support_Copy_20060304_130509");
  EXPECT_EQ(dialog.Subject(), "Quillmark Backup Data");
  dialog.SetTicket("AB-12");
  EXPECT_EQ(dialog.DefaultFileName(), "AB-12_QM_Support_Copy_20060304_130509");
  EXPECT_EQ(dialog.Subject(), "[AB-12]: Quillmark Backup Data");
}

TEST_F(SendBackupTest, ACopyForSupportIsKnownByItsNameOrItsFolder) {
  const struct {
    std::string path;
    bool support;
  } cases[] = {
      {m_folder + "/AB-12_QM_Support_Copy_20060304_130509.bk", true},
      {m_folder + "/qm_support_copy_20060304_130509.BK", true},
      {CSendBackupDlg::BackupFolder() + "/renamed.bk", true},
      {m_folder + "/QM_Backup_20060304 130509.bk", false},
      {GetDataFolder() + "/Old_QM_Backup_20060304130509.bk", false},
  };
  ASSERT_TRUE(fs::create_directories(CSendBackupDlg::BackupFolder()));
  for (const auto& c : cases) EXPECT_EQ(CSendBackupDlg::IsSupportCopy(c.path), c.support) << c.path;
}

TEST_F(SendBackupTest, AnInvalidAddressKeepsTheDialogOpenAndWritesNothing) {
  SaveDialogs dialogs;
  CSendBackupDlg dialog;
  dialog.SetAddress("a@bc");
  dialog.OnOK();
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(Shown(), std::vector<std::string>{"Invalid email address."});
  EXPECT_EQ(LastIcon(), static_cast<unsigned>(platform::kMbIconError));
  EXPECT_TRUE(dialogs.requests.empty());
  EXPECT_FALSE(fs::exists(CSendBackupDlg::BackupFolder()));
}

TEST_F(SendBackupTest, CancelInTheSaveDialogMailsTheBackupUnderItsProposedNameWithoutCredentials) {
  Seed();
  qmtest::PinnedClock clock(2006, 3, 4, 13, 5, 9);
  SaveDialogs dialogs;  // cancels
  StandInMailProgram mail(m_folder);
  mail.Write("exit 0");
  CSendBackupDlg dialog;
  dialog.SetAddress("help@quillmark.com");
  dialog.SetTicket("AB-12");
  dialog.OnOK();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), platform::kIdOk);

  ASSERT_EQ(dialogs.requests.size(), 1u);
  const FileDialogRequest& asked = dialogs.requests[0];
  EXPECT_TRUE(asked.save);
  EXPECT_EQ(asked.title, "Save Backup Data As...");
  ASSERT_EQ(asked.filters.size(), 1u);
  EXPECT_EQ(asked.filters[0].label, "Backup File (*.bk)");
  EXPECT_EQ(asked.filters[0].pattern, "*.bk");
  EXPECT_EQ(asked.defaultExtension, "bk");
  EXPECT_EQ(asked.proposedName, "AB-12_QM_Support_Copy_20060304_130509");
  EXPECT_EQ(asked.startFolder, CSendBackupDlg::BackupFolder());

  const std::string path = CSendBackupDlg::BackupFolder() + "/AB-12_QM_Support_Copy_20060304_130509";
  ASSERT_TRUE(fs::exists(path));
  // A folder of its own in the data folder, apart from the safety dumps and
  // the user's backups, and known again as the copy for support.
  EXPECT_EQ(fs::path(path).parent_path(), fs::path(GetDataFolder()) / "For_Support");
  EXPECT_TRUE(CSendBackupDlg::IsSupportCopy(path));
  EXPECT_EQ(mail.Recorded(), (std::vector<std::string>{"--utf8", "--subject", "[AB-12]: Quillmark Backup Data",
                                                         "--attach", path, "help@quillmark.com"}));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Data sent successfully.\n" + path});
  EXPECT_EQ(LastIcon(), static_cast<unsigned>(platform::kMbIconInformation));

  // Every account with its name and every trade; no number, user name or
  // password.
  std::string text;
  ASSERT_TRUE(ReadEncryptedTextFile(path, text, GetDataPassphrase()));
  auto tree = qmtest::ReadTagText(text);
  ASSERT_NE(tree, nullptr);
  std::set<std::string> names, trades;
  for (HTag* table : tree->GetChildren("table")) {
    for (HTag* row : table->GetChildren("element")) {
      if (table->GetAttribute("name") == "accts_table") {
        names.insert(row->GetAttribute("acct_name"));
        for (const char* column : {"acct_num", "acct_username", "acct_pass"})
          EXPECT_EQ(row->GetAttribute(column), "") << column;
      } else if (table->GetAttribute("name") == "trans_table") {
        trades.insert(row->GetAttribute("trans_id"));
      }
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"Main", "Ira"}));
  EXPECT_EQ(trades, (std::set<std::string>{"101", "102", "103"}));
  EXPECT_EQ(text.find("secret1"), std::string::npos);
  EXPECT_EQ(text.find("N-2"), std::string::npos);
  EXPECT_EQ(text.find("user1"), std::string::npos);
}

// The stand-in of a mail program that stays in the foreground.
const char* const kStaysInFront = "stays in front";

TEST_F(SendBackupTest, TheHandOffsOutcomeIsShownAndTheBackupStays) {
  Seed();
  const struct {
    const char* standIn;  // shell text after recording; null: no program
    const char* address;
    std::string message;
    unsigned int icon;
    std::string recipient;
  } cases[] = {
      {nullptr, "a@b.c",
       "QM can not send this file because it appears your computer does not have E-mail installed.\nPlease notify "
       "your system administrator to add this feature.",
       platform::kMbIconWarning, ""},
      {"exit 4", "a@b.c", "Unable to send data by Email.", platform::kMbIconError, "a@b.c"},
      // A mail program that stays in the foreground counts as handed over
      // once the wait ends (it stays until the test lets it go).
      {kStaysInFront, "a@b.c", "Data sent successfully.", platform::kMbIconInformation, "a@b.c"},
      // An address that begins with "-" is never read as an option.
      {"exit 0", "-x@b.c", "Data sent successfully.", platform::kMbIconInformation, "mailto:-x@b.c"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message + " " + c.address);
    qmtest::Messages().Clear();
    const std::string folder = m_folder + "/" + std::to_string(++n);
    fs::create_directories(folder);
    SaveDialogs dialogs;
    dialogs.answer = folder + "/backup.bk";
    StandInMailProgram mail(folder);
    const bool staysInFront = c.standIn == kStaysInFront;
    const std::string letGo = folder + "/let-go";
    if (staysInFront)
      mail.Write("while [ ! -e '" + letGo + "' ]; do sleep 0.05; done");
    else if (c.standIn)
      mail.Write(c.standIn);
    DesktopMailer::SetWaitLimit(staysInFront ? 1000 : kGuardMs);
    CSendBackupDlg dialog;
    dialog.SetAddress(c.address);
    dialog.OnOK();
    std::ofstream(letGo) << "go";
    EXPECT_TRUE(dialog.HasEnded());
    EXPECT_TRUE(fs::exists(dialogs.answer));
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    const std::string& text = qmtest::Messages().Messages()[0].text;
    EXPECT_EQ(text.substr(0, c.message.size()), c.message);
    EXPECT_EQ(LastIcon(), c.icon);
    // A failed hand-off says where the copy lies, to be attached by hand.
    const std::string where =
        "\n\nThe support copy was written to:\n" + dialogs.answer + "\nAttach it to a mail to " + c.address + ".";
    if (c.icon == platform::kMbIconInformation)
      EXPECT_EQ(text, c.message + "\n" + dialogs.answer);
    else
      EXPECT_EQ(text, c.message + where);
    if (c.standIn) {
      // The program records its arguments as it starts (one left in front
      // may not have got so far when the wait ended).
      const auto guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGuardMs);
      while (mail.Recorded().empty() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::vector<std::string> recorded = mail.Recorded();
      ASSERT_FALSE(recorded.empty());
      EXPECT_EQ(recorded.back(), c.recipient);
    }
  }
}

TEST_F(SendBackupTest, ACopyThatCannotBeWrittenSaysWhereAndSendsNothing) {
  Seed();
  StandInMailProgram mail(m_folder);
  mail.Write("exit 0");
  // A plain file where a folder should be: neither the chosen place nor the
  // support folder can take the copy.
  const std::string blocker = m_folder + "/not_a_folder";
  std::ofstream(blocker) << "x";
  const struct {
    const char* name;
    std::string answer;  // the save dialog's path
    bool blockSupportFolder;
    std::string message;
  } cases[] = {
      {"the chosen path", blocker + "/copy.bk", false,
       "The support copy could not be written to:\n" + blocker + "/copy.bk"},
      {"the support folder", "", true,
       "The folder for the support copy could not be made:\n" + CSendBackupDlg::BackupFolder() +
           "\n\nNothing was sent."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    qmtest::Messages().Clear();
    fs::remove_all(CSendBackupDlg::BackupFolder());
    if (c.blockSupportFolder) {
      fs::create_directories(fs::path(CSendBackupDlg::BackupFolder()).parent_path());
      std::ofstream(CSendBackupDlg::BackupFolder()) << "x";
    }
    SaveDialogs dialogs;
    dialogs.answer = c.answer;
    CSendBackupDlg dialog;
    dialog.SetAddress("help@quillmark.com");
    dialog.OnOK();
    EXPECT_TRUE(dialog.HasEnded());
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u) << testing::PrintToString(Shown());
    const std::string& text = qmtest::Messages().Messages()[0].text;
    EXPECT_EQ(text.substr(0, c.message.size()), c.message);
    EXPECT_NE(text.find("Nothing was sent."), std::string::npos);
    EXPECT_EQ(LastIcon(), static_cast<unsigned>(platform::kMbIconError));
    EXPECT_FALSE(fs::exists(mail.RecordPath())) << "no mail was handed over";
    if (c.blockSupportFolder) fs::remove(CSendBackupDlg::BackupFolder());
  }
}

}  // namespace
