// The start-up steps without a window, on the test database: the data state
// that decides the greeting, the currencies, and the sign-in with its
// password hashes, and the clean-up of what killed writes left.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/AppState.h"
#include "core/ProgramGlobals.h"
#include "model/accounts/HSession.h"
#include "model/accounts/UserPassword.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestHelpers.h"
#include "ui/shell/app/AppSettings.h"
#include "ui/shell/app/AppStartup.h"

using qmtest::Exec;
using qmtest::ScalarOf;

namespace {

// Runs the start-up steps against the test database and checks their results in the tables and in
// the recorded questions and messages. SetUp selects the client and registers the fixture's app
// globally, and Select then changes the account that the advisor and the currency step go by. The
// sign-in tests queue answers before calling LoginUser, then compare what was asked and what is
// stored. The last two suites need no database: one checks hash forms, the other works on real
// files and a real ended process.
class ShellStartupTest : public qmtest::DatabaseTest {
 protected:
  void SetUp() override {
    qmtest::DatabaseTest::SetUp();
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a client.
    ASSERT_TRUE(HSession::Instance()->SelectClient("default"));
    SetQuillmarkApp(&app);
  }
  // The global pointer refers to a member of this fixture, so it is withdrawn before the fixture
  // is destroyed.
  void TearDown() override { SetQuillmarkApp(nullptr); }
  // Changes the account in a copy of the criteria and sets it back, so the other criteria stay as
  // they were; -1 means that no single account is selected.
  void Select(const std::string& acctId) {
    HReportCriteria criteria = app.GetCriteria();
    criteria.m_AccountId = acctId;
    app.SetCriteria(criteria);
  }
  // A failed insert ends only this helper, as a gtest assertion returns from the function it
  // stands in; the calling test goes on with the failure recorded.
  static void AddTrade(int id, int acctId) {
    ASSERT_TRUE(Exec("insert into trans_table (trans_id, trans_action, trans_pos, trans_type, trans_qty, "
                     "trans_unitprice, trans_dttrade, trans_total, acct_id, sym_name) values (" +
                     std::to_string(id) + ", 0, 0, 0, 1, 1, '2009-01-15', 1, " + std::to_string(acctId) +
                     ", '$CASH$')"));
  }
  CQuillmarkApp app;
};

TEST_F(ShellStartupTest, TheDataStateFollowsAccountsTradesAndTheSelection) {
  Select("-1");
  EXPECT_EQ(StartupAdvisor().State(), 0);
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  EXPECT_EQ(StartupAdvisor().State(), 1);
  AddTrade(101, 1);
  ASSERT_TRUE(qmtest::InsertAccount(2, "Synced"));
  ASSERT_TRUE(qmtest::InsertAccount(3, "Paper"));
  ASSERT_TRUE(Exec("update accts_table set acct_syncable = 1 where acct_id = 2"));
  // With a trade in account 1, both no selection and account 1 give 4. Accounts 2 and 3 have no
  // trades and differ by acct_syncable: the syncable one gives 2, the other 3.
  struct Case {
    const char* selected;
    int state;
  } cases[] = {{"-1", 4}, {"1", 4}, {"2", 2}, {"3", 3}};
  for (const Case& c : cases) {
    Select(c.selected);
    EXPECT_EQ(StartupAdvisor().State(), c.state) << c.selected;
  }
  Select("2");
  EXPECT_EQ(StartupAdvisor().CountSelectedTransactions(), 0);
  Select("-1");
  // Without a selected account the count is -1, which keeps it apart from the 0 of a selected
  // account that has no trades.
  EXPECT_EQ(StartupAdvisor().CountSelectedTransactions(), -1);
  EXPECT_EQ(StartupAdvisor().CountAccounts(), 3);
  EXPECT_EQ(StartupAdvisor().CountTransactions(), 1);
}

TEST_F(ShellStartupTest, WithoutASelectedAccountBothCurrenciesAreTheFirstCurrency) {
  Select("-1");
  SetStartupCurrencies(app);
  EXPECT_EQ(app.GetValue("trans_cur"), "USD");
  EXPECT_EQ(app.GetReportCurrency(), "USD");
  Select("42");  // no such account
  // Emptied first, so that USD below can come only from the second call.
  app.SetReportCurrency("");
  SetStartupCurrencies(app);
  EXPECT_EQ(app.GetReportCurrency(), "USD");
}

TEST_F(ShellStartupTest, SignInAsksUntilRightCancelledOrThreeTimesWrong) {
  ASSERT_TRUE(SetUserPassword("1", "right"));
  const std::string stored = ScalarOf("select user_pwd from user_table where user_id = 1");
  // A cancel ends the asking without a message, so wrong followed by Cancel counts two questions
  // and one message. In the last case the right password is fourth in line and is never asked for,
  // since the third wrong one ends the sign-in.
  struct Case {
    std::vector<const char*> typed;  // nullptr: Cancel
    bool signedIn;
    size_t asked;
    size_t wrongMessages;
  } cases[] = {
      {{"right"}, true, 1, 0},
      {{"wrong", "right"}, true, 2, 1},
      {{nullptr}, false, 1, 0},
      {{"wrong", nullptr}, false, 2, 1},
      {{"a", "b", "c", "right"}, false, 3, 3},
  };
  for (const Case& c : cases) {
    // Questions and messages add up over the calls, so the counts per case need an empty record.
    qmtest::Messages().Clear();
    for (const char* t : c.typed) {
      if (t)
        qmtest::Messages().AnswerText(t);
      else
        qmtest::Messages().CancelText();
    }
    EXPECT_EQ(LoginUser("1"), c.signedIn);
    ASSERT_EQ(qmtest::Messages().Questions().size(), c.asked);
    EXPECT_TRUE(qmtest::Messages().Questions()[0].secret);
    size_t wrong = 0;
    // The comparison adds 1 or 0, so messages with another text are not counted.
    for (const auto& m : qmtest::Messages().Messages()) wrong += m.text == "The password is not correct.";
    EXPECT_EQ(wrong, c.wrongMessages);
    // Nothing of a failed or cancelled sign-in changes the stored hash.
    EXPECT_EQ(ScalarOf("select user_pwd from user_table where user_id = 1"), stored);
  }
  EXPECT_EQ(ScalarOf("select user_login_status from user_table where user_id = 1"), "1");
}

TEST_F(ShellStartupTest, AUserWithoutPasswordIsNotAsked) {
  // User 1 has no password until a test sets one, and no answer is queued here.
  EXPECT_TRUE(LoginUser("1"));
  EXPECT_TRUE(qmtest::Messages().Questions().empty());
}

TEST_F(ShellStartupTest, PasswordsAreStoredAsSaltedHashes) {
  // A second user is needed to store the same password twice and compare the results.
  ASSERT_TRUE(Exec("insert into user_table (user_id, user_full_name, user_name, user_type) values (2, 'B', 'b', 0)"));
  ASSERT_TRUE(SetUserPassword("1", "same secret"));
  ASSERT_TRUE(SetUserPassword("2", "same secret"));
  const std::string one = ScalarOf("select user_pwd from user_table where user_id = 1");
  const std::string two = ScalarOf("select user_pwd from user_table where user_id = 2");
  // Searching backwards from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(one.rfind("pbkdf2-sha256$", 0), 0u) << one;
  EXPECT_TRUE(IsHashedPassword(one));
  // Each hash has its own salt, so equal passwords cannot be recognised by equal stored text.
  EXPECT_NE(one, two);
  EXPECT_EQ(one.find("same secret"), std::string::npos);
  EXPECT_TRUE(CheckUserPassword("1", "same secret"));
  EXPECT_TRUE(CheckUserPassword("2", "same secret"));
  EXPECT_FALSE(CheckUserPassword("1", "same secreT"));
  EXPECT_FALSE(CheckUserPassword("1", ""));
  // An id that is no number and an id without a row are refused just like a wrong password.
  EXPECT_FALSE(CheckUserPassword("x", "same secret"));
  EXPECT_FALSE(CheckUserPassword("9", "same secret"));
  // An empty password removes it.
  ASSERT_TRUE(SetUserPassword("2", ""));
  EXPECT_FALSE(UserHasPassword("2"));
}

TEST_F(ShellStartupTest, APlainPasswordOfAnEarlierVersionIsReplacedByItsHash) {
  ASSERT_TRUE(Exec("update user_table set user_pwd = 'secret' where user_id = 1"));
  // A wrong try, here by case alone, must leave the plain text in place; only the right password
  // triggers the replacement.
  EXPECT_FALSE(CheckUserPassword("1", "Secret"));
  EXPECT_EQ(ScalarOf("select user_pwd from user_table where user_id = 1"), "secret");
  EXPECT_TRUE(CheckUserPassword("1", "secret"));
  const std::string now = ScalarOf("select user_pwd from user_table where user_id = 1");
  EXPECT_TRUE(IsHashedPassword(now)) << now;
  // This check runs against the hash and must not write a new one, which the unchanged text below
  // shows.
  EXPECT_TRUE(CheckUserPassword("1", "secret"));
  EXPECT_EQ(ScalarOf("select user_pwd from user_table where user_id = 1"), now);
}

// A stored password that is neither a well-formed hash nor an earlier
// version's plain password opens with nothing, not even its own text: the
// sign-in is refused with a message to reset it, without asking.
TEST_F(ShellStartupTest, ADamagedStoredPasswordRefusesTheSignInAndSaysToResetIt) {
  const std::string good = HashUserPassword("pw");
  const size_t last = good.rfind('$');
  // The prefix with its $ is 14 characters long, so the search from 14 finds the $ after the
  // iteration count; the salt lies between that one and the last $.
  const std::string salt = good.substr(good.find('$', 14) + 1, last - good.find('$', 14) - 1);
  const std::string hash = good.substr(last + 1);
  // Most entries keep the real salt and hash and spoil one part, so that the refusal is due to
  // that part.
  const std::string damaged[] = {
      "pbkdf2-sha256$0$" + salt + "$" + hash,         // no iterations
      "pbkdf2-sha256$10000000$" + salt + "$" + hash,  // beyond the bound: seconds a try
      "pbkdf2-sha256$9999$" + salt + "$" + hash,      // below it
      good.substr(0, good.size() - 10),               // the hash cut short
      "pbkdf2-sha256$120000$" + salt + "$" + hash.substr(0, hash.size() - 2) + "zz",  // not hexadecimal
      "pbkdf2-sha256$120000$" + salt,                 // no hash at all
      "pbkdf2-sha256$",
      std::string(40, 'x'),                           // longer than any earlier plain password
  };
  for (const std::string& stored : damaged) {
    SCOPED_TRACE(stored);
    ASSERT_TRUE(Exec("update user_table set user_pwd = '" + stored + "' where user_id = 1"));
    EXPECT_TRUE(IsDamagedPassword(stored));
    // The stored text is tried as its own password, because falling back to a plain comparison
    // would let it match.
    EXPECT_FALSE(PasswordMatches(stored, stored));
    EXPECT_FALSE(PasswordMatches("pw", stored));
    EXPECT_FALSE(CheckUserPassword("1", stored));
    qmtest::Messages().Clear();
    // The queued answer is the stored text itself; the empty question list below shows that the
    // refusal comes before any asking.
    qmtest::Messages().AnswerText(stored);
    EXPECT_FALSE(LoginUser("1"));
    EXPECT_TRUE(qmtest::Messages().Questions().empty());
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, kDamagedPasswordMessage);
    // The damaged text must stay as it is and not be hashed the way an earlier plain password is.
    EXPECT_EQ(ScalarOf("select user_pwd from user_table where user_id = 1"), stored);
  }
  // The count written today and an earlier version's password still open.
  for (const std::string& stored : {good, std::string("pw")}) {
    // Both forms belong to the password pw, one as its hash and one as plain text, so the same
    // answer opens both.
    ASSERT_TRUE(Exec("update user_table set user_pwd = '" + stored + "' where user_id = 1"));
    EXPECT_FALSE(IsDamagedPassword(stored));
    qmtest::Messages().Clear();
    qmtest::Messages().AnswerText("pw");
    EXPECT_TRUE(LoginUser("1")) << stored;
  }
}

