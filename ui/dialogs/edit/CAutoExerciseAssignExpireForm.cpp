/*
 * Shows a list of rows with three tick columns and lets the user find, edit and update them, while
 * CAutoExerciseAssignExpireDlg holds the rows and the rules. Two editors, a date picker and a
 * number field, float over the list: a click on a cell asks the model which one to open, and the
 * commit methods store the value and redraw that row. Ticks go to the model as well, which decides
 * what the row then shows. Find and Update change the rows as a whole and refill the list. The
 * m_Committing flag keeps the hiding of an editor from being taken as a commit.
 */
#include "ui/dialogs/edit/CAutoExerciseAssignExpireForm.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <memory>

#include "screens/edit/CAutoExerciseAssignExpireDlg.h"
#include "ui/controls/ColumnFit.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GXListCtrl.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CAutoExerciseAssignExpireDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Keeps the day and drops any time in the packed value.
QDate DateOf(PackedTime value) {
  const HDateTime date(value);
  return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

PackedTime PackedOf(const QDate& date) { return HDateTime(date.year(), date.month(), date.day()).GetValue(); }

// The id is the key into the model's texts and also the label's dialog id. The last note has key
// 0, which is good for the lookup but is not set as a dialog id.
QLabel* Note(QWidget* parent, int id) {
  auto* label = new QLabel(Q(Dlg::Texts().at(id)), parent);
  label->setWordWrap(true);
  if (id) SetDialogId(label, id);
  return label;
}

bool IsCheckColumn(int column) { return column == Dlg::kExpire || column == Dlg::kAssign || column == Dlg::kExer; }
}  // namespace

CAutoExerciseAssignExpireForm::CAutoExerciseAssignExpireForm(CAutoExerciseAssignExpireDlg& model, QWidget* parent)
    : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  auto* box = new QGroupBox(Q(Dlg::Texts().at(Dlg::kGroupBox)), this);
  SetDialogId(box, Dlg::kGroupBox);
  auto* notes = new QVBoxLayout(box);
  for (int id : std::initializer_list<int>{Dlg::kFindText, Dlg::kStep1Text, Dlg::kStep2Text, Dlg::kStep3Text, Dlg::kStep4Text, Dlg::kNoteText,
                 Dlg::kManualText, 0})
    notes->addWidget(Note(box, id));
  top->addWidget(box);

  m_List = new GXListCtrl(this);
  SetDialogId(m_List, Dlg::kList);
  m_List->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_List->setSelectionMode(QAbstractItemView::SingleSelection);
  m_List->setMinimumHeight(160);
  // The widths are pixels at a six-pixel average character; they grow with
  // the font.
  const int unit = std::max(1, fontMetrics().averageCharWidth());
  for (int column = 0; column < Dlg::kColumns; ++column) {
    const Dlg::ColumnDef& def = Dlg::Columns()[column];
    // A check column's header shows its box beside the title.
    const int title = fontMetrics().horizontalAdvance(Q(def.title)) + (IsCheckColumn(column) ? 16 + 30 : 16);
    // The width is scaled by the font and never falls below the title's. A width of 60 at an
    // average character of 7 pixels gives 60 * 7 / 6 + 4 = 74, and at 6 pixels 64. Multiplying
    // before dividing keeps the integer result from losing the scale.
    m_List->InsertColumn(column, Q(def.title), def.right ? Qt::AlignRight : Qt::AlignLeft,
                         std::max(def.width * unit / 6 + 4, title), def.kind);
  }
  for (int column : {Dlg::kExer, Dlg::kAssign, Dlg::kExpire}) m_List->SetColumnImage(column, 1);
  top->addWidget(m_List, 1);

  // Both editors are children of the viewport, so a cell's rectangle can be used directly as their
  // position. They start hidden and are shared by all rows.
  m_Date = new QDateEdit(m_List->viewport());
  SetDialogId(m_Date, Dlg::kDatePicker);
  m_Date->setCalendarPopup(true);
  m_Date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  m_Date->hide();
  m_Date->installEventFilter(this);
  m_Number = new QLineEdit(m_List->viewport());
  SetDialogId(m_Number, Dlg::kNumberEdit);
  m_Number->setAlignment(Qt::AlignRight);
  m_Number->hide();
  m_Number->installEventFilter(this);

  auto* buttons = new QHBoxLayout;
  m_Find = new QPushButton(tr("&Find"), this);
  SetDialogId(m_Find, Dlg::kFindButton);
  m_Update = new QPushButton(tr("&Update"), this);
  SetDialogId(m_Update, Dlg::kUpdateButton);
  m_Close = new QPushButton(tr("&Close"), this);
  SetDialogId(m_Close, Dlg::kCloseButton);
  m_Close->setDefault(true);
  // A click on Close leaves the keyboard where it is, so an edit under way
  // is stored first and the dialog stays open.
  m_Close->setFocusPolicy(Qt::TabFocus);
  buttons->addStretch(1);
  buttons->addWidget(m_Find);
  buttons->addWidget(m_Update);
  buttons->addWidget(m_Close);
  top->addLayout(buttons);
  setTabOrder(m_List, m_Find);
  setTabOrder(m_Find, m_Update);
  setTabOrder(m_Update, m_Close);

  // Ticking one cell may change others in its row under the model's rule, so the whole row is
  // compared with the model and the header boxes follow.
  m_List->SetCheckboxClickedHandler([this](int row, int column) {
    // The list ticked the cell itself; the model's rule decides the row.
    m.ToggleCheck(row, column);
    ShowRow(row);
    ShowHeaderImages();
  });
  connect(m_List->Header(), &QHeaderView::sectionClicked, this, [this](int) { TakeHeaderTicks(); });
  connect(m_List, &QAbstractItemView::clicked, this,
          [this](const QModelIndex& index) { OnCellClicked(index.row(), index.column()); });
  // The calendar's choice is the date stored, once the calendar closes.
  for (auto signal : {&QCalendarWidget::clicked, &QCalendarWidget::activated})
    connect(m_Date->calendarWidget(), signal, this, [this](QDate date) {
      // The date goes into the picker first, because CommitDate reads it from there.
      m_Date->setDate(date);
      CommitDate();
    });
  // Fires when the field loses the focus, so clicking elsewhere stores the number.
  connect(m_Number, &QLineEdit::editingFinished, this, [this] { CommitNumber(); });
  connect(m_Find, &QPushButton::clicked, this, [this] { OnFind(); });
  connect(m_Update, &QPushButton::clicked, this, [this] { OnUpdate(); });
  connect(m_Close, &QPushButton::clicked, this, [this] { OnClose(); });
  resize(1000, 600);
  FillList();
  m_List->setFocus();
}

