/*
 * Shows the duplicate transactions found by CDuplicateTransDlg and lets the user tick what to do
 * with each. The constructor leaves the list empty; the first showing queues the first find, and
 * Find and Update each run the model and then call Refresh. Refresh rebuilds the rows and boxes
 * from the model, while a tick goes straight to the model by storage row. Either way of closing
 * tells the model first.
 */
#include "ui/dialogs/edit/CDuplicateTransForm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/HTable.h"
#include "screens/edit/CDuplicateTransDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CDuplicateTransDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Picks how a column sorts; columns not named here sort as text. Ids and quantities compare as
// numbers, because as text "10" would come before "9".
int SortKind(int column) {
  switch (column) {
    case Dlg::kColId:
    case Dlg::kColQuantity:
      return kSortNumber;
    case Dlg::kColDate:
      return kSortDate;
    case Dlg::kColPrice:
    case Dlg::kColCommission:
    case Dlg::kColAmount:
      return kSortAmount;
    default:
      return kSortText;
  }
}
}  // namespace

CDuplicateTransForm::CDuplicateTransForm(CDuplicateTransDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(tr("Duplicate Transactions:"), this);
  auto* texts = new QVBoxLayout(group);
  for (const char* text : {Dlg::kRuleText, Dlg::kDefinitionText, Dlg::kIgnoreText}) {
    auto* label = new QLabel(Q(text), group);
    label->setWordWrap(true);
    texts->addWidget(label);
  }
  top->addWidget(group);

  m_List = new GCheckListCtrl(this);
  SetDialogId(m_List, 1425);
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  const auto& columns = Dlg::Columns();
  const QFontMetrics metrics(font());
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    // With a 7-pixel average character, a width of 60 gives 60 * 7 / 6 = 70 pixels. A caption 50
    // pixels wide needs 74 with its margin, so 74 is used.
    const QString caption = tr(columns[static_cast<size_t>(c)].caption);
    // Each column's width, given in sixths of an average character, and never
    // narrower than its caption.
    const int width = std::max(metrics.horizontalAdvance(caption) + 24,
                               columns[static_cast<size_t>(c)].width * metrics.averageCharWidth() / 6);
    m_List->InsertColumn(c, caption, columns[static_cast<size_t>(c)].right ? Qt::AlignRight : Qt::AlignLeft, width,
                         SortKind(c));
  }
  m_List->setMinimumHeight(160);
  // The item clicked is a place in the view, so it is turned into a storage row first. State 2 is
  // a tick; other states clear it.
  m_List->SetCellCheckToggledHandler([this](int item, int column, int newState, int, QPoint) {
    m.SetCheck(m_List->GetRowIndex(item), column, newState == 2);
  });
  top->addWidget(m_List, 1);

  auto* buttons = new QHBoxLayout;
  m_Find = new QPushButton(tr("&Find"), this);
  SetDialogId(m_Find, 1401);
  m_Update = new QPushButton(tr("&Update"), this);
  SetDialogId(m_Update, 1360);
  m_Close = new QPushButton(tr("Close"), this);
  SetDialogId(m_Close, 2);
  buttons->addStretch(1);
  buttons->addWidget(m_Find);
  buttons->addWidget(m_Update);
  buttons->addWidget(m_Close);
  top->addLayout(buttons);

  connect(m_Find, &QPushButton::clicked, this, [this] {
    m.OnFind();
    Refresh();
  });
  connect(m_Update, &QPushButton::clicked, this, [this] {
    m.OnUpdate();
    Refresh();
  });
  // accept does not pass through reject, so the model gets OnClose once.
  connect(m_Close, &QPushButton::clicked, this, [this] {
    m.OnClose();
    accept();
  });
  // Runs after the list and buttons exist, because it uses their pointers.
  InitToolTips();
  resize(sizeHint().expandedTo(QSize(metrics.averageCharWidth() * 110, metrics.height() * 30)));
}

void CDuplicateTransForm::InitToolTips() {
  // The tips are looked up with at, so all four keys must be present.
  const auto& tips = Dlg::ToolTips();
  m_List->setToolTip(Q(tips.at("list")));
  m_Find->setToolTip(Q(tips.at("find")));
  m_Update->setToolTip(Q(tips.at("update")));
  m_Close->setToolTip(Q(tips.at("close")));
}

void CDuplicateTransForm::Refresh() {
  HTable rows;
  for (const Dlg::Row& row : m.Rows()) {
    // The row is copied so that blanking the check cells leaves the model's texts alone. The loop
    // needs the columns from kColIgnore to kColClear to be adjacent.
    HRow cells = row.cells;
    // The check cells show their boxes only.
    for (int c = Dlg::kColIgnore; c <= Dlg::kColClear; ++c) cells[static_cast<size_t>(c)].clear();
    rows.push_back(std::move(cells));
  }
  m_List->SetRows(&rows);
  for (int item = 0; item < m_List->GetRowCount(); ++item) {
    const int r = m_List->GetRowIndex(item);
    for (int c = Dlg::kColIgnore; c <= Dlg::kColClear; ++c) {
      const int check = m.GetCheck(r, c);
      // The list's states are 0 for no box, 1 for an empty box and 2 for a tick, the same 2 the
      // toggle handler tests.
      m_List->SetCheck(item, c, check == Dlg::kNoBox ? 0 : check == Dlg::kTicked ? 2 : 1);
    }
  }
  // Whole dates and amounts while the list is short enough to measure.
  if (m_List->GetRowCount() > 0 && m_List->GetRowCount() < 5000) {
    const QFontMetrics metrics(m_List->font());
    for (int c = Dlg::kColDescription; c < Dlg::kColumnCount; ++c) {
      // Starting from the present width means a column can grow but not shrink. At 80 wide, a
      // 70-pixel text makes it 70 + 32 = 102.
      int widest = m_List->columnWidth(c);
      for (const Dlg::Row& row : m.Rows())
        widest = std::max(widest, metrics.horizontalAdvance(Q(row.cells[static_cast<size_t>(c)])) + 32);
      m_List->setColumnWidth(c, widest);
    }
  }
}

void CDuplicateTransForm::reject() {
  // The window's close box and Escape close as "Close" does.
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

void CDuplicateTransForm::showEvent(QShowEvent* event) {
  GDialog::showEvent(event);
  // A window can be shown more than once; the flag keeps a later showing from running the find
  // again.
  if (m_Shown) return;
  m_Shown = true;
  // The first find once the window is up.
  QTimer::singleShot(0, this, [this] {
    // Runs from the event loop after showEvent returns. Having the form as the timer's context
    // drops the call if the form is destroyed first.
    m.OnShowWindow();
    Refresh();
  });
}

namespace qmui {
void RegisterDuplicateTransForm() {
  // The unchecked cast relies on the host using this factory only for the registered model type.
  RegisterPageForm(typeid(CDuplicateTransDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::make_unique<CDuplicateTransForm>(static_cast<CDuplicateTransDlg&>(model), parent);
  });
}
}  // namespace qmui
