/*
 * Builds three preference pages as Qt widgets over models that hold the actual values: tax
 * reporting methods, an account's risk profile and the handling of file extensions. The
 * constructors only create and connect widgets; OnInitPage loads the model and fills them, so it
 * has to run before a page is used. Edits travel from a widget's signal or handler into the model,
 * and each page's Show copies the model's state back, writing mostly what differs. OnApply leaves
 * the decision to the model and returns its answer. A key translation lets the risk page put Qt
 * key presses to a model that thinks in Windows key codes.
 */
#include "ui/shell/frame/AccountPreferenceForms.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "screens/preferences/HPropFileAssociationPage.h"
#include "screens/preferences/HPropReportsPage.h"
#include "screens/preferences/HPropRiskProfilePage.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GEditListCtrl.h"
#include "ui/controls/GXListCtrl.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Hands the widget back with its own type, so that it can be created, numbered and stored in one
// expression. The tool tips and the risk page's field lookup go by these numbers.
template <class W>
W* WithId(W* widget, int id) {
  SetDialogId(widget, id);
  return widget;
}

QLabel* Note(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// The callback keeps a bare pointer to the page. That holds because the page owns the model in
// which the callback is stored.
void FollowModified(GPropertyPage* page, HPreferencePage& model) {
  model.onModified = [page](bool modified) { page->SetModified(modified); };
}

// QLineEdit::setText moves the cursor to the end and drops the selection and the undo history, so
// equal text is left alone.
void SetIfDifferent(QLineEdit* edit, const std::string& text) {
  if (edit->text() != Q(text)) edit->setText(Q(text));
}

}  // namespace

// Gives the Windows virtual key code, or 0 for a key not listed. Qt uses one key value for the
// main and the keypad digit and tells them apart by a modifier, hence the flag: Key_7 gives 48 + 7
// = 55, or 96 + 7 = 103 from the keypad. Letters give their capital's code, so Key_C is 65 + 2 =
// 67.
int WindowsKeyCode(int qtKey, bool keypad) {
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return (keypad ? 96 : 48) + (qtKey - Qt::Key_0);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 65 + (qtKey - Qt::Key_A);
  switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    // Qt reports Shift+Tab as a key of its own, Backtab; Windows has the one code for both.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Tax Reports

CPropReportsPage::CPropReportsPage(CClientPreferences& prefs, PreferenceSheetFlags& flags)
    : GPropertyPage(QObject::tr("Tax Reports")), m_model(std::make_unique<HPropReportsPage>(prefs, flags)) {
  FollowModified(this, *m_model);
  m_account = WithId(new QComboBox(this), 1464);
  m_investor = WithId(new QComboBox(this), 1295);
  m_list = WithId(new GEditListCtrl(this), 1281);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Note(tr("Use this preference to determine the form used for reporting transactions. Select a "
                            "standard Investor and modify to meet your needs."),
                         this));
  auto* choices = new QFormLayout;
  auto* accountLabel = new QLabel(tr("&Account:"), this);
  // The buddy is what the label's mnemonic reaches: Alt+A moves the focus to the account box.
  accountLabel->setBuddy(m_account);
  auto* investorLabel = new QLabel(tr("&Type of Investor:"), this);
  investorLabel->setBuddy(m_investor);
  choices->addRow(accountLabel, m_account);
  choices->addRow(investorLabel, m_investor);
  layout->addLayout(choices);
  auto* box = new QGroupBox(tr("Select Reporting Method:"), this);
  auto* inner = new QVBoxLayout(box);
  inner->addWidget(m_list);
  layout->addWidget(box, 1);

  m_list->InsertColumn(0, tr("Security Type"), Qt::AlignLeft, 150);
  m_list->InsertColumn(1, tr("Reporting Method"), Qt::AlignLeft, 150);
  m_list->setShowGrid(true);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Only the method column is passed on, and only when the edit delivered a text. Show runs in
  // either case, so the cell ends up with what the model holds and not with what was typed.
  m_list->SetEditEndedHandler([this](int row, int column, const std::optional<std::string>& text) {
    if (column == 1 && text) m_model->SetMethod(row, *text);
    Show();
  });
  // The activated signal comes from the user's choice alone, not from setCurrentIndex. Show can
  // therefore set the selection without being taken for another change; with currentIndexChanged
  // it would call back into the model.
  connect(m_account, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m_model->OnAccountChange(index);
    Show();
  });
  connect(m_investor, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m_model->OnInvestorChange(index);
    Show();
  });
}