TEST(ShellPasswordForm, DamagedHashFormsNeverMatch) {
  const std::string good = HashUserPassword("pw");
  // Shows first that the intact hash matches; otherwise the refusals below would prove nothing.
  ASSERT_TRUE(PasswordMatches("pw", good));
  // These fail by form: iteration counts out of range, a salt that is not hexadecimal, empty salt
  // and hash, and no stored text. An empty hash must not pass as an equal comparison of nothing.
  const std::string damaged[] = {"pbkdf2-sha256$0$00$00", "pbkdf2-sha256$999999999$00$00",
                                 "pbkdf2-sha256$1000$zz$00", "pbkdf2-sha256$1000$$", ""};
  for (const std::string& d : damaged) EXPECT_FALSE(PasswordMatches("pw", d)) << d;
  // The last digit of the hash changed (whatever it was).
  std::string changed = good;
  // The new digit always differs from the old one and is still hexadecimal, so the mismatch comes
  // from comparing the hash and not from its form.
  changed.back() = changed.back() == '0' ? '1' : '0';
  EXPECT_FALSE(PasswordMatches("pw", changed));
}

}  // namespace

// The start removes what killed writes left in the backup folder (Backup's
// and Archive's) as in the home: the new file of a process that is gone,
// never a file of any other name or of a process still running.
TEST(ShellStartupFiles, TheBackupFolderLosesOnlyTheNewFilesOfEndedWriters) {
  const std::string backups = qmtest::MakeTempFolder("start-backups");
  // A child that exits at once supplies the id of a process that has really ended.
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  // _exit leaves without running the exit handlers or flushing the buffers inherited from the test
  // program.
  if (ended == 0) ::_exit(0);
  // Until it is waited for, an ended child keeps its process id and would still look present.
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  // The name carries the writer's process id after .qmnew-, and that id decides: the two names
  // differ in the id of an ended process and that of this test, which is still running.
  const std::string left = ".years.ar.qmnew-" + std::to_string(ended) + "-0";
  const std::string running = ".years.ar.qmnew-" + std::to_string(::getpid()) + "-999999";
  for (const std::string& name : {left, running, std::string("years.ar"), std::string("years.ar.tmp")})
    std::ofstream(backups + "/" + name) << "bytes";
  // The folder is passed in a settings object of its own, so the test does not depend on a stored
  // backup setting.
  SettingsValues settings;
  settings.Set(g_strSettingBackup, backups);
  RemoveUnfinishedWrites(settings);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(backups)) names.push_back(entry.path().filename());
  // The directory is listed in no fixed order; sorted, the name with the leading dot comes first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{running, "years.ar", "years.ar.tmp"}));
}
