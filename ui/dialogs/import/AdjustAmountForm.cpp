// "Adjust Missing Information": a row whose amount disagrees, before and
// after the amount recalculation, and the field to recompute.
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "import/wizard/CImportTransAdjustDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// Shows one row as imported and as recalculated, and passes the user's choices to the model as
// they are made. OK and Cancel therefore only call the model and carry no values of their own.
class AdjustAmountForm : public ImportPageForm {
 public:
  AdjustAmountForm(CImportTransAdjustDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    for (const auto& [id, text] : CImportTransAdjustDlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeLabel(m.PromptText(), 1480));
    layout->addWidget(Preview(tr("Import Preview:"), 1456, m.ImportPreview()));
    layout->addWidget(Preview(tr("Recalculated Preview:"), 1064, m.RecalculatedPreview()));
    auto* correction = new QGroupBox(tr("Correction:"), this);
    auto* inner = new QVBoxLayout(correction);
    for (int id : {CImportTransAdjustDlg::kAmount, CImportTransAdjustDlg::kPrice, CImportTransAdjustDlg::kCommission,
                   CImportTransAdjustDlg::kMisc}) {
      // An id without a text in the model still gets its button, with an empty caption, so the
      // choice stays available.
      auto it = m.ButtonTexts().find(id);
      // The texts hold a plain "&", which a button would take as a mnemonic.
      QString text = it == m.ButtonTexts().end() ? QString() : Q(it->second).replace('&', QStringLiteral("&&"));
      auto* radio = new QRadioButton(text, correction);
      SetDialogId(radio, id);
      // Set before the connection below, so showing the model's current choice does not report it
      // back as a new one.
      radio->setChecked(m.CorrectionChecked() == id);
      connect(radio, &QRadioButton::toggled, this, [this, id](bool on) {
        // A change of choice fires toggled twice, for the button going off and for the one going
        // on. Only the latter is passed on, so the model gets one call.
        if (on) m.CheckCorrection(id);
      });
      inner->addWidget(radio);
    }
    layout->addWidget(correction);
    // Qt makes radio buttons exclusive among those with the same parent. A group box of its own
    // lets this choice be made independently of the correction above.
    auto* apply = new QGroupBox(tr("Apply:"), this);
    auto* applyRows = new QVBoxLayout(apply);
    const std::pair<int, QString> applies[] = {
        {CImportTransAdjustDlg::kThisOnly, tr("Recalculate this transaction, stop at the next case")},
        {CImportTransAdjustDlg::kAll, tr("Recalculate all transactions")}};
    for (const auto& [id, text] : applies) {
      auto* radio = new QRadioButton(text, apply);
      SetDialogId(radio, id);
      radio->setChecked(m.ApplyChecked() == id);
      // The id is copied under its own name because C++17 does not allow a lambda to capture a
      // structured binding directly.
      connect(radio, &QRadioButton::toggled, this, [this, id = id](bool on) {
        if (on) m.CheckApply(id);
      });
      applyRows->addWidget(radio);
    }
    layout->addWidget(apply);
    layout->addWidget(MakeLabel(m.NoteText(), 1186));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeButton(tr("OK"), 1, [this] { m.OnOk(); });
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(tr("Cancel"), 2, [this] { m.OnCancel(); }));
    layout->addLayout(buttons);
    // The model's choice must be the id of a control made above, since the result is used without
    // a test.
    FindDialogControl(this, m.CorrectionChecked())->setFocus();
  }

 private:
  // Builds a table of one row in which cells are matched to columns by position. With 3 cells and
  // 5 columns the last two stay blank, and cells beyond the last column are not shown.
  QGroupBox* Preview(const QString& title, int id, const std::vector<std::string>& cells) {
    auto* group = new QGroupBox(title, this);
    auto* inner = new QVBoxLayout(group);
    const auto& columns = CImportTransAdjustDlg::PreviewColumns();
    auto* list = new QTableWidget(1, static_cast<int>(columns.size()), group);
    SetDialogId(list, id);
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Keeps the table out of the Tab order, as there is nothing to edit in it.
    list->setFocusPolicy(Qt::NoFocus);
    for (size_t c = 0; c < columns.size(); ++c) {
      list->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(Q(columns[c].heading)));
      auto* item = new QTableWidgetItem(c < cells.size() ? Q(cells[c]) : QString());
      item->setTextAlignment(Qt::AlignVCenter | (columns[c].right ? Qt::AlignRight : Qt::AlignLeft));
      list->setItem(0, static_cast<int>(c), item);
      list->setColumnWidth(static_cast<int>(c), columns[c].width + 10);
    }
    // Limits the table to its heading and single row plus 24 pixels: a heading of 25 and a row of
    // 30 give 79.
    list->setMaximumHeight(list->horizontalHeader()->sizeHint().height() + list->rowHeight(0) + 24);
    list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
    inner->addWidget(list);
    return group;
  }

  CImportTransAdjustDlg& m;
};

}  // namespace

// The cast is unchecked, so the caller must pass a CImportTransAdjustDlg. The form keeps a
// reference to it, which means the model has to outlive the form.
std::unique_ptr<QDialog> MakeAdjustAmountForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<AdjustAmountForm>(static_cast<CImportTransAdjustDlg&>(model), parent);
}

}  // namespace qmui