CPropReportsPage::~CPropReportsPage() = default;

// The model is opened first because the entries, choices and rows are read from it. Combo items
// and list rows are added in the model's order, since later calls exchange plain positions: row 2
// of the list is row 2 for SetMethod.
void CPropReportsPage::OnInitPage() {
  m_model->Open();
  for (const auto& [name, id] : m_model->AccountEntries()) m_account->addItem(Q(name), id);
  for (const auto& [text, value] : m_model->InvestorEntries()) m_investor->addItem(Q(text), value);
  m_list->AddChoice(m_model->MethodChoices());
  for (const auto& row : m_model->Rows()) m_list->AddRow({row.text, row.method});
  Show();
  AddToolTip(1464, "Select an Account to modify Preferences.");
  AddToolTip(1295, "Select the type of Investor.");
  AddToolTip(1281, "The list to show/edit reports preferences.");
  m_account->setFocus();
}

// Updates existing rows and never adds any, so the list must have been filled by OnInitPage. The
// loop stops at the shorter of the two counts: five model rows against three in the list update
// the first three.
void CPropReportsPage::Show() {
  m_account->setCurrentIndex(m_model->AccountIndex());
  m_investor->setCurrentIndex(m_model->InvestorIndex());
  const auto& rows = m_model->Rows();
  for (int i = 0; i < static_cast<int>(rows.size()) && i < m_list->rowCount(); ++i)
    if (m_list->CellText(i, 1) != rows[static_cast<size_t>(i)].method)
      m_list->SetCellText(i, 1, rows[static_cast<size_t>(i)].method);
}

bool CPropReportsPage::OnApply() { return m_model->OnApply(); }

// ---------------------------------------------------------------------------
// Risk Profile

CPropRiskProfile::CPropRiskProfile(CClientPreferences& prefs)
    : GPropertyPage(QObject::tr("Risk Profile")), m_model(std::make_unique<HPropRiskProfilePage>(prefs)) {
  using Page = HPropRiskProfilePage;
  FollowModified(this, *m_model);
  m_account = WithId(new QComboBox(this), 1452);
  // The edits take the model's Field values as their dialog ids, so that DialogId of an edit can
  // be cast straight back to its field. Changing an id here breaks that cast.
  m_cash = WithId(new QLineEdit(this), Page::kStartCash);
  m_percent = WithId(new QLineEdit(this), Page::kMaxPercent);
  m_stop = WithId(new QLineEdit(this), Page::kStopLoss);
  m_rp = WithId(new QLineEdit(this), Page::kRiskPerPosition);
  // The model works this value out from the others; it is refreshed after each edit and is never
  // sent back.
  m_rp->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Note(tr("The risk profile is used by the watch list and the risk monitor of the Performance "
                            "screen. Experienced traders limit the size of a position to a percentage of the "
                            "account."),
                         this));
  auto* form = new QFormLayout;
  auto row = [&](const QString& text, QWidget* field) {
    auto* label = new QLabel(text, this);
    label->setBuddy(field);
    form->addRow(label, field);
  };
  row(tr("&Account:"), m_account);
  row(tr("&Starting Cash:"), m_cash);
  row(tr("&Max % of Starting Cash Risked per Position:"), m_percent);
  row(tr("Default Stop &Loss:"), m_stop);
  row(tr("RP = Risk Profile\n(Max Cash Risked per Position):"), m_rp);
  layout->addLayout(form);
  layout->addWidget(Note(tr("How to use: the Diary & Risk Manager tab of the Add Transaction dialog shows the risk "
                            "of a new position against this profile."),
                         this));
  layout->addStretch();

  for (QLineEdit* edit : {m_cash, m_percent, m_stop}) {
    edit->installEventFilter(this);
    // The textEdited signal is not raised by setText, so refreshing the fields does not return
    // here. While the user types, only the computed field is rewritten; the one being edited waits
    // until the focus leaves it.
    connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& text) {
      m_model->OnEdited(static_cast<HPropRiskProfilePage::Field>(DialogId(edit)), text.toStdString());
      SetIfDifferent(m_rp, m_model->Text(HPropRiskProfilePage::kRiskPerPosition));
    });
  }
  connect(m_account, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m_model->OnAccountChange(index);
    Show();
  });
}

