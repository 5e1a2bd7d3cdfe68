/*
 * Builds and runs the window over a CReconcileTransDlg, which holds the choices, rows and figures
 * and says which commands are enabled. The constructor creates the controls, connects them and
 * calls Refresh for the first time. After that a user's action goes to the model, and Refresh
 * shows the model's new state; a tick is the exception and rewrites only the row's click cell. The
 * buttons go through Act, which closes the window once the model has ended. m_Refreshing is set
 * while the form itself changes the controls, so that the date and selection handlers do not
 * report those changes as the user's.
 */
#include "ui/dialogs/maintenance/CReconcileTransForm.h"

#include <QComboBox>
#include <QPainter>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>
#include <set>

#include "core/HTable.h"
#include "screens/maintenance/CReconcileTransDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/RowListLook.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CReconcileTransDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Goes through HDateTime to split the packed value into year, month and day. A time of day in the
// value is lost, as QDate has no room for one.
QDate DateOf(PackedTime value) {
  const HDateTime date(value);
  return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}
// The way back from a picker to the model: only year, month and day are handed on.
PackedTime PackedOf(const QDate& date) { return HDateTime(date.year(), date.month(), date.day()).GetValue(); }

// One column's look in both lists. The widths are in dialog units, and 0 means that the list hides
// the column.
struct ColumnLook {
  int transWidth;
  int removedWidth;
  Qt::Alignment alignment;
  int kind;
};
// Indexed by column number, so the order must be that of Dlg::kHeadings and the kCol constants. A
// column added to the model needs its entry at the same place here; one left out at the end would
// be all zeros and so hidden.
const ColumnLook kColumnLook[Dlg::kColumns] = {
    {70, 70, Qt::AlignLeft, kSortDate},      {70, 80, Qt::AlignLeft, kSortText},
    {60, 65, Qt::AlignRight, kSortInteger},  {55, 55, Qt::AlignLeft, kSortText},
    {55, 85, Qt::AlignLeft, kSortText},      {60, 70, Qt::AlignRight, kSortNumber},
    {70, 70, Qt::AlignRight, kSortNumber},   {41, 0, Qt::AlignLeft, kSortText},
    {50, 0, Qt::AlignLeft, kSortInteger},    {75, 75, Qt::AlignRight, kSortNumber},
    {70, 70, Qt::AlignRight, kSortNumber},   {45, 47, Qt::AlignLeft, kSortInteger},
    {45, 55, Qt::AlignLeft, kSortText},      {0, 0, Qt::AlignLeft, kSortText},
};

// Gives both lists the same column numbers, even where one of them hides a column, so the cells of
// a Dlg::Row fit either list without being rearranged.
void SetUpColumns(GCheckListCtrl* list, bool removed) {
  // The width follows the list's own font. With an average character of 6 pixels, a width of 70
  // gives 70 * 6 / 4 + 8 = 113 pixels; the multiplication comes first so that the whole-number
  // division loses less.
  const int unit = list->fontMetrics().averageCharWidth();
  for (int column = 0; column < Dlg::kColumns; ++column) {
    const ColumnLook& look = kColumnLook[column];
    const int width = removed ? look.removedWidth : look.transWidth;
    // Dialog units give the proportions: a quarter of a character each.
    list->InsertColumn(column, QString::fromUtf8(Dlg::kHeadings[column]), look.alignment, width * unit / 4 + 8,
                       look.kind);
    // A width of 0 would still leave the 8 pixels added above, so the column has to be hidden
    // outright.
    if (width == 0) list->setColumnHidden(column, true);
  }
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // With one selected row at most, the selection handlers can take the first item of the set as
  // the whole choice.
  list->setSelectionMode(QAbstractItemView::SingleSelection);
}

// Keeps the model's row order, so a row's index in the table is also its index in TransRows() or
// RemovedRows().
HTable TableOf(const std::vector<Dlg::Row>& rows) {
  HTable table;
  for (const Dlg::Row& row : rows) table.push_back(row.cells);
  return table;
}