void CAutoExerciseAssignExpireForm::InitToolTips() {
  for (const auto& [id, text] : Dlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

// Replaces all rows with the model's. The editors are hidden first, since the cell they cover may
// hold another row afterwards.
void CAutoExerciseAssignExpireForm::FillList() {
  HideEditors();
  // The rows given whole: a list of a year's options fills at once.
  std::vector<GXListCtrl::RowData> shown;
  shown.reserve(m.Rows().size());
  for (const Dlg::Row& row : m.Rows()) {
    GXListCtrl::RowData data;
    data.texts.assign(row.text.begin(), row.text.end());
    data.checks.assign(row.check.begin(), row.check.end());
    data.value = static_cast<std::uint32_t>(row.securityType);
    shown.push_back(std::move(data));
  }
  m_List->SetAllRows(shown);
  // Symbols, dates and amounts whole once the rows are in; a column the user
  // widened keeps its width.
  columnfit::WidenToContent(*m_List);
  ShowHeaderImages();
}

// Writes only the cells that differ from the model, which avoids needless repaints. The list's
// text is compared trimmed, and a cell that is empty in the list is written in any case.
void CAutoExerciseAssignExpireForm::ShowRow(int row) {
  for (int column = 0; column < Dlg::kColumns; ++column) {
    const std::string& text = m.Text(row, column);
    if (m_List->GetItemTextTrimmed(row, column) != text || m_List->GetItemText(row, column).empty())
      m_List->SetItemText(row, column, text);
    if (IsCheckColumn(column) && m_List->GetCellCheck(row, column) != m.Check(row, column))
      m_List->SetCellCheck(row, column, m.Check(row, column));
  }
}

// The model works out each header box from its rows. The viewport is repainted explicitly so the
// new images appear at once.
void CAutoExerciseAssignExpireForm::ShowHeaderImages() {
  for (int column : {Dlg::kExer, Dlg::kAssign, Dlg::kExpire}) m_List->SetColumnImage(column, m.HeaderImage(column));
  m_List->Header()->viewport()->update();
}

// Copies the ticks of all three columns for every row, whichever header was clicked, because the
// handler does not use the section number. The header images are then taken from the model again.
void CAutoExerciseAssignExpireForm::TakeHeaderTicks() {
  // The list's header ticked or cleared a whole column.
  for (int row = 0; row < m_List->GetItemCount(); ++row)
    for (int column : {Dlg::kExer, Dlg::kAssign, Dlg::kExpire}) m.SetCheck(row, column, m_List->GetCellCheck(row, column));
  ShowHeaderImages();
}

// Hiding an editor that has the focus makes it lose it, which would call CommitDate or
// CommitNumber from inside a commit or a refill. While the flag is set, both return at once.
void CAutoExerciseAssignExpireForm::HideEditors() {
  m_Committing = true;
  m_Date->hide();
  m_Number->hide();
  m_Committing = false;
}

// Opens the editor the model chooses for the cell, or none. A number being edited elsewhere is
// already stored by then, as the mouse press moved the focus to the list before the click was
// reported.
void CAutoExerciseAssignExpireForm::OnCellClicked(int row, int column) {
  if (m_Committing) return;
  // Ticks are the list's own.
  if (IsCheckColumn(column)) return;
  QRect cell;
  switch (m.OnListClick(row, column)) {
    case Dlg::kDateEditor:
      m_List->GetCellRect(row, column, &cell);
      // The picker covers the cell plus 2 pixels below, and grows to its own size hint if that is
      // larger. A cell of 80 by 18 with a hint of 110 by 24 gives 110 by 24 from the cell's top
      // left corner.
      m_Date->setGeometry(cell.adjusted(0, 0, 0, 2).united(QRect(cell.topLeft(), m_Date->sizeHint())));
      // The limits go in before the date, which would otherwise be forced into the range left by
      // the previous row.
      m_Date->setDateRange(DateOf(m.EditMinDate()), DateOf(m.EditMaxDate()));
      m_Date->setDate(DateOf(m.EditDate()));
      m_Date->show();
      m_Date->setFocus();
      break;
    case Dlg::kNumberEditor:
      m_List->GetCellRect(row, column, &cell);
      m_Number->setGeometry(cell);
      m_Number->setText(Q(m.EditText()));
      m_Number->selectAll();
      m_Number->show();
      m_Number->setFocus();
      break;
    default:
      break;
  }
}

// Does nothing unless a date edit is open, so a calendar signal or focus change that comes late is
// harmless. The row is read before the commit, because the model need not keep it once the edit is
// over.
void CAutoExerciseAssignExpireForm::CommitDate() {
  if (m_Committing || m.EditorKind() != Dlg::kDateEditor) return;
  const int row = m.EditRow();
  m.CommitDate(PackedOf(m_Date->date()));
  HideEditors();
  m_List->setFocus();
  m_List->SelectItem(row);
  ShowRow(row);
}

// Unlike CommitDate, this does not move the focus to the list: it often runs because the user has
// just gone to another control, which should keep the keyboard.
void CAutoExerciseAssignExpireForm::CommitNumber() {
  if (m_Committing || m.EditorKind() != Dlg::kNumberEditor) return;
  const int row = m.EditRow();
  m.SetEditText(m_Number->text().toStdString());
  m.CommitNumber();
  HideEditors();
  ShowRow(row);
}

bool CAutoExerciseAssignExpireForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_Date && event->type() == QEvent::FocusOut) {
    // Leaving the picker stores its date, unless its calendar took the focus.
    auto* focus = static_cast<QFocusEvent*>(event);
    if (focus->reason() != Qt::PopupFocusReason && !m_Date->calendarWidget()->isVisible()) CommitDate();
  }
  if ((watched == m_Date || watched == m_Number) && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Enter and Escape in an editor store it and give the list the focus;
    // the dialog stays open.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
      // Read before either commit, for the selection that follows a number edit; CommitDate
      // selects its row itself.
      const int row = m.EditRow();
      if (watched == m_Date) {
        CommitDate();
      } else {
        CommitNumber();
        m_List->setFocus();
        m_List->SelectItem(row);
      }
      // The key stops here. Passed on, Enter could press the default Close button and Escape would
      // reach reject.
      return true;
    }
  }
  return GDialog::eventFilter(watched, event);
}