CPropRiskProfile::~CPropRiskProfile() = default;

// Null for any field the user cannot edit, the computed one included; callers have to allow for
// that.
QLineEdit* CPropRiskProfile::EditOf(int field) const {
  switch (field) {
    case HPropRiskProfilePage::kStartCash: return m_cash;
    case HPropRiskProfilePage::kMaxPercent: return m_percent;
    case HPropRiskProfilePage::kStopLoss: return m_stop;
    default: return nullptr;
  }
}

// Returning true for a key the model refuses keeps it from reaching the edit at all. When the
// focus leaves, the model settles the value first, and then both the field and the computed amount
// take its text. That event still goes on to the base class and the edit, which needs it for its
// own focus handling.
bool CPropRiskProfile::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (!edit) return GPropertyPage::eventFilter(watched, event);
  const auto field = static_cast<HPropRiskProfilePage::Field>(DialogId(edit));
  if (event->type() == QEvent::KeyPress && HPropRiskProfilePage::FiltersKeys(field)) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Key codes alone cannot tell Ctrl+C from a typed C, as both give 67, so the modifier state
    // goes to the model as well.
    const bool ctrlOrAlt = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
    const int code = WindowsKeyCode(key->key(), key->modifiers() & Qt::KeypadModifier);
    if (!HPropRiskProfilePage::AllowsKey(code, ctrlOrAlt)) return true;
  } else if (event->type() == QEvent::FocusOut) {
    m_model->OnLeft(field);
    SetIfDifferent(edit, m_model->Text(field));
    SetIfDifferent(m_rp, m_model->Text(HPropRiskProfilePage::kRiskPerPosition));
  }
  return GPropertyPage::eventFilter(watched, event);
}

void CPropRiskProfile::OnInitPage() {
  m_model->Open();
  for (const std::string& name : m_model->AccountNames()) m_account->addItem(Q(name));
  Show();
  AddToolTip(1452, "Select an Account to view/enter its risk profile value.");
  AddToolTip(1453, "Enter Starting Cash for Selected Account.");
  AddToolTip(1458, "Enter the Maximum percentage of Starting Cash Risked per Position.");
  AddToolTip(1459,
             "The Max Cash Risked per Position, calculated from the Starting Cash and the Maximum percentage of "
             "Starting Cash Risked per Position.");
  AddToolTip(1863, "Enter the Default Stop Loss per Position.");
  m_account->setFocus();
}

void CPropRiskProfile::Show() {
  const auto& names = m_model->AccountNames();
  // The counts are compared first, which keeps the index into names within range in the loop; the
  // loop ends at the first name that differs.
  bool same = m_account->count() == static_cast<int>(names.size());
  for (int i = 0; same && i < m_account->count(); ++i)
    same = m_account->itemText(i) == Q(names[static_cast<size_t>(i)]);
  if (!same) {
    m_account->clear();
    for (const std::string& name : names) m_account->addItem(Q(name));
  }
  // Set after a possible refill, because clearing and filling the box changes its current index.
  m_account->setCurrentIndex(m_model->Selected());
  using Page = HPropRiskProfilePage;
  for (int field : {Page::kStartCash, Page::kMaxPercent, Page::kStopLoss, Page::kRiskPerPosition})
    SetIfDifferent(field == Page::kRiskPerPosition ? m_rp : EditOf(field),
                   m_model->Text(static_cast<Page::Field>(field)));
}

