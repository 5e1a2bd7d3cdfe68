// The password dialog model of the Sync Download: setting passwords account
// by account, the walk to the next account without one, OK, Cancel, shared
// passwords of accounts of one name, and passwords never shown.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "import/sync/CSyncPasswordDlg.h"
#include "tests/import/WizardTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Drives the dialog model directly, without a database or an engine: accounts go in through
// SetAccounts, OnInitDialog builds the lines, and the passwords come out through GetNewPasswords.
// Message boxes are recorded, and the recorder is emptied before each test.
class SyncPasswordTest : public ::testing::Test {
 protected:
  void SetUp() override { qmtest::Messages().Clear(); }
  // Fills both entries but does not store anything; the test still has to call OnSetPassword.
  static void Enter(CSyncPasswordDlg& dialog, const std::string& first, const std::string& second) {
    dialog.SetNewPasswordText(first);
    dialog.SetConfirmText(second);
  }
  static std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& m : qmtest::Messages().Messages()) out.push_back(m.text);
    return out;
  }
};

TEST_F(SyncPasswordTest, SettingEachAccountWalksOnAndEnablesOk) {
  CSyncPasswordDlg dialog;
  // Account 9 is given before account 4, yet account 4 must come first in the list.
  dialog.SetAccounts({{9, "Second"}, {4, "First"}});
  dialog.OnInitDialog();
  ASSERT_EQ(dialog.Lines().size(), 2u);
  EXPECT_EQ(dialog.Lines()[0].name, "First");  // ascending acct_id
  EXPECT_EQ(dialog.GetSelectedLine(), 0);
  EXPECT_EQ(dialog.AccountCaption(), "First");
  EXPECT_FALSE(dialog.IsOkEnabled());
  EXPECT_TRUE(dialog.IsFocusInNewPassword());
  EXPECT_TRUE(CSyncPasswordDlg::EntriesArePasswordFields());

  dialog.SetNewPasswordText("s3cret!");
  // One entry alone is not enough; the button waits until both are filled.
  EXPECT_FALSE(dialog.IsSetPasswordEnabled());
  dialog.SetConfirmText("s3cret!");
  EXPECT_TRUE(dialog.IsSetPasswordEnabled());
  dialog.OnSetPassword();
  // The line shows one asterisk per character, seven for "s3cret!", and never the password itself.
  EXPECT_EQ(dialog.Lines()[0].newPassword, "*******");
  // Storing a password moves the selection to the next account without one and empties both
  // entries. OK stays disabled while that account is open.
  EXPECT_EQ(dialog.GetSelectedLine(), 1);
  EXPECT_EQ(dialog.AccountCaption(), "Second");
  EXPECT_EQ(dialog.NewPasswordText(), "");
  EXPECT_EQ(dialog.ConfirmText(), "");
  EXPECT_FALSE(dialog.IsSetPasswordEnabled());
  EXPECT_FALSE(dialog.IsOkEnabled());

  Enter(dialog, "other", "other");
  dialog.OnSetPassword();
  EXPECT_EQ(dialog.Lines()[1].newPassword, "*****");
  EXPECT_TRUE(dialog.IsOkEnabled());
  dialog.OnOK();
  EXPECT_TRUE(dialog.HasEnded());
  EXPECT_EQ(dialog.EndResult(), kAnswerOk);
  // The stale entry for account 1 proves that GetNewPasswords replaces the contents of the map and
  // does not add to them.
  std::map<int, std::string> passwords{{1, "stale"}};
  dialog.GetNewPasswords(passwords);
  EXPECT_EQ(passwords, (std::map<int, std::string>{{4, "s3cret!"}, {9, "other"}}));
  EXPECT_TRUE(Shown().empty());
}

TEST_F(SyncPasswordTest, DifferentEntriesStoreNothing) {
  struct Case {
    const char* first;
    const char* second;
  };
  // The pairs differ in the last letter, in case, and by a trailing space. All must count as a
  // mismatch, so the comparison is exact and nothing is trimmed.
  for (const Case& c : {Case{"abc", "abd"}, Case{"Secret", "secret"}, Case{"abc", "abc "}}) {
    qmtest::Messages().Clear();
    CSyncPasswordDlg dialog;
    dialog.SetAccounts({{1, "Main"}, {2, "Second"}});
    dialog.OnInitDialog();
    Enter(dialog, c.first, c.second);
    dialog.OnSetPassword();
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u) << c.second;
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Both passwords should match");
    EXPECT_EQ(qmtest::Messages().Messages()[0].caption, "Password mismatch");
    EXPECT_EQ(dialog.Lines()[0].newPassword, "");
    EXPECT_EQ(dialog.NewPasswordText(), "");
    EXPECT_EQ(dialog.ConfirmText(), "");
    EXPECT_FALSE(dialog.IsOkEnabled());
    std::map<int, std::string> passwords;
    dialog.GetNewPasswords(passwords);
    // Accounts without a password are still returned, with an empty text, so a caller has to check
    // for that.
    EXPECT_EQ(passwords, (std::map<int, std::string>{{1, ""}, {2, ""}}));
  }
}