// A number still in its editor is stored before the search, because FillList hides the editors and
// shows the model's rows.
void CAutoExerciseAssignExpireForm::OnFind() {
  if (m.EditorKind() == Dlg::kNumberEditor) CommitNumber();
  m.OnFind();
  FillList();
  m_List->setFocus();
}

// Both kinds of open edit are stored first, so the update works with the values on screen. The
// wait cursor covers only the model's work, and the list is refilled because the update may change
// the rows.
void CAutoExerciseAssignExpireForm::OnUpdate() {
  if (m.EditorKind() == Dlg::kNumberEditor) CommitNumber();
  if (m.EditorKind() == Dlg::kDateEditor) CommitDate();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  m.OnUpdate();
  QApplication::restoreOverrideCursor();
  FillList();
}

// Hands the model the typed number and lets it choose between closing and merely ending the edit.
// If it has not ended, the form hides the editors and redraws the row that was being edited; a
// negative row means there was none.
void CAutoExerciseAssignExpireForm::OnClose() {
  if (m.EditorKind() == Dlg::kNumberEditor) m.SetEditText(m_Number->text().toStdString());
  const int row = m.EditRow();
  m.OnClose();
  if (m.HasEnded()) {
    done(QDialog::Rejected);
    return;
  }
  // The number was stored: the list takes the focus.
  HideEditors();
  if (row >= 0) ShowRow(row);
  m_List->setFocus();
}

// Escape and the window's close box arrive here and take the same path as the Close button, so an
// open edit is treated alike in each case. Once the model has ended, the window just closes.
void CAutoExerciseAssignExpireForm::reject() {
  if (m.HasEnded()) {
    QDialog::reject();
    return;
  }
  OnClose();
}

namespace qmui {
// As the cast is unchecked, the factory must be given only models of the type it is registered
// for.
void RegisterAutoExerciseAssignExpireForm() {
  RegisterPageForm(typeid(CAutoExerciseAssignExpireDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(
        new CAutoExerciseAssignExpireForm(static_cast<CAutoExerciseAssignExpireDlg&>(model), parent));
  });
}
}  // namespace qmui
