// "Send Backup Preferences" through its form over the real model: the
// labels and help texts, the address and ticket filters as a person types
// and pastes, Continue enabled by the address, Ctrl and Alt keys dead in the
// ticket box, the tab order, Enter as Continue, and Cancel.
#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "import/sync/CSendBackupDlg.h"
#include "import/sync/SyncMailHandOff.h"
#include "platform/FileChooser.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GDialog.h"
#include "ui/dialogs/maintenance/CSendBackupForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using Dlg = CSendBackupDlg;

// A mail hand-off that only records what it was given.
class RecordingMailer : public CMapiMailer {
 public:
  // Installs itself for as long as it lives and leaves no mailer behind when destroyed, so a test
  // must keep it in scope until DoModal has returned.
  RecordingMailer() { SetMailer(this); }
  ~RecordingMailer() override { SetMailer(nullptr); }
  // Assigns and returns true in one step, so IsLoaded follows the calls to Load and Unload.
  bool Load() override { return loaded = true; }
  bool IsLoaded() const override { return loaded; }
  bool Logon() override { return true; }
  bool Send(const MapiMailMessage& message) override {
    // Keeps its own copy, since the test reads the messages only after the dialog is done.
    // Returning true reports a successful send, which the test's success message depends on.
    sent.push_back(message);
    return true;
  }
  int GetLastResult() const override { return 0; }
  void Unload() override { loaded = false; }
  bool loaded = false;
  std::vector<MapiMailMessage> sent;
};

// Cancels every file dialog.
class CancellingDialogs : public IFileDialogs {
 public:
  CancellingDialogs() { InstallFileDialogs(this); }
  ~CancellingDialogs() override { InstallFileDialogs(nullptr); }
  // False stands for a cancelled dialog, and the output string is left as it was.
  bool Choose(const FileDialogRequest&, std::string&) override { return false; }
};

class SendBackupFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    qmui::RegisterSendBackupForm();
    // The sending test expects exactly one message, so messages from earlier tests must not be
    // counted.
    qmtest::Messages().Clear();
  }
};

TEST_F(SendBackupFormTest, TypingAndPastingKeepOnlyTheAllowedCharacters) {
  FormScript script;
  // The step is queued now and runs while DoModal at the end of the test is blocking. It has to
  // close the form itself, here by Cancel, or DoModal would not return.
  script.Then([](QDialog* form) {
    EXPECT_EQ(form->windowTitle(), "Send Backup Preferences");
    std::vector<std::string> labels;
    for (QLabel* label : form->findChildren<QLabel*>()) labels.push_back(label->text().toStdString());
    // Each text is looked up among all labels whatever its position, so the layout can change
    // without breaking the check.
    for (const std::string& text : {std::string(Dlg::kEmailPrompt), std::string(Dlg::kEmailLabel),
                                    std::string(Dlg::kTicketPrompt), Dlg::TicketHowTo(),
                                    std::string(Dlg::kTicketReply), std::string(Dlg::kTicketLabel),
                                    std::string(Dlg::kContentNote)})
      EXPECT_NE(std::find(labels.begin(), labels.end(), text), labels.end()) << text;
    // The help texts belong to GDialog and can't be reached through the plain QDialog pointer the
    // script hands over.
    auto* gdialog = dynamic_cast<GDialog*>(form);
    ASSERT_NE(gdialog, nullptr);
    EXPECT_EQ(gdialog->m_ToolTips.GetToolTip(Dlg::kIdEmail), "Enter the Email Address.");
    EXPECT_EQ(gdialog->m_ToolTips.GetToolTip(Dlg::kIdContinue), "Click to proceed.");

    auto* email = Control<QLineEdit>(form, Dlg::kIdEmail);
    auto* ticket = Control<QLineEdit>(form, Dlg::kIdTicket);
    auto* go = Control<QPushButton>(form, Dlg::kIdContinue);
    ASSERT_TRUE(email && ticket && go);
    EXPECT_EQ(email->maxLength(), 70);
    EXPECT_EQ(ticket->maxLength(), 25);
    EXPECT_FALSE(go->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), email);

    // A space typed disappears at once; the cursor stays at the end.
    QTest::keyClicks(email, "ab c");
    EXPECT_EQ(email->text(), "abc");
    EXPECT_EQ(email->cursorPosition(), 3);
    // "abc" is enough to enable Continue, so the button depends on there being an address and not
    // on its form.
    EXPECT_TRUE(go->isEnabled());
    // A paste loses every offending character.
    email->clear();
    QApplication::clipboard()->setText("a b,c@x.y");
    QTest::keyClick(email, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(email->text(), "abc@x.y");
    // Clearing the address disables Continue.
    email->selectAll();
    QTest::keyClick(email, Qt::Key_Delete);
    EXPECT_FALSE(go->isEnabled());

    // Ctrl+V does nothing in the ticket box; typing is filtered.
    ticket->setFocus();
    // The clipboard still holds the address pasted above, so an empty box shows that the key was
    // ignored and not that there was nothing to paste.
    QTest::keyClick(ticket, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ticket->text(), "");
    QTest::keyClicks(ticket, "AB 12");
    EXPECT_EQ(ticket->text(), "AB12");

    // Tab goes address, ticket, Continue, Cancel.
    QTest::keyClicks(email, "q@r.s");
    email->setFocus();
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order.push_back(DialogId(QApplication::focusWidget()));
    }
    EXPECT_EQ(order, (std::vector<int>{Dlg::kIdTicket, Dlg::kIdContinue, Dlg::kIdCancel}));
    Click(form, Dlg::kIdCancel);
  });
  Dlg dialog;
  EXPECT_EQ(dialog.DoModal(), kAnswerCancel);
}

TEST_F(SendBackupFormTest, ThePresetAddressAndEnterSendTheBackup) {
  ASSERT_TRUE(qmtest::InsertAccount(1, "Main"));
  RecordingMailer mailer;
  CancellingDialogs dialogs;
  FormScript script;
  script.Then([](QDialog* form) {
    auto* email = Control<QLineEdit>(form, Dlg::kIdEmail);
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->text(), "support@quillmark.com");
    EXPECT_TRUE(Control<QPushButton>(form, Dlg::kIdContinue)->isEnabled());
    Control<QLineEdit>(form, Dlg::kIdTicket)->setFocus();
    QTest::keyClicks(Control<QLineEdit>(form, Dlg::kIdTicket), "T7");
    // Return is pressed in the ticket box, where the focus is, and must still act as Continue.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  });
  Dlg dialog;
  // Set before DoModal, so the form opens with the address filled in and Continue already enabled.
  dialog.SetAddress("support@quillmark.com");
  EXPECT_EQ(dialog.DoModal(), kAnswerOk);
  ASSERT_EQ(mailer.sent.size(), 1u);
  EXPECT_EQ(mailer.sent[0].to, std::vector<std::string>{"support@quillmark.com"});
  // The ticket typed in the form, T7, becomes the bracketed prefix of the subject.
  EXPECT_EQ(mailer.sent[0].subject, "[T7]: Quillmark Backup Data");
  ASSERT_EQ(qmtest::Messages().Messages().size(), 1u);
  // The dialog object outlives its form, so the backup path can still be asked for here and
  // compared with the one in the message.
  EXPECT_EQ(qmtest::Messages().Messages()[0].text, "Data sent successfully.\n" + dialog.GetBackupPath());
}

}  // namespace