// The label's text with its Alt letter: "From: " with F, "To:" with o,
// "Year: " with Y, "Period:" with P.
QString WithLetter(const std::string& text) {
  QString shown = QString::fromStdString(text);
  const std::pair<const char*, QChar> letters[] = {
      {"From", QLatin1Char('F')}, {"To", QLatin1Char('o')}, {"Year", QLatin1Char('Y')}, {"Period", QLatin1Char('P')}};
  // The first word that the text starts with decides, and the mark goes before the first match of
  // its letter, case included: in "To:" the o is at 1, which gives "T&o:". Text that starts with
  // none of the words is returned unchanged.
  for (const auto& [word, letter] : letters) {
    if (!shown.startsWith(QLatin1String(word))) continue;
    const qsizetype at = shown.indexOf(letter);
    if (at >= 0) shown.insert(at, QLatin1Char('&'));
    break;
  }
  return shown;
}

// A flat link that frames its text while it has the keyboard, as the
// other stops show theirs.
class FramedLink : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  // The button paints itself first, as it would otherwise cover the frame. The frame takes the
  // link's text colour, so it follows what SetLinkActive has set. A button of 100 by 20 gets a
  // frame rectangle of 97 by 17, starting at 1, 1.
  void paintEvent(QPaintEvent* event) override {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    DrawFocusFrame(painter, rect().adjusted(1, 1, -2, -2), palette().color(QPalette::ButtonText));
  }
};

// Only the look is set here. The caller gives the id and the m_Buttons entry; the colour comes
// from SetLinkActive during Refresh. The parent owns the button.
QPushButton* LinkButton(const QString& text, QWidget* parent) {
  auto* link = new FramedLink(text, parent);
  link->setFlat(true);
  link->setCursor(Qt::PointingHandCursor);
  QFont font = link->font();
  font.setUnderline(true);
  link->setFont(font);
  return link;
}
}  // namespace

