// "Select Import Location" through its form over the real model: the
// captions, labels and help texts, the Browse button each mode hides, blank
// paths refused with the form left open, typed paths trimmed and Import
// closing with OK, the Browse buttons filling the fields from the installed
// file dialogs, and Cancel.
#include <string>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "convert/CFileBrowseDlg.h"
#include "platform/FileChooser.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"
#include "ui/controls/GDialog.h"
#include "ui/dialogs/maintenance/CFileBrowseForm.h"

namespace {

using importui::Click;
using importui::Control;
using importui::FormScript;
using Dlg = qmconvert::CFileBrowseDlg;

// Answers every file or folder request with the path given, and keeps the
// requests.
class AnsweringDialogs : public IFileDialogs {
 public:
  // Installs itself for its own lifetime and leaves no dialogs installed afterwards, so the scope
  // of the object decides which Browse clicks it answers. Only one should live at a time, as the
  // destructor clears the installation whichever object made it.
  explicit AnsweringDialogs(std::string answer) : m_answer(std::move(answer)) { InstallFileDialogs(this); }
  ~AnsweringDialogs() override { InstallFileDialogs(nullptr); }
  // Returning true reports the path as chosen; the request is kept so that a test can check what
  // the form asked for.
  bool Choose(const FileDialogRequest& request, std::string& path) override {
    files.push_back(request);
    path = m_answer;
    return true;
  }
  bool ChooseFolder(const FolderRequest& request, std::string& path) override {
    folders.push_back(request);
    path = m_answer;
    return true;
  }
  // Gone with the object: a test that checks them after the form has closed copies them out first.
  std::vector<FileDialogRequest> files;
  std::vector<FolderRequest> folders;

