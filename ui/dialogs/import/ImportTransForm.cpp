// "Import Transactions": what the analysis found, the file's accounts mapped
// to the client's, and the three timed steps after "Continue".
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "import/wizard/CImportTransDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// Shows what the model reports and drives its timed work. After "Continue" the model tells through
// TimerRunning whether steps are pending, and the form calls the model's OnTimer once per shot
// until the timer stops or the page ends. Counts, markers and button state are read again by
// Refresh, while the account table is filled once, in the constructor.
class ImportTransForm : public ImportPageForm {
 public:
  ImportTransForm(CImportTransDialog& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    // The tips are keyed by dialog id, so a control's id and its tip have to change together.
    for (const auto& [id, text] : CImportTransDialog::ToolTips()) m_ToolTips.SetToolTip(id, text);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SupportLinkRow(this));

    auto* found = new QGroupBox(tr("QM found:"), this);
    auto* counts = new QGridLayout(found);
    // The order must match the one in which Refresh fills m_Counts. The tab becomes two spaces in
    // the label, so "a)\tTransactions:" reads "a)  Transactions:".
    const std::pair<const char*, int> countRows[] = {
        {"a)\tTransactions:", 1440}, {"b)\tRecognized Symbols:", 1441}, {"c)\tUnrecognized Symbols:", 1442}};
    for (int i = 0; i < 3; ++i) {
      counts->addWidget(new QLabel(QString::fromUtf8(countRows[i].first).replace('\t', "  "), found), i, 0);
      m_Counts[i] = new QLabel(found);
      m_Counts[i]->setAutoFillBackground(true);
      m_Counts[i]->setStyleSheet(QStringLiteral("background: white; color: black; padding: 1px 4px"));
      m_Counts[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      m_Counts[i]->setMinimumWidth(80);
      SetDialogId(m_Counts[i], countRows[i].second);
      counts->addWidget(m_Counts[i], i, 1);
    }
    counts->setColumnStretch(2, 1);
    layout->addWidget(found);

    auto* steps = new QGroupBox(tr("To import data QM will:"), this);
    auto* stepRows = new QGridLayout(steps);
    const char* stepTexts[] = {"1.  Analyze the data", "2.  Resolve Undefined Symbols",
                               "3.  Recalculate missing or inconsistent data fields"};
    for (int i = 0; i < 3; ++i) {
      m_Markers[i] = new QLabel(steps);
      m_Markers[i]->setFixedSize(10, 10);
      // Without this the label would not paint the Window colour that Refresh puts into its
      // palette, and the marker would stay invisible.
      m_Markers[i]->setAutoFillBackground(true);
      stepRows->addWidget(m_Markers[i], i, 0);
      QLabel* label = new QLabel(QString::fromUtf8(stepTexts[i]), steps);
      if (i == 0) SetDialogId(label, 1665);
      stepRows->addWidget(label, i, 1);
    }
    stepRows->setColumnStretch(1, 1);
    layout->addWidget(steps);

    auto* accounts = new QGroupBox(tr("Select Account"), this);
    auto* accountRows = new QVBoxLayout(accounts);
    m_Accounts = new QTableWidget(0, 2, accounts);
    SetDialogId(m_Accounts, 1694);
    m_Accounts->setHorizontalHeaderLabels({tr("From Account Named"), tr("To QM Account Named")});
    m_Accounts->horizontalHeader()->setStretchLastSection(true);
    m_Accounts->setColumnWidth(0, 150);
    m_Accounts->verticalHeader()->hide();
    m_Accounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_Accounts->setShowGrid(true);
    m_Accounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    accountRows->addWidget(m_Accounts);
    // MakeLabel parents the label to the form; adding it to this layout moves it into the group
    // box.
    accountRows->addWidget(MakeLabel(
        "To change the destination \"To QM Account Name\", click within the right column. Select from the list that "
        "appears.",
        1693));
    layout->addWidget(accounts, 1);
    // The null first argument leaves out "Back".
    layout->addLayout(WizardButtons(nullptr, [this] { OnContinue(); }, Q(m.ContinueText())));
    FillAccounts();
    // Has to follow WizardButtons and the label loops, because Refresh uses Button(1), m_Counts
    // and m_Markers without checking them.
    Refresh();
    Button(1)->setFocus();
  }

 protected:
  void Refresh() override {
    m_Counts[0]->setText(Q(m.TransactionCount()));
    m_Counts[1]->setText(Q(m.RecognisedCount()));
    m_Counts[2]->setText(Q(m.UnrecognisedCount()));
    for (int i = 0; i < 3; ++i) {
      // The model numbers the steps from 1, the array from 0. The colour is packed as 0xRRGGBB:
      // 0xFF8000 would give red 255, green 128 and blue 0. With kNoMarker the label takes the
      // button colour and loses its frame.
      const unsigned int rgb = m.MarkerColour(i + 1);
      QPalette palette = m_Markers[i]->palette();
      palette.setColor(QPalette::Window, rgb == CImportTransDialog::kNoMarker
                                             ? palette.color(QPalette::Button)
                                             : QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
      m_Markers[i]->setPalette(palette);
      m_Markers[i]->setFrameShape(rgb == CImportTransDialog::kNoMarker ? QFrame::NoFrame : QFrame::Box);
    }
    Button(1)->setText(Q(m.ContinueText()));
    Button(1)->setEnabled(m.ContinueEnabled());
  }

 private:
  // Gives each mapping row the file's account as text and a combo box of possible destinations.
  // Table row and model row share one index, so the model must keep its row order while the form
  // is open.
  void FillAccounts() {
    const auto& rows = m.AccountRows();
    m_Accounts->setRowCount(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
      const int row = static_cast<int>(r);
      m_Accounts->setItem(row, 0, new QTableWidgetItem(Q(rows[r].from)));
      auto* choice = new QComboBox(m_Accounts);
      for (const std::string& name : m.AccountChoices()) choice->addItem(Q(name));
      // Set before the connection below, so showing the stored destination is not reported back as
      // a choice of the user.
      choice->setCurrentText(Q(rows[r].to));
      connect(choice, &QComboBox::currentTextChanged, this,
              [this, r](const QString& name) { m.SetDestination(r, S(name)); });
      m_Accounts->setCellWidget(row, 1, choice);
    }
  }
  // "Continue": the steps then run one per tick of a 100 ms timer.
  void OnContinue() {
    m.OnContinue();
    // The first step waits for the timer, which lets MakeButton's AfterAction show the new button
    // state beforehand. With the form as context, a pending shot is dropped when the form is
    // destroyed.
    if (m.TimerRunning()) QTimer::singleShot(100, this, [this] { OnTimer(); });
  }
  void OnTimer() {
    // The page may have ended or the timer stopped during the 100 ms since this shot was armed,
    // for instance through "Cancel".
    if (!m.TimerRunning() || m.HasEnded()) return;
    m.OnTimer();
    AfterAction();
    // The next shot is armed only once this step's work is done, so a slow step delays the
    // following one and they never overlap.
    if (!m.HasEnded() && m.TimerRunning()) QTimer::singleShot(100, this, [this] { OnTimer(); });
  }

  CImportTransDialog& m;
  QLabel* m_Counts[3];
  QLabel* m_Markers[3];
  QTableWidget* m_Accounts;
};

}  // namespace

std::unique_ptr<QDialog> MakeImportTransForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<ImportTransForm>(static_cast<CImportTransDialog&>(model), parent);
}

}  // namespace qmui