// After a successful apply the fields are shown again from the model. After a refusal the refused
// field gets the focus with its text selected, ready to be typed over; when the model names no
// editable field, the focus stays where it was.
bool CPropRiskProfile::OnApply() {
  const bool applied = m_model->OnApply();
  if (applied) {
    Show();
  } else if (QLineEdit* edit = EditOf(m_model->RefusedField())) {
    edit->setFocus();
    edit->selectAll();
  }
  return applied;
}

// ---------------------------------------------------------------------------
// Associated File Types

CPropFileAssociation::CPropFileAssociation(CClientPreferences& prefs)
    : GPropertyPage(QObject::tr("Associated File Types")),
      m_model(std::make_unique<HPropFileAssociationPage>(prefs)) {
  FollowModified(this, *m_model);
  m_list = WithId(new GXListCtrl(this), 1905);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Note(tr("Automatic import by another program prevents saving a downloaded file.  Use these "
                            "settings to control automatic import."),
                         this));
  layout->addWidget(m_list, 1);
  auto* help = new QGridLayout;
  auto add = [&](int line, const QString& term, const QString& text) {
    auto* name = new QLabel(term, this);
    name->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    help->addWidget(name, line, 0);
    help->addWidget(Note(text, this), line, 1);
  };
  add(0, tr("Extension:"),
      tr("These are recognized file formats.  For example statement.ofx should contain OFX data."));
  add(1, tr("Import:"),
      tr("On download from a website or double click, automatically import files with this extension."));
  add(2, tr("Test:"), tr("Determine if another program automatically imports files with this extension."));
  add(3, tr("Ignore:"), tr("Neither import files with this extension automatically nor ask about them."));
  help->setColumnStretch(1, 1);
  layout->addLayout(help);

  m_list->InsertColumn(0, tr("Extension"), Qt::AlignCenter, 80, 0);
  m_list->InsertColumn(1, tr("Import"), Qt::AlignCenter, 70, 0);
  m_list->InsertColumn(2, tr("Test"), Qt::AlignCenter, 70, 0);
  m_list->InsertColumn(3, tr("Ignore"), Qt::AlignCenter, 70, 0);
  m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The clicked column is not used: all three boxes of the row are read from the list and passed
  // on, so the model receives the row's full state after the click.
  m_list->SetCheckboxClickedHandler([this](int row, int) {
    for (int column = HPropFileAssociationPage::kImportColumn; column <= HPropFileAssociationPage::kIgnoreColumn;
         ++column)
      m_model->SetCheck(row, column, m_list->GetCellCheck(row, column) == 1);
  });
}

CPropFileAssociation::~CPropFileAssociation() = default;

void CPropFileAssociation::OnInitPage() {
  AddToolTip(1905, "Select to Import/Test/Ignore the file extensions.");
  m_model->Fill();
  Show();
  m_list->setFocus();
  // Starts on the Import cell of the first row; an empty list has no cell to select.
  if (m_list->GetItemCount() > 0) m_list->setCurrentIndex(m_list->model()->index(0, 1));
}

// Rows are made again only when their number differs; otherwise just the check marks are written.
// Column 0 holds the extension, so the boxes are shifted by one: column 3, Ignore, shows
// checks[2].
void CPropFileAssociation::Show() {
  const auto& rows = m_model->Rows();
  if (m_list->GetItemCount() != static_cast<int>(rows.size())) {
    m_list->DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) m_list->InsertItem(static_cast<int>(i), rows[i].text);
  }
  for (size_t i = 0; i < rows.size(); ++i)
    for (int column = 1; column <= 3; ++column)
      m_list->SetCellCheck(static_cast<int>(i), column, rows[i].checks[static_cast<size_t>(column - 1)] ? 1 : 0);
}

bool CPropFileAssociation::OnApply() {
  const bool applied = m_model->OnApply();
  // Runs whether or not the apply succeeded, so the boxes match the model either way.
  Show();
  return applied;
}
