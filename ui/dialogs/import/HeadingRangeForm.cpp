// Page 1b: the heading line or the keyword that precedes the data.
#include <QFormLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ui/dialogs/import/DataRangeForm.h"
#include "ui/dialogs/import/ImportForms.h"

namespace qmui {
namespace {

// Offers three exclusive choices, two of them with read-outs of their position. The buttons and
// labels are filled from the model in Refresh, so a range marked in the preview shows up in the
// same way as a clicked choice.
class HeadingRangeForm : public DataRangeFormOf<CImportProfilePrecDlg> {
 public:
  HeadingRangeForm(CImportProfilePrecDlg& model, QWidget* parent) : DataRangeFormOf(model, parent) {
    BuildChoices();
    m_Heading = Radio(tr("Data Heading:"), 1198, [this] { m.OnDataHeading(); });
    auto* headingReadOut = new QFormLayout;
    m_HeadingRow = ReadOut(headingReadOut, tr("Row"), 1587);
    m_HeadingCol = ReadOut(headingReadOut, tr("Start Column"), 1588);
    Choices()->addLayout(headingReadOut);
    m_Keyword = Radio(tr("Preceding KeyWord(s):"), 1510, [this] { m.OnPrecedingKeyword(); });
    auto* keywordReadOut = new QFormLayout;
    m_KeywordRow = ReadOut(keywordReadOut, tr("Row"), 1585);
    m_KeywordRange = ReadOut(keywordReadOut, tr("Start and End Column"), 1586);
    Choices()->addLayout(keywordReadOut);
    m_None = Radio(tr("None"), 1457, [this] { m.OnNone(); });
    // Has to follow the creation of every button and label above, since it runs Refresh on them.
    BuildPreview(tr("Select a Heading or Key Word That precedes the Data:"), tr("Preview Heading:"));
  }

 protected:
  void Refresh() override {
    DataRangeForm::Refresh();
    // Keeps setChecked from emitting toggled, which would call the model's actions again while its
    // state is being shown.
    const QSignalBlocker b1(m_Heading), b2(m_Keyword), b3(m_None);
    // m_NoSelection outranks m_HeadingFlag, so exactly one condition holds: with both set only
    // None is on, and with both clear only the keyword choice.
    m_Heading->setChecked(m.m_HeadingFlag && !m.m_NoSelection);
    m_Keyword->setChecked(!m.m_HeadingFlag && !m.m_NoSelection);
    m_None->setChecked(m.m_NoSelection != 0);
    // Both pairs of read-outs are updated whichever choice is on.
    m_HeadingRow->setText(Q(m.HeadingRowText()));
    m_HeadingCol->setText(Q(m.HeadingColText()));
    m_KeywordRow->setText(Q(m.KeywordRowText()));
    m_KeywordRange->setText(Q(m.KeywordRangeText()));
  }

 private:
  QRadioButton* m_Heading;
  QRadioButton* m_Keyword;
  QRadioButton* m_None;
  QLabel* m_HeadingRow;
  QLabel* m_HeadingCol;
  QLabel* m_KeywordRow;
  QLabel* m_KeywordRange;
};

}  // namespace

std::unique_ptr<QDialog> MakeHeadingRangeForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<HeadingRangeForm>(static_cast<CImportProfilePrecDlg&>(model), parent);
}

}  // namespace qmui