// The model is held by reference and must outlive the form. The order matters: the lists must
// exist before their selection models are connected, the buttons must be in m_Buttons before they
// are looked up, and Refresh needs all of them.
CReconcileTransForm::CReconcileTransForm(CReconcileTransDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  // Account and range, group and kind.
  auto* choices = new QHBoxLayout;
  auto* range = new QGroupBox(tr("Account && Range:"), this);
  auto* rangeGrid = new QGridLayout(range);
  m_Account = new QComboBox(range);
  SetDialogId(m_Account, Dlg::kAccountCombo);
  auto* accountLabel = new QLabel(tr("&Account:"), range);
  accountLabel->setBuddy(m_Account);
  m_RangeType = new QComboBox(range);
  SetDialogId(m_RangeType, Dlg::kRangeTypeCombo);
  auto* rangeLabel = new QLabel(tr("&Range:"), range);
  rangeLabel->setBuddy(m_RangeType);
  m_FromLabel = new QLabel(range);
  SetDialogId(m_FromLabel, Dlg::kFromLabel);
  m_ToLabel = new QLabel(range);
  SetDialogId(m_ToLabel, Dlg::kToLabel);
  m_From = new GDateCell(range);
  SetDialogId(m_From, Dlg::kFromPicker);
  m_To = new GDateCell(range);
  SetDialogId(m_To, Dlg::kToPicker);
  for (QDateEdit* picker : {m_From, m_To}) {
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  }
  m_Year = new QComboBox(range);
  SetDialogId(m_Year, Dlg::kYearCombo);
  m_Period = new QComboBox(range);
  SetDialogId(m_Period, Dlg::kPeriodCombo);
  rangeGrid->addWidget(accountLabel, 0, 0);
  rangeGrid->addWidget(m_Account, 0, 1);
  rangeGrid->addWidget(rangeLabel, 1, 0);
  rangeGrid->addWidget(m_RangeType, 1, 1);
  rangeGrid->addWidget(m_FromLabel, 2, 0);
  rangeGrid->addWidget(m_From, 2, 1);
  // The year chooser shares its grid cell with the From date, and the period chooser below shares
  // one with the To date. Refresh shows one of each pair, depending on whether the range is a tax
  // period.
  rangeGrid->addWidget(m_Year, 2, 1);
  rangeGrid->addWidget(m_ToLabel, 3, 0);
  rangeGrid->addWidget(m_To, 3, 1);
  rangeGrid->addWidget(m_Period, 3, 1);
  rangeGrid->setColumnStretch(1, 1);
  choices->addWidget(range, 1);

  auto* view = new QGridLayout;
  m_Group = new QComboBox(this);
  SetDialogId(m_Group, Dlg::kGroupCombo);
  auto* groupLabel = new QLabel(tr("Security &Type:"), this);
  groupLabel->setBuddy(m_Group);
  m_Kind = new QComboBox(this);
  SetDialogId(m_Kind, Dlg::kKindCombo);
  auto* kindLabel = new QLabel(tr("Display V&iew:"), this);
  kindLabel->setBuddy(m_Kind);
  auto* types = LinkButton(tr("Security Types"), this);
  SetDialogId(types, Dlg::kSecurityTypesButton);
  m_Buttons[Dlg::kSecurityTypesButton] = types;
  view->addWidget(groupLabel, 0, 0);
  view->addWidget(m_Group, 0, 1);
  view->addWidget(kindLabel, 1, 0);
  view->addWidget(m_Kind, 1, 1);
  view->addWidget(types, 2, 0, 1, 2, Qt::AlignLeft);
  view->setColumnStretch(1, 1);
  choices->addLayout(view, 1);
  top->addLayout(choices);

  // The steps and the figures.
  auto* middle = new QHBoxLayout;
  auto* steps = new QLabel(tr("Reconcile (until difference = 0)\n1. Click Check-boxes then \"Update\".\n2. \"Add\" or "
                              "\"Modify\" transactions as needed.\n3. \"Move\" Excess transactions as needed."),
                           this);
  middle->addWidget(steps, 1);
  auto* figures = new QGridLayout;
  auto* editLink = LinkButton(QString::fromUtf8(Dlg::kEditTotalText), this);
  SetDialogId(editLink, Dlg::kEditTotalLink);
  m_Buttons[Dlg::kEditTotalLink] = editLink;
  figures->addWidget(editLink, 0, 0, 1, 2, Qt::AlignLeft);
  auto* totalButton = LinkButton(tr("User Provided 1099 tota&l:"), this);
  SetDialogId(totalButton, Dlg::kTotalButton);
  m_Buttons[Dlg::kTotalButton] = totalButton;
  figures->addWidget(totalButton, 1, 0, Qt::AlignLeft);
  // The first entry has no label because the "User Provided 1099 total" link, already in row 1, is
  // its caption.
  const std::vector<std::pair<int, QString>> figureRows = {
      {Dlg::kTotalStatic, QString()},
      {Dlg::kReconciledStatic, tr("Reconciled (Total of Check Marked Transactions):")},
      {Dlg::kDifferenceStatic, tr("Difference (Reconciled - 1099):")},
      {Dlg::kAmountStatic, tr("Total Amount:")},
      {Dlg::kAdjustStatic, tr("Basis Adjustments (Manual & Options):")},
      {Dlg::kNetStatic, tr("Total Amount  Adjustments:")},
  };
  // Row 0 holds the edit link, so the figures fill rows 1 to 6 in the order of the table above.
  // Moving kTotalStatic from first place would part it from its link.
  int line = 1;
  for (const auto& [id, label] : figureRows) {
    if (!label.isEmpty()) figures->addWidget(new QLabel(label, this), line, 0);
    auto* value = new QLabel(this);
    SetDialogId(value, id);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A label does not paint its window colour unless this is on. Both colours are set below, so
    // the figure is black on white whatever the system's theme.
    value->setAutoFillBackground(true);
    QPalette palette = value->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    value->setPalette(palette);
    value->setFrameShape(QFrame::StyledPanel);
    // Room for a long amount is kept from the start, so the layout does not shift as the figures
    // change.
    value->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-000,000,000.00")));
    m_Figures[id] = value;
    figures->addWidget(value, line++, 1);
  }
  middle->addLayout(figures);
  top->addLayout(middle);

  // The account's trades with their commands.
  m_Trans = new GCheckListCtrlEx(this);
  SetDialogId(m_Trans, Dlg::kTransList);
  SetUpColumns(m_Trans, false);
  m_Trans->setMinimumHeight(180);
  top->addWidget(m_Trans, 3);
  auto* listButtons = new QHBoxLayout;
  // Creates a button of the row under the list and enters it in m_Buttons, where the connections
  // below, Refresh and Button() find it. The buttons stand in the order of the calls.
  auto addButton = [&](int id, const QString& text, bool link = false) {
    QPushButton* button = link ? LinkButton(text, this) : new QPushButton(text, this);
    SetDialogId(button, id);
    // Qt makes a dialog's push buttons auto-default, so Enter would press the one with the focus.
    // With this off, Enter is left to the dialog's default button, Close.
    button->setAutoDefault(false);
    m_Buttons[id] = button;
    listButtons->addWidget(button);
    return button;
  };
  addButton(Dlg::kResetButton, tr("Reset &Click #"), true);
  listButtons->addStretch(1);
  addButton(Dlg::kUpdateButton, tr("&Update"));
  addButton(Dlg::kAddButton, tr("A&dd"));
  addButton(Dlg::kModifyButton, tr("&Modify"));
  addButton(Dlg::kMoveButton, tr("Mo&ve"));
  top->addLayout(listButtons);

  auto* removedLabel = new QLabel(
      tr("Moved/&Excess Transactions (QM will save these.  Use File/Import to load saved transactions.):"), this);
  top->addWidget(removedLabel);
  m_Removed = new GCheckListCtrl(this);
  SetDialogId(m_Removed, Dlg::kRemovedList);
  SetUpColumns(m_Removed, true);
  removedLabel->setBuddy(m_Removed);
  m_Removed->setMinimumHeight(80);
  top->addWidget(m_Removed, 1);

  auto* bottom = new QHBoxLayout;
  m_ApplyLabel = new QLabel(tr("Apply this view to the Transaction Screen:"), this);
  SetDialogId(m_ApplyLabel, Dlg::kApplyLabel);
  bottom->addWidget(m_ApplyLabel);
  auto* apply = LinkButton(tr("Click &Here"), this);
  SetDialogId(apply, Dlg::kApplyButton);
  m_Buttons[Dlg::kApplyButton] = apply;
  bottom->addWidget(apply);
  bottom->addStretch(1);
  auto* save = new QPushButton(tr("&Save"), this);
  SetDialogId(save, Dlg::kSaveButton);
  save->setAutoDefault(false);
  m_Buttons[Dlg::kSaveButton] = save;
  auto* close = new QPushButton(tr("Close"), this);
  SetDialogId(close, Dlg::kCloseButton);
  close->setDefault(true);
  m_Buttons[Dlg::kCloseButton] = close;
  bottom->addWidget(save);
  bottom->addWidget(close);
  top->addLayout(bottom);

  // What the user does.
  connect(m_Account, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnSelChangeAccount(index);
    Refresh();
  });
  connect(m_Group, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnSelChangeGroup(index);
    Refresh();
  });
  connect(m_Kind, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnSelChangeKind(index);
    Refresh();
  });
  connect(m_RangeType, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnSelChangeRangeType(index);
    Refresh();
  });
  connect(m_Year, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnSelChangeYear(index);
    Refresh();
  });
  connect(m_Period, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnSelChangePeriod(index);
    Refresh();
  });
  // Unlike activated, dateChanged also comes when the program sets a date or when a new range
  // moves it, hence the check of m_Refreshing.
  connect(m_From, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    if (m_Refreshing) return;
    m.OnFromChanged(PackedOf(date));
    Refresh();
  });
  connect(m_To, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    if (m_Refreshing) return;
    m.OnToChanged(PackedOf(date));
    Refresh();
  });
  // item is the place in the list as shown, and GetRowIndex turns it into the model's row. A state
  // of 2 means ticked. There is no Refresh here: the figures keep their text until the next one,
  // such as the one after Update.
  m_Trans->SetCellCheckToggledHandler([this](int item, int column, int state, int, QPoint) {
    if (column != Dlg::kColReconciled) return;
    const int row = m_Trans->GetRowIndex(item);
    m.OnTick(row, state == 2);
    if (row >= 0) m_Trans->SetCellText(item, Dlg::kColClick, m.TransRows()[row].cells[Dlg::kColClick]);
  });
  m_Trans->SetHeaderClickedHandler([this](int column) {
    if (column == Dlg::kColReconciled) SyncTicks();
  });
  // The two lists share one selection: choosing a row here clears the other list, with its signal
  // blocked so that the clearing does not count as a further choice.
  connect(m_Trans->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_Refreshing) return;
    std::set<int> items;
    m_Trans->GetSelectedItems(items);
    // An emptied selection is passed on as -1, but not while a row of the other list is selected,
    // since that row is then the current choice.
    if (items.empty() && m_Removed->selectionModel()->hasSelection()) return;
    m.OnSelectTrans(items.empty() ? -1 : m_Trans->GetRowIndex(*items.begin()));
    if (!items.empty()) {
      const QSignalBlocker block(m_Removed->selectionModel());
      m_Removed->clearSelection();
    }
    Refresh();
  });
  connect(m_Removed->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_Refreshing) return;
    std::set<int> items;
    m_Removed->GetSelectedItems(items);
    // Unlike the list above, an emptied selection here is not reported to the model.
    if (items.empty()) return;
    m.OnSelectRemoved(m_Removed->GetRowIndex(*items.begin()));
    {
      const QSignalBlocker block(m_Trans->selectionModel());
      m_Trans->clearSelection();
    }
    Refresh();
  });
  connect(m_Buttons[Dlg::kUpdateButton], &QPushButton::clicked, this, [this] { Act(&Dlg::UpdateTotals); });
  connect(m_Buttons[Dlg::kResetButton], &QPushButton::clicked, this, [this] { Act(&Dlg::OnResetClickCount); });
  // Three links lead to the same operation, so a change to OnEdit1099Total affects all of them.
  for (int id : {Dlg::kEditTotalLink, Dlg::kTotalButton, Dlg::kSecurityTypesButton})
    connect(m_Buttons[id], &QPushButton::clicked, this, [this] { Act(&Dlg::OnEdit1099Total); });
  connect(m_Buttons[Dlg::kAddButton], &QPushButton::clicked, this, [this] { Act(&Dlg::OnAdd); });
  connect(m_Buttons[Dlg::kModifyButton], &QPushButton::clicked, this, [this] { Act(&Dlg::OnModify); });
  connect(m_Buttons[Dlg::kMoveButton], &QPushButton::clicked, this, [this] { Act(&Dlg::OnMove); });
  connect(apply, &QPushButton::clicked, this, [this] { Act(&Dlg::ApplyViewToTransactionScreen); });
  connect(save, &QPushButton::clicked, this, [this] {
    // The form takes no input while the save runs, even if events are handled meanwhile. It is
    // enabled again whether the save ended the dialog or left it open.
    setEnabled(false);
    Act(&Dlg::OnSave);
    setEnabled(true);
  });
  connect(close, &QPushButton::clicked, this, [this] { Act(&Dlg::OnClose); });

  // The starting size follows the font: with a character width of 6 pixels it is 720 by 480.
  const int unit = fontMetrics().averageCharWidth();
  resize(unit * 120, unit * 80);
  Refresh();
  m_Account->setFocus();
}

