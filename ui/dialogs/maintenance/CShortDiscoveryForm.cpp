/*
 * Lists what a CShortDiscoveryDlg model found, with two check columns per row, and passes ticks
 * and button presses back to it. TakeChecks copies both columns to the model after a click and
 * again before Update. Act runs a model operation and then closes the window or calls Refresh,
 * which refills the list only when its texts changed. After a refill the columns are fitted to the
 * texts and the window is widened to show them, but WidenToColumns works only on a visible window,
 * so showEvent calls it for the first filling.
 */
#include "ui/dialogs/maintenance/CShortDiscoveryForm.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "screens/maintenance/CShortDiscoveryDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CShortDiscoveryDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CShortDiscoveryForm::CShortDiscoveryForm(CShortDiscoveryDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox(Q(Dlg::kCaption), this);
  SetDialogId(group, Dlg::kGroupBox);
  auto* inner = new QVBoxLayout(group);
  auto* instruction = new QLabel(Q(Dlg::kInstructionText), group);
  SetDialogId(instruction, Dlg::kInstruction);
  instruction->setWordWrap(true);
  inner->addWidget(instruction);

  m_List = new GXListCtrl(group);
  SetDialogId(m_List, Dlg::kList);
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  const int unit = fontMetrics().averageCharWidth();
  const std::vector<Dlg::Column>& columns = Dlg::Columns();
  int width = 0;
  const QFontMetrics heading(m_List->Header()->font());
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    // The widths are for an average character width of 6, and at least the
    // heading's (with the box of a check column).
    const bool box = c == Dlg::kIgnoreColumn || c == Dlg::kChangeColumn;
    const int title = heading.horizontalAdvance(Q(columns[c].title)) + 4 * GXHeaderCtrl::kSpace + (box ? 16 : 0) + 4;
    // A given width of 60 becomes 70 at 7 pixels to a character, unless the heading needs more.
    const int pixels = std::max(columns[c].width * unit / 6, title);
    m_List->InsertColumn(c, Q(columns[c].title), (columns[c].right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                         pixels, c);
    width += pixels;
  }
  for (int column : {Dlg::kIgnoreColumn, Dlg::kChangeColumn}) m_List->SetColumnImage(column, 1);
  m_List->setMinimumHeight(180);
  inner->addWidget(m_List, 1);
  top->addWidget(group, 1);

  auto* buttons = new QHBoxLayout;
  m_Find = new QPushButton(tr("&Find"), this);
  SetDialogId(m_Find, Dlg::kFindButton);
  m_Update = new QPushButton(tr("&Update"), this);
  SetDialogId(m_Update, Dlg::kUpdateButton);
  m_Close = new QPushButton(tr("&Close"), this);
  SetDialogId(m_Close, Dlg::kCloseButton);
  m_Cancel = new QPushButton(tr("Cance&l"), this);
  SetDialogId(m_Cancel, Dlg::kCancelButton);
  // With auto-default off, a button that gets the focus does not take the default from Find, so
  // Enter still starts the search.
  for (QPushButton* button : {m_Find, m_Update, m_Close, m_Cancel}) button->setAutoDefault(false);
  m_Find->setDefault(true);
  buttons->addWidget(m_Find);
  buttons->addWidget(m_Update);
  buttons->addStretch(1);
  buttons->addWidget(m_Close);
  buttons->addWidget(m_Cancel);
  top->addLayout(buttons);

  setTabOrder(m_List, m_Find);
  setTabOrder(m_Find, m_Update);
  setTabOrder(m_Update, m_Close);
  setTabOrder(m_Close, m_Cancel);

  m_List->SetCheckboxClickedHandler([this](int, int) { TakeChecks(); });
  // After the list's own handling of the click, which ticks the column.
  connect(m_List->Header(), &QHeaderView::sectionClicked, this, [this](int) { TakeChecks(); });
  // The search shows its own progress window (the account choice comes
  // first).
  connect(m_Find, &QPushButton::clicked, this, [this] { Act(&Dlg::OnFind); });
  connect(m_Update, &QPushButton::clicked, this, [this] {
    // The boxes are copied first so that the update works on what the list shows at this moment.
    TakeChecks();
    Act(&Dlg::OnUpdate);
  });
  connect(m_Close, &QPushButton::clicked, this, [this] { Act(&Dlg::OnClose); });
  // Cancel and Close run the same model operation, so the result is the model's in both cases.
  connect(m_Cancel, &QPushButton::clicked, this, [this] { Act(&Dlg::OnClose); });

  resize(std::max(width + 50, 560), 520);
  // The window is not visible yet, so this first filling sets the columns but leaves the window's
  // width for showEvent.
  Refresh();
  m_List->setFocus();
}

void CShortDiscoveryForm::showEvent(QShowEvent* event) {
  GDialog::showEvent(event);
  // The list is placed now: what it lacks is known.
  WidenToColumns();
}

