// "File Import...": the account an OFX or QFX statement goes to.
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "import/ofx/CImportOfxDlg.h"
#include "platform/ProgressJob.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// The first statement's account goes through Select and the main box; each further statement has a
// box of its own that reports through SelectStatementAccount. Refresh brings only the main box
// back in line with the model.
class OfxImportForm : public ImportPageForm {
 public:
  OfxImportForm(CImportOfxDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    m_ToolTips.SetToolTip(1610, "Click to Finish.");
    m_ToolTips.SetToolTip(2, "Press to close the dialog.");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Please choose an account for these transactions."), this));
    if (!m.AccountNotice().empty()) {
      auto* notice = new QLabel(Q(m.AccountNotice()), this);
      notice->setWordWrap(true);
      notice->setObjectName("accountNotice");
      layout->addWidget(notice);
    }
    m_Account = AccountBox(this);
    m_ToolTips.SetToolTip(1000, "Select an Account.");
    SetDialogId(m_Account, 1000);
    layout->addWidget(m_Account);
    // A file of several statements: each further statement's account.
    const auto& statements = m.Statements();
    if (statements.size() > 1) {
      auto* others = new QGroupBox(tr("Further statements of the file:"), this);
      auto* rows = new QVBoxLayout(others);
      // Starts at 1 because the main box above stands for statement 0.
      for (size_t i = 1; i < statements.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(Q(statements[i].accountNumber), others), 1);
        QComboBox* box = AccountBox(others);
        // The extra entry shifts the accounts by one against the model: account -1 shows as entry
        // 0 and account 2 as entry 3. The handler below subtracts the one again, so entry 3 is
        // reported as account 2.
        box->insertItem(0, tr("(not imported)"));
        box->setCurrentIndex(statements[i].account + 1);
        connect(box, &QComboBox::currentIndexChanged, this,
                [this, i](int index) { m.SelectStatementAccount(i, index - 1); });
        row->addWidget(box, 2);
        rows->addLayout(row);
      }
      layout->addWidget(others);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The statement is read and stored on a worker behind the progress
    // window; its messages reach the user through the message interface.
    QPushButton* finish = MakeButton(tr("&Finish"), 1610, [this] {
      // Keeps the user from changing the choice or pressing Finish again while the import runs on
      // the model. MakeButton's AfterAction comes after the form is enabled again and closes it if
      // the import ended the page.
      setEnabled(false);
      platform::RunWithProgress("Importing File...", [this](const platform::ProgressReport& report) {
        report.SetStatusText("Importing File...");
        m.OnFinish();
        return m.HasEnded();
      });
      setEnabled(true);
    });
    finish->setDefault(true);
    buttons->addWidget(finish);
    buttons->addWidget(MakeButton(tr("&Cancel"), 2, [this] { m.OnCancel(); }));
    layout->addLayout(buttons);
    // Connected after the box is filled, because a combo box selects its first entry by itself and
    // that would be reported as a choice.
    connect(m_Account, &QComboBox::currentIndexChanged, this, [this](int index) { m.Select(index); });
    Refresh();
    m_Account->setFocus();
  }

 protected:
  void Refresh() override {
    // Without the blocker, setting the index would call Select on the model with the value just
    // read from it.
    const QSignalBlocker block(m_Account);
    m_Account->setCurrentIndex(m.GetSelection());
  }

 private:
  // Adds the accounts in the model's order, so a box index is also an index into Accounts(), apart
  // from the entry inserted for further statements.
  QComboBox* AccountBox(QWidget* parent) {
    auto* box = new QComboBox(parent);
    for (const auto& [id, name] : m.Accounts()) box->addItem(Q(name));
    return box;
  }

  CImportOfxDlg& m;
  QComboBox* m_Account;
};

}  // namespace

std::unique_ptr<QDialog> MakeOfxImportForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<OfxImportForm>(static_cast<CImportOfxDlg&>(model), parent);
}

}  // namespace qmui