// Uses find rather than [], so an unknown id gives null and leaves no empty entry in the map.
QPushButton* CReconcileTransForm::Button(int id) const {
  auto it = m_Buttons.find(id);
  return it == m_Buttons.end() ? nullptr : it->second;
}

// Refresh walks m_Figures and uses each entry's label, so a null entry must not get in; find adds
// none.
QLabel* CReconcileTransForm::Figure(int id) const {
  auto it = m_Figures.find(id);
  return it == m_Figures.end() ? nullptr : it->second;
}

// Other ids give null, those of the two date pickers included.
QComboBox* CReconcileTransForm::Combo(int id) const {
  switch (id) {
    case Dlg::kAccountCombo: return m_Account;
    case Dlg::kRangeTypeCombo: return m_RangeType;
    case Dlg::kYearCombo: return m_Year;
    case Dlg::kPeriodCombo: return m_Period;
    case Dlg::kGroupCombo: return m_Group;
    case Dlg::kKindCombo: return m_Kind;
    default: return nullptr;
  }
}

// The texts come from the model by control id, so a tip belongs to the id set with SetDialogId. A
// new control gets one only when its id is added to this list.
void CReconcileTransForm::InitToolTips() {
  for (int id : {Dlg::kAccountCombo, Dlg::kRangeTypeCombo, Dlg::kYearCombo, Dlg::kPeriodCombo, Dlg::kFromPicker,
                 Dlg::kToPicker, Dlg::kGroupCombo, Dlg::kKindCombo, Dlg::kSecurityTypesButton, Dlg::kEditTotalLink,
                 Dlg::kTotalButton, Dlg::kTotalStatic, Dlg::kReconciledStatic, Dlg::kDifferenceStatic, Dlg::kTransList,
                 Dlg::kRemovedList, Dlg::kResetButton, Dlg::kUpdateButton, Dlg::kAddButton, Dlg::kModifyButton,
                 Dlg::kMoveButton, Dlg::kApplyButton, Dlg::kSaveButton, Dlg::kCloseButton})
    m_ToolTips.SetToolTip(static_cast<unsigned int>(id), Dlg::ControlTooltip(id));
}

