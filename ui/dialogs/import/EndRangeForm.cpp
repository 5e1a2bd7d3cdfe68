// Page 1d: where the data end, the end of the file or a keyword.
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/dialogs/import/DataRangeForm.h"
#include "ui/dialogs/import/ImportForms.h"

namespace qmui {
namespace {

// The two radio buttons mirror one flag of the model, EndOfFileChecked, so one of them is on after
// each Refresh.
class EndRangeForm : public DataRangeFormOf<CImportProfileEndDlg> {
 public:
  EndRangeForm(CImportProfileEndDlg& model, QWidget* parent) : DataRangeFormOf(model, parent) {
    BuildChoices();
    Choices()->addWidget(new QLabel(tr("Stop Import at:"), this));
    m_End = Radio(tr("End of File"), 1666, [this] { m.OnEndOfFile(); });
    m_Keyword = Radio(tr("Keyword"), 1667, [this] { m.OnKeyword(); });
    // Comes last because it calls Refresh, which uses both buttons.
    BuildPreview(tr("Select a Key Word that indicates the \"End of file\":"),
          tr("Preview Heading, First Row of data & End of File:"));
  }

 protected:
  void Refresh() override {
    DataRangeForm::Refresh();
    // Without the blockers, setChecked would emit toggled and run the model's actions from within
    // a refresh.
    const QSignalBlocker b1(m_End), b2(m_Keyword);
    m_End->setChecked(m.EndOfFileChecked());
    // Qt ignores unchecking the button that is on in an exclusive group; it is this call that
    // moves the mark to Keyword.
    m_Keyword->setChecked(!m.EndOfFileChecked());
  }

 private:
  QRadioButton* m_End;
  QRadioButton* m_Keyword;
};

}  // namespace

std::unique_ptr<QDialog> MakeEndRangeForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<EndRangeForm>(static_cast<CImportProfileEndDlg&>(model), parent);
}

}  // namespace qmui