 private:
  std::string m_answer;
};

class FileBrowseFormTest : public importui::FormTest {
 protected:
  void SetUp() override {
    importui::FormTest::SetUp();
    qmui::RegisterFileBrowseForm();
    qmtest::Messages().Clear();
  }
};

// Empties the field with selectAll and Delete, then types the new text key by key, so nothing of
// the old text is left. A field that is not found fails the test but returns only from this
// helper.
void Retype(QWidget* form, int id, const QString& text) {
  auto* edit = Control<QLineEdit>(form, id);
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Runs the same script once per mode: the buttons, then a refused Import, then an accepted one in
// the same form.
TEST_F(FileBrowseFormTest, BlankPathsAreRefusedAndTypedPathsAreTrimmed) {
  const struct {
    int mode;
    int shown;
    int hidden;
  } cases[] = {{Dlg::kModeSingle, Dlg::kIdBrowseDatabase, Dlg::kIdBrowseFolder},
               {Dlg::kModeMulti, Dlg::kIdBrowseFolder, Dlg::kIdBrowseDatabase}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    qmtest::Messages().Clear();
    FormScript script;
    script.Then([&c](QDialog* form) {
      EXPECT_EQ(form->windowTitle(), "Select Import Location");
      std::vector<std::string> labels;
      for (QLabel* label : form->findChildren<QLabel*>()) labels.push_back(label->text().toStdString());
      // Compares the whole list, so an extra label or another order fails too.
      EXPECT_EQ(labels, (std::vector<std::string>{Dlg::kDatabaseLabel, Dlg::kBrokerLabel}));
      EXPECT_TRUE(Control(form, c.shown)->isVisible());
      EXPECT_FALSE(Control(form, c.hidden)->isVisible());
      EXPECT_TRUE(Control(form, Dlg::kIdBrowseBroker)->isVisible());
      // The hidden button is in the list too: it exists with its caption and is merely not
      // visible.
      for (int id : {Dlg::kIdBrowseFolder, Dlg::kIdBrowseDatabase, Dlg::kIdBrowseBroker, Dlg::kIdImport,
                     Dlg::kIdCancel})
        EXPECT_EQ(Control<QPushButton>(form, id)->text().toStdString(), Dlg::ControlCaption(id)) << id;
      auto* dialog = dynamic_cast<GDialog*>(form);
      ASSERT_NE(dialog, nullptr);
      for (int id : {Dlg::kIdDatabaseEdit, Dlg::kIdBrowseFolder, Dlg::kIdBrowseDatabase, Dlg::kIdBrokerEdit,
                     Dlg::kIdBrowseBroker, Dlg::kIdImport, Dlg::kIdCancel})
        EXPECT_EQ(dialog->m_ToolTips.GetToolTip(id), Dlg::ControlTooltip(id)) << id;

      // Only blanks for the data: refused, and the form stays open.
      Retype(form, Dlg::kIdDatabaseEdit, " \t ");
      Retype(form, Dlg::kIdBrokerEdit, "/old/brk.xml");
      Click(form, Dlg::kIdImport);
      EXPECT_EQ(importui::Shown(), std::vector<std::string>{Dlg::kMsgSelectLocation});
      EXPECT_TRUE(form->isVisible());

      Retype(form, Dlg::kIdDatabaseEdit, "  /old/data.bk ");
      Retype(form, Dlg::kIdBrokerEdit, "\t/old/brk.xml  ");
      Click(form, Dlg::kIdImport);
    });
    Dlg dialog;
    // Takes a mode, not the id of a control; the mode decides which of the two data Browse buttons
    // is hidden.
    dialog.SetHiddenControlId(c.mode);
    EXPECT_EQ(dialog.DoModal(), platform::kIdOk);
    EXPECT_EQ(dialog.GetDatabaseLocation(), "/old/data.bk");
    EXPECT_EQ(dialog.GetBrokerFilePath(), "/old/brk.xml");
    // Still the one message from the blank path; the accepted Import added none.
    EXPECT_EQ(importui::Shown().size(), 1u);
  }
}

TEST_F(FileBrowseFormTest, BrowseFillsTheFieldsAndCancelClosesWithCancel) {
  FormScript script;
  std::vector<FolderRequest> folders;
  std::vector<FileDialogRequest> files;
  script.Then([&](QDialog* form) {
    {
      AnsweringDialogs dialogs("/old/clients");
      // What is in the field when Browse is clicked becomes the start folder of the request,
      // checked below as "/old".
      Retype(form, Dlg::kIdDatabaseEdit, "/old");
      Click(form, Dlg::kIdBrowseFolder);
      EXPECT_EQ(Control<QLineEdit>(form, Dlg::kIdDatabaseEdit)->text(), "/old/clients");
      folders = dialogs.folders;
    }
    {
      AnsweringDialogs dialogs("/old/lists/brk.xml");
      Click(form, Dlg::kIdBrowseBroker);
      EXPECT_EQ(Control<QLineEdit>(form, Dlg::kIdBrokerEdit)->text(), "/old/lists/brk.xml");
      files = dialogs.files;
    }
    // Without file dialogs the broker Browse answers as cancelled: the
    // offered name.
    Click(form, Dlg::kIdBrowseBroker);
    EXPECT_EQ(Control<QLineEdit>(form, Dlg::kIdBrokerEdit)->text(), "brk.xml");
    EXPECT_TRUE(form->isVisible());
    Click(form, Dlg::kIdCancel);
  });
  Dlg dialog;
  dialog.SetHiddenControlId(Dlg::kModeMulti);
  EXPECT_EQ(dialog.DoModal(), platform::kIdCancel);
  // One request each: the second broker Browse came after its recorder was gone.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders[0].title, Dlg::kFolderTitle);
  EXPECT_EQ(folders[0].startFolder, "/old");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].proposedName, "brk.xml");
  // Cancel does not take the browsed path back out of the model, so a caller has to go by
  // DoModal's result before using it.
  EXPECT_EQ(dialog.GetDatabaseLocation(), "/old/clients");
  EXPECT_TRUE(importui::Shown().empty());
}

}  // namespace