// HasEnded is asked only after the operation, which may have ended the dialog. In that case
// Refresh is skipped. The result is Rejected whichever command ended it, so a caller cannot tell
// Save from Close by it.
void CReconcileTransForm::Act(void (CReconcileTransDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(QDialog::Rejected);
    return;
  }
  Refresh();
}

// OnClose is not called a second time for a model that has already ended. If the model has still
// not ended after OnClose, nothing is closed and the window stays as it was.
void CReconcileTransForm::reject() {
  // Escape and the close box ask as Close does; the dialog may stay.
  if (!m.HasEnded()) m.OnClose();
  if (m.HasEnded()) QDialog::reject();
}

// The colour is set for the active, inactive and disabled states alike. Otherwise the style's own
// grey would show on a disabled link in place of the dark blue, and the colour could change when
// the window loses the keyboard.
void CReconcileTransForm::SetLinkActive(QPushButton* link, bool active) {
  link->setEnabled(active);
  QPalette palette = link->palette();
  const QColor colour = active ? QColor(0, 0, 255) : QColor(0, 0, 100);
  palette.setColor(QPalette::Active, QPalette::ButtonText, colour);
  palette.setColor(QPalette::Inactive, QPalette::ButtonText, colour);
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, colour);
  link->setPalette(palette);
}