void CShortDiscoveryForm::WidenToColumns() {
  // Before the window shows, its list is not placed yet; showing it widens.
  if (!isVisible()) return;
  int columns = 0;
  for (int c = 0; c < m_List->GetColumnCount(); ++c)
    if (!m_List->isColumnHidden(c)) columns += m_List->columnWidth(c);
  const QScrollBar* bar = m_List->verticalScrollBar();
  // A scroll bar not showing now may come with more rows, so its usual width is reserved to keep
  // it from covering the last column.
  const int barRoom =
      bar->isVisible() ? bar->width() : style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_List);
  // Columns of 700, a bar of 16 and a frame of 1 on both sides need 718. A list 600 wide lacks
  // 118, and the window grows by that much. With nothing lacking, the window is left alone and is
  // not made narrower.
  const int missing = columns + barRoom + 2 * m_List->frameWidth() - m_List->width();
  if (missing <= 0) return;
  int wanted = width() + missing;
  const QScreen* shown = screen();
  const QRect room = shown ? shown->availableGeometry() : QRect();
  if (room.isValid()) wanted = std::min(wanted, room.width());
  // Wider on both sides alike, and within the screen.
  int left = x() - (wanted - width()) / 2;
  // QRect::right() is the last pixel inside, hence the 1. On a screen from 0 to 999 a window of
  // 778 may start at 222 at most. The left edge is applied last, so it wins if both limits cannot
  // be met.
  if (room.isValid()) left = std::max(room.left(), std::min(left, room.right() + 1 - wanted));
  resize(wanted, height());
  move(left, y());
}

void CShortDiscoveryForm::InitToolTips() {
  for (const auto& [id, text] : Dlg::ToolTips()) m_ToolTips.SetToolTip(static_cast<unsigned int>(id), text);
}

void CShortDiscoveryForm::Act(void (CShortDiscoveryDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
}

void CShortDiscoveryForm::reject() {
  // A model that has ended already is not closed a second time; its result is still passed on
  // below.
  if (!m.HasEnded()) m.OnClose();
  done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
}

void CShortDiscoveryForm::TakeChecks() {
  // The list's row number goes to the model unchanged, so both must hold their rows in the same
  // order. A cell value of 1 means ticked here.
  for (int row = 0; row < m_List->GetItemCount(); ++row)
    for (int column : {Dlg::kIgnoreColumn, Dlg::kChangeColumn})
      m.SetChecked(row, column, m_List->GetCellCheck(row, column) == 1);
}

void CShortDiscoveryForm::FitColumns() {
  // Wide enough for the texts listed, never narrower than set up.
  const int pad = 2 * fontMetrics().horizontalAdvance(QLatin1Char(' '));
  for (int c = 0; c < m_List->GetColumnCount(); ++c) {
    if (c == Dlg::kIgnoreColumn || c == Dlg::kChangeColumn) continue;
    // The width is noted before the first fitting and serves as the lower limit later. When check
    // columns were skipped, this also fills their places with this column's width, which does no
    // harm as they are not read.
    if (static_cast<int>(m_Widths.size()) <= c) m_Widths.resize(c + 1, m_List->columnWidth(c));
    m_List->resizeColumnToContents(c);
    m_List->setColumnWidth(c, std::max(m_Widths[c], m_List->columnWidth(c) + pad));
  }
}

void CShortDiscoveryForm::Refresh() {
  // The rows as listed, the boxes aside: a tick alone does not fill the list
  // again.
  std::vector<std::vector<std::string>> rows(m.Rows().begin(), m.Rows().end());
  for (std::vector<std::string>& cells : rows)
    for (int c : {Dlg::kIgnoreColumn, Dlg::kChangeColumn})
      if (c < static_cast<int>(cells.size())) cells[c].clear();
  if (rows != m_ShownRows) {
    m_ShownRows = rows;
    // Painting is held back while the rows are replaced and the columns fitted, and must be
    // switched on again before the window is widened.
    m_List->setUpdatesEnabled(false);
    m_List->DeleteAllItems();
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
      const std::vector<std::string>& cells = rows[row];
      // Inserting the row also sets its first cell, so the loop starts at 1. A row without cells
      // is still inserted, which keeps the row numbers in step with the model.
      m_List->InsertItem(row, cells.empty() ? std::string() : cells[0]);
      for (int c = 1; c < static_cast<int>(cells.size()); ++c) {
        // The ticks come from the model's IsChecked, as the texts of these two cells were cleared
        // above.
        if (c == Dlg::kIgnoreColumn || c == Dlg::kChangeColumn)
          m_List->SetCellCheck(row, c, m.IsChecked(row, c) ? 1 : 0);
        else
          m_List->SetItemText(row, c, cells[c]);
      }
    }
    FitColumns();
    m_List->setUpdatesEnabled(true);
    WidenToColumns();
  }
  // The heading boxes and Update depend on the ticks, so they are set even when the rows are
  // unchanged.
  for (int column : {Dlg::kIgnoreColumn, Dlg::kChangeColumn}) m_List->SetColumnImage(column, m.HeaderImage(column));
  m_Update->setEnabled(m.IsUpdateEnabled());
}

namespace qmui {
void RegisterShortDiscoveryForm() {
  // Registering under this type is what allows the downcast in the factory, which hands the new
  // form over in a unique_ptr.
  RegisterPageForm(typeid(CShortDiscoveryDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CShortDiscoveryForm(static_cast<CShortDiscoveryDlg&>(model), parent));
  });
}
}  // namespace qmui
