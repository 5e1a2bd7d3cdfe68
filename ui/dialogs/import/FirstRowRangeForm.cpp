// Page 1c: the first data line and the column where data lines begin.
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/dialogs/import/DataRangeForm.h"
#include "ui/dialogs/import/ImportForms.h"

namespace qmui {
namespace {

// The choices group holds two read-outs and no buttons: the position changes only by marking a
// range in the preview, which DataRangeFormOf hands to the model.
class FirstRowRangeForm : public DataRangeFormOf<CImportProfileSelRowDlg> {
 public:
  FirstRowRangeForm(CImportProfileSelRowDlg& model, QWidget* parent) : DataRangeFormOf(model, parent) {
    BuildChoices();
    auto* readOut = new QFormLayout;
    m_Row = ReadOut(readOut, tr("Row"), 1589);
    m_Col = ReadOut(readOut, tr("Start Column"), 1590);
    Choices()->addLayout(readOut);
    // Both labels must exist by now, as this call ends in Refresh, which writes to them.
    BuildPreview(tr("Select the first row of Data:"), tr("Preview Heading & First Row of data:"));
  }

 protected:
  void Refresh() override {
    // The base class draws the highlights; the texts come ready-made from the model.
    DataRangeForm::Refresh();
    m_Row->setText(Q(m.RowText()));
    m_Col->setText(Q(m.ColText()));
  }

 private:
  QLabel* m_Row;
  QLabel* m_Col;
};

}  // namespace

std::unique_ptr<QDialog> MakeFirstRowRangeForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<FirstRowRangeForm>(static_cast<CImportProfileSelRowDlg&>(model), parent);
}

}  // namespace qmui