void CReconcileTransForm::SyncTicks() {
  // The header's box set every tick at once: the model counts each new one.
  for (int item = 0; item < m_Trans->GetRowCount(); ++item) {
    // The ticks are read by their place in the list but belong to the model's rows, so each place
    // is translated first. The click cell is then read back, as OnTick may have changed it.
    const int row = m_Trans->GetRowIndex(item);
    m.OnTick(row, m_Trans->GetCheck(item, Dlg::kColReconciled) == 2);
    if (row >= 0) m_Trans->SetCellText(item, Dlg::kColClick, m.TransRows()[row].cells[Dlg::kColClick]);
  }
}

// Replaces the rows of both lists and takes the ticks from the model, so ticks must have reached
// it through OnTick or they are lost here.
void CReconcileTransForm::FillLists() {
  const HTable trans = TableOf(m.TransRows());
  m_Trans->SetRows(&trans);
  m_Trans->SetColumnCheck(Dlg::kColReconciled, 1, true);
  // The header's box is ticked only when every row is: with two of three rows ticked it gets 1,
  // with all three 2. An empty list starts as false, so its header is not shown as ticked.
  bool all = !m.TransRows().empty();
  for (size_t i = 0; i < m.TransRows().size(); ++i) {
    if (m.TransRows()[i].ticked)
      m_Trans->SetCheck(static_cast<int>(i), Dlg::kColReconciled, 2);
    else
      all = false;
  }
  m_Trans->Header()->SetItemImage(Dlg::kColReconciled, all ? 2 : 1);
  const HTable removed = TableOf(m.RemovedRows());
  m_Removed->SetRows(&removed);
  // Noted once both lists are filled, so that Refresh leaves them alone until the model's revision
  // changes again.
  m_ShownRevision = m.RowsRevision();
}

