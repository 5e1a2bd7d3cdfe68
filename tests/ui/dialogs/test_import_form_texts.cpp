// The captions and control texts of the import and sync forms, as their
// models and the dialogs' layouts give them, in one table.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLabel>

#include "core/HTable.h"
#include "import/sync/CSyncLogDialog.h"
#include "import/sync/CSyncPasswordDlg.h"
#include "import/sync/SyncProgressDlg.h"
#include "import/wizard/CImportSelectSeperatorDlg.h"
#include "import/wizard/CImportTransAdjustDlg.h"
#include "tests/ui/dialogs/ImportFormsTestSupport.h"

namespace {

// The text a control shows: a button's or a label's.
std::string TextOf(QWidget* form, int id) {
  QWidget* widget = FindDialogControl(form, id);
  // A missing control casts to null in both lines, as does one that is neither button nor label,
  // and so ends in the marker text below, where the failed comparison shows the id.
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  return "<no control " + std::to_string(id) + ">";
}

struct Expected {
  int id;
  std::string text;
};

// Builds each form straight from its model without DoModal, so the models are prepared by hand
// first and nothing has to answer a modal loop.
TEST(ImportFormTexts, CaptionsAndControlTexts) {
  qmtest::EnsureApplication();
  CImportSelectSeperatorDlg separator;
  separator.m_Separator = ',';
  separator.OnInitDialog();

  // Declared before adjust, which is given pointers to it, so that it outlives the dialog. One row
  // serves as both the imported and the recalculated one, since only texts are compared.
  HRow row(30);
  CImportTransAdjustDlg adjust;
  adjust.m_Caption = "Recalculate missing or inconsistent data fields";
  // The doubled ampersand is Qt's escape for a plain one on a button; text() returns it still
  // doubled, so the table below expects it that way.
  adjust.m_AmountLabel = "Recalculate the Amount (using Qty, Price, Commission && Fees)";
  adjust.m_PriceLabel = "Recalculate the Price (using Qty, Commission, Fees && Amount)";
  adjust.m_CommissionLabel = "Recalculate the Commission (using Qty, Price, Fees && Amount)";
  adjust.m_MiscLabel = "Recalculate the MISC (using Qty, Price, Commission, SEC, Fed Tax && Amount).";
  adjust.m_CurrentOnly = 1;
  adjust.m_RecalcAmount = 1;
  adjust.m_ImportedRow = &row;
  adjust.m_RecalculatedRow = &row;
  adjust.OnInitDialog();

  SyncProgressDlg progress;
  CSyncPasswordDlg passwords;
  passwords.SetAccounts({{1, "Main"}});
  CSyncLogDialog logging;

  struct Case {
    // Points at a local model above and does not own it.
    WizardPageModel* model;
    std::string caption;
    std::vector<Expected> texts;
  };
  // Ids repeat from form to form with different texts: 1 is "Continue", "OK" or "Cancel" by
  // dialog. The entry for 1186 asks the model for its text, so it checks that form and model
  // agree, not the wording.
  const std::vector<Case> cases = {
      {&separator,
       "Import",
       {{1468, "Field Seperator:"}, {1469, "Other:"}, {1488, "Back"}, {1, "Continue"}, {2, "Cancel"}}},
      {&adjust,
       "Recalculate missing or inconsistent data fields",
       {{1475, "Recalculate the Amount (using Qty, Price, Commission && Fees)"},
        {1476, "Recalculate the Price (using Qty, Commission, Fees && Amount)"},
        {1477, "Recalculate the Commission (using Qty, Price, Fees && Amount)"},
        {1474, "Recalculate the MISC (using Qty, Price, Commission, SEC, Fed Tax && Amount)."},
        {1478, "Recalculate this transaction, stop at the next case"},
        {1018, "Recalculate all transactions"},
        {1186, adjust.NoteText()},
        {1, "OK"},
        {2, "Cancel"}}},
      {&progress, "Sync Transactions", {{1053, "Progress:"}, {1, "Cancel"}}},
      {&passwords, "Sync Password Change Request", {{1257, "Set Password"}, {1, "OK"}, {2, "Cancel"}}},
      {&logging,
       "Sync Logging",
       {{1682, "Start Logging results to file"}, {1683, "Stop Logging results to file"}, {1, "OK"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    std::unique_ptr<QDialog> form = qmui::MakeImportForm(*c.model, nullptr);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle().toStdString(), c.caption);
    for (const Expected& e : c.texts) EXPECT_EQ(TextOf(form.get(), e.id), e.text) << e.id;
  }
  progress.OnClose();
}

}  // namespace