TEST_F(SyncPasswordTest, AccountsOfOneNameShareTheirPassword) {
  CSyncPasswordDlg dialog;
  dialog.SetAccounts({{1, "Joint"}, {2, "Joint"}, {3, "Solo"}});
  dialog.OnInitDialog();
  Enter(dialog, "shared", "shared");
  dialog.OnSetPassword();
  // The password went to the first "Joint" line alone. The second one counts as unset and is
  // selected next.
  EXPECT_EQ(dialog.GetSelectedLine(), 1);
  ASSERT_TRUE(dialog.SelectLine(2));
  Enter(dialog, "alone", "alone");
  dialog.OnSetPassword();
  // The second "Joint" line is still unset, so the walk goes back to it.
  EXPECT_EQ(dialog.GetSelectedLine(), 1);
  dialog.OnOK();
  EXPECT_EQ(dialog.EndResult(), kAnswerOk);
  std::map<int, std::string> passwords;
  dialog.GetNewPasswords(passwords);
  EXPECT_EQ(passwords, (std::map<int, std::string>{{1, "shared"}, {2, "shared"}, {3, "alone"}}));
}

TEST_F(SyncPasswordTest, SelectingAnAccountNeverShowsAStoredPassword) {
  CSyncPasswordDlg dialog;
  dialog.SetAccounts({{1, "Main"}, {2, "Second"}});
  dialog.OnInitDialog();
  Enter(dialog, "hunter2", "hunter2");
  dialog.OnSetPassword();
  dialog.SetNewPasswordText("typed");
  ASSERT_TRUE(dialog.SelectLine(0));
  EXPECT_EQ(dialog.AccountCaption(), "Main");
  EXPECT_EQ(dialog.NewPasswordText(), "");
  EXPECT_EQ(dialog.ConfirmText(), "");
  EXPECT_FALSE(dialog.IsSetPasswordEnabled());
  EXPECT_EQ(dialog.Lines()[0].newPassword, "*******");
  // Two accounts have the indexes 0 and 1, so index 2 is refused.
  EXPECT_FALSE(dialog.SelectLine(2));
}

TEST_F(SyncPasswordTest, OkWithAnAccountWithoutPasswordStaysOpen) {
  CSyncPasswordDlg dialog;
  dialog.SetAccounts({{1, "Main"}, {2, "Second"}});
  dialog.OnInitDialog();
  Enter(dialog, "one", "one");
  dialog.OnSetPassword();
  // Called directly, past the state of the button, so OnOK has to check for open accounts itself.
  dialog.OnOK();
  EXPECT_FALSE(dialog.HasEnded());
  EXPECT_EQ(Shown(), std::vector<std::string>{"Some accounts still require new password"});
}

TEST_F(SyncPasswordTest, EntriesKeepThirtyCharacters) {
  CSyncPasswordDlg dialog;
  dialog.SetAccounts({{1, "Main"}});
  dialog.OnInitDialog();
  const std::string longText(40, 'x');
  Enter(dialog, longText, longText);
  // Entries are cut at 30 characters as they are set, so both are cut alike and still match.
  EXPECT_EQ(dialog.NewPasswordText(), std::string(30, 'x'));
  dialog.OnSetPassword();
  EXPECT_EQ(dialog.Lines()[0].newPassword, std::string(30, '*'));
  EXPECT_TRUE(dialog.IsOkEnabled());
}

TEST_F(SyncPasswordTest, CancelAsksFirst) {
  struct Case {
    int answer;
    bool ended;
  };
  for (const Case& c : {Case{platform::kIdNo, false}, Case{platform::kIdYes, true}}) {
    qmtest::Messages().Clear();
    // The answer has to be in place before OnCancelButton asks its question.
    qmtest::Messages().Answer(c.answer);
    CSyncPasswordDlg dialog;
    dialog.SetAccounts({{1, "Main"}});
    dialog.OnInitDialog();
    dialog.OnCancelButton();
    ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
    EXPECT_EQ(qmtest::Messages().Messages()[0].text, CSyncPasswordDlg::kCancelQuestion);
    EXPECT_EQ(qmtest::Messages().Messages()[0].caption, "Terminate Sync Process");
    // The flags also carry other bits, such as the icon, so the mask picks out the buttons before
    // comparing.
    EXPECT_EQ(qmtest::Messages().Messages()[0].flags & platform::kMbButtonsMask, platform::kMbYesNo);
    EXPECT_EQ(dialog.HasEnded(), c.ended);
    if (c.ended) {
      EXPECT_EQ(dialog.EndResult(), kAnswerCancel);
    }
  }
}

TEST_F(SyncPasswordTest, ShownThroughThePageHost) {
  wizardtest::ScopedPages host;
  CSyncPasswordDlg dialog;
  dialog.SetAccounts({{1, "Main"}});
  // The function stands in for the user and runs while DoModal shows the page.
  host.pages.Then([](WizardPageModel& page) {
    auto& passwords = wizardtest::As<CSyncPasswordDlg>(page);
    passwords.OnInitDialog();
    Enter(passwords, "pw", "pw");
    passwords.OnSetPassword();
    passwords.OnOK();
    // Deliberately not the answer expected from DoModal: the result set by the page's own OnOK has
    // to win over it.
    return kAnswerCancel;
  });
  EXPECT_EQ(dialog.DoModal(), kAnswerOk);
  EXPECT_EQ(host.pages.Captions(), std::vector<std::string>{"Sync Password Change Request"});
}

}  // namespace