// Can be called after any change, as it reads everything from the model and keeps no view of its
// own on what changed. It must not return early: m_Refreshing would stay true, and the date and
// selection handlers would then ignore the user.
void CReconcileTransForm::Refresh() {
  m_Refreshing = true;
  // Rebuilds a combo only when the number of items or one of their texts differs, so an unchanged
  // one is not emptied at each Refresh. The signals are blocked because clear and addItem move the
  // current index. An index of -1 leaves nothing chosen.
  auto fill = [](QComboBox* combo, const std::vector<Dlg::Choice>& choices, int index) {
    const QSignalBlocker block(combo);
    bool same = combo->count() == static_cast<int>(choices.size());
    for (int i = 0; same && i < combo->count(); ++i) same = combo->itemText(i) == Q(choices[i].second);
    if (!same) {
      combo->clear();
      for (const auto& [data, text] : choices) combo->addItem(Q(text), data);
    }
    if (combo->currentIndex() != index) combo->setCurrentIndex(index);
  };
  fill(m_Account, m.Accounts(), m.AccountIndex());
  fill(m_Group, m.Groups(), m.GroupIndex());
  fill(m_Kind, m.Kinds(), m.KindIndex());
  fill(m_RangeType, m.RangeTypes(), m.RangeTypeIndex());
  fill(m_Year, m.Years(), m.YearIndex());
  fill(m_Period, m.Periods(), m.PeriodIndex());
  m_Account->setEnabled(m.IsAccountComboEnabled());
  m_Group->setEnabled(m.HasAccounts());
  m_Kind->setEnabled(m.HasAccounts());
  m_Period->setEnabled(m.IsPeriodEnabled());
  // Decides which control of each shared grid cell is seen; the label's buddy below must follow
  // the same choice, or its Alt letter would lead to a hidden control.
  const bool tax = m.IsTaxPeriodRange();
  m_Year->setVisible(tax);
  m_Period->setVisible(tax);
  m_From->setVisible(!tax);
  m_To->setVisible(!tax);
  // Each label takes the keyboard to the chooser or date shown beside it.
  m_FromLabel->setText(WithLetter(m.FromLabel()));
  m_ToLabel->setText(WithLetter(m.ToLabel()));
  m_FromLabel->setBuddy(tax ? static_cast<QWidget*>(m_Year) : m_From);
  m_ToLabel->setBuddy(tax ? static_cast<QWidget*>(m_Period) : m_To);
  {
    const QSignalBlocker b1(m_From), b2(m_To);
    // The range has to come before the dates. A picker holds a date to the range it has, so with
    // an old maximum of 12/31/2023 a new date of 01/15/2024 would be cut back to that maximum.
    for (QDateEdit* picker : {m_From, m_To}) picker->setDateRange(DateOf(m.PickerMin()), DateOf(m.PickerMax()));
    m_From->setDate(DateOf(m.m_From.GetValue()));
    m_To->setDate(DateOf(m.m_To.GetValue()));
  }
  // Choosing a row also ends in Refresh. Without this check each choice would refill the lists
  // under the user's hand.
  if (m.RowsRevision() != m_ShownRevision) FillLists();
  for (auto& [id, label] : m_Figures) label->setText(Q(m.FigureText(id)));
  // The [] lookups here count on the constructor having entered each id. An id without a button
  // would add a null pointer, which the next line would use.
  QPushButton* types = m_Buttons[Dlg::kSecurityTypesButton];
  types->setText(Q(m.SecurityTypesText()));
  SetLinkActive(types, m.IsSecurityTypesActive());
  QPushButton* edit = m_Buttons[Dlg::kEditTotalLink];
  edit->setVisible(m.IsEditTotalVisible());
  SetLinkActive(edit, m.IsEditTotalEnabled());
  SetLinkActive(m_Buttons[Dlg::kTotalButton], m.IsTotalButtonActive());
  // This link is active at all times; the call is there to give it the link colour.
  SetLinkActive(m_Buttons[Dlg::kResetButton], true);
  m_Buttons[Dlg::kApplyButton]->setVisible(m.IsApplyVisible());
  SetLinkActive(m_Buttons[Dlg::kApplyButton], m.IsApplyVisible());
  m_ApplyLabel->setVisible(m.IsApplyVisible());
  m_Buttons[Dlg::kModifyButton]->setEnabled(m.IsModifyEnabled());
  m_Buttons[Dlg::kAddButton]->setEnabled(m.HasAccounts());
  m_Buttons[Dlg::kSaveButton]->setEnabled(m.HasAccounts());
  m_Refreshing = false;
}

namespace qmui {
// Has to run before the host is asked for this dialog's form. The cast relies on the factory being
// used only for models of the type it is registered under.
void RegisterReconcileTransForms() {
  RegisterPageForm(typeid(CReconcileTransDlg), [](WizardPageModel& model, QWidget* parent) {
    // The form has both a Qt parent and a unique_ptr. Deleting it through the pointer takes it off
    // the parent's list, but the pointer must let go before the parent is destroyed, as the parent
    // deletes its children too.
    return std::unique_ptr<QDialog>(new CReconcileTransForm(static_cast<CReconcileTransDlg&>(model), parent));
  });
}
}  // namespace qmui
