#include "ui/dialogs/edit/CMarkToMarketForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <memory>
#include <set>

#include "core/HTable.h"
#include "screens/edit/CMarkToMarketDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GCheckListCtrl.h"
#include "ui/controls/GEditListCtrl.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
using Dlg = CMarkToMarketDlg;
QString Q(const std::string& text) { return QString::fromStdString(text); }

std::vector<std::vector<std::string>> RowsOf(const HTable& table) {
  return std::vector<std::vector<std::string>>(table.begin(), table.end());
}

QDate DateOf(PackedTime value) {
  const HDateTime date(value);
  return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}

PackedTime PackedOf(const QDate& date) { return HDateTime(date.year(), date.month(), date.day()).GetValue(); }

// The symbol list: only "Not Found*" and "Price" are edited in place.
class SymbolPriceList : public GEditListCtrl {
 public:
  using GEditListCtrl::GEditListCtrl;
  void EditCell(int item, int column) override {
    if (column == Dlg::kColNotFound || column == Dlg::kColPrice) GEditListCtrl::EditCell(item, column);
  }
};
}  // namespace

CMarkToMarketForm::CMarkToMarketForm(CMarkToMarketDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(tr("1. First choose an Account and Date for Mark to Market, then choose Refresh.\n2. "
                               "Choose a source for the update. If you choose internet then select the Import "
                               "button, if you choose User then provide the data."),
                            this));

  auto* choice = new QGridLayout;
  m_Account = new QComboBox(this);
  SetDialogId(m_Account, Dlg::kAccountCombo);
  m_Account->setEditable(false);
  auto* accountLabel = new QLabel(tr("&Account:"), this);
  accountLabel->setBuddy(m_Account);
  m_Date = new GDateCell(this);
  SetDialogId(m_Date, Dlg::kDatePicker);
  m_Date->setCalendarPopup(true);
  m_Date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  auto* dateLabel = new QLabel(tr("Last &date of Tax Period:"), this);
  dateLabel->setBuddy(m_Date);
  m_Refresh = new QPushButton(tr("&Refresh"), this);
  SetDialogId(m_Refresh, Dlg::kRefreshButton);
  choice->addWidget(accountLabel, 0, 0);
  choice->addWidget(m_Account, 0, 1);
  choice->addWidget(dateLabel, 1, 0);
  choice->addWidget(m_Date, 1, 1);
  choice->addWidget(m_Refresh, 1, 2);
  choice->setColumnStretch(1, 1);
  top->addLayout(choice);

  auto* source = new QGroupBox(tr("Choose a source to update price:"), this);
  auto* sourceLayout = new QHBoxLayout(source);
  m_User = new QRadioButton(tr("&User"), source);
  SetDialogId(m_User, Dlg::kUserRadio);
  m_Internet = new QRadioButton(tr("I&nternet Import"), source);
  SetDialogId(m_Internet, Dlg::kInternetRadio);
  m_Import = new QPushButton(tr("&Import"), source);
  SetDialogId(m_Import, Dlg::kImportButton);
  sourceLayout->addWidget(m_User);
  sourceLayout->addWidget(m_Internet);
  sourceLayout->addStretch(1);
  sourceLayout->addWidget(m_Import);
  top->addWidget(source);

  auto* symbolsLabel = new QLabel(tr("List of &Symbols:"), this);
  top->addWidget(symbolsLabel);
  m_Symbols = new SymbolPriceList(this);
  SetDialogId(m_Symbols, Dlg::kSymbolList);
  symbolsLabel->setBuddy(m_Symbols);
  m_Symbols->InsertColumn(Dlg::kColNotFound, tr("Not Found*"), Qt::AlignLeft, 80);
  m_Symbols->InsertColumn(Dlg::kColSymbol, tr("Symbol"), Qt::AlignLeft, 100);
  m_Symbols->InsertColumn(Dlg::kColShares, tr("Shares Open"), Qt::AlignRight, 110);
  m_Symbols->InsertColumn(Dlg::kColPrice, tr("Price"), Qt::AlignRight, 100);
  m_Symbols->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Symbols->setShowGrid(true);
  m_Symbols->setMinimumHeight(140);
  // A price takes every key; what is no price is refused by name when the
  // cell is left.
  m_Symbols->SetNumberColumn(Dlg::kColPrice, "Price", false);
  top->addWidget(m_Symbols, 2);
  auto* hint = new QLabel(tr("* Symbols preceded by ! were not found and may not be valid.\nUse Add/Modify Security "
                             "Symbols to correct these symbols then try this process again. Otherwise manually enter "
                             "each incorrect \"0\" value."),
                          this);
  hint->setWordWrap(true);
  top->addWidget(hint);

  top->addWidget(new QLabel(tr("Existing Events:"), this));
  m_Events = new GCheckListCtrl(this);
  SetDialogId(m_Events, Dlg::kEventList);
  m_Events->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_Events->setSelectionMode(QAbstractItemView::SingleSelection);
  m_Events->InsertColumn(Dlg::kEventId, tr("Id"), Qt::AlignLeft, 0, kSortInteger);
  m_Events->InsertColumn(Dlg::kEventAccount, tr("Account"), Qt::AlignCenter, 100, kSortText);
  m_Events->InsertColumn(Dlg::kEventDay, tr("Date of Adj."), Qt::AlignLeft, 140, kSortDate);
  m_Events->InsertColumn(Dlg::kEventPacked, tr("__int 64 date"), Qt::AlignLeft, 0, kSortInteger);
  m_Events->InsertColumn(Dlg::kEventAcctId, QString(), Qt::AlignLeft, 0, kSortInteger);
  for (int hidden : {Dlg::kEventId, Dlg::kEventPacked, Dlg::kEventAcctId}) m_Events->setColumnHidden(hidden, true);
  m_Events->SetSortColumn(Dlg::kEventDay, false);
  m_Events->setMinimumHeight(100);
  top->addWidget(m_Events, 1);
  top->addWidget(new QLabel(tr("3. Choose Apply to complete the process.\n4. To delete an existing M2M event first "
                               "select the event from the list then choose Delete."),
                            this));

  auto* buttons = new QHBoxLayout;
  m_Delete = new QPushButton(tr("&Delete"), this);
  SetDialogId(m_Delete, Dlg::kDeleteButton);
  m_Apply = new QPushButton(tr("A&pply"), this);
  SetDialogId(m_Apply, Dlg::kApplyButton);
  m_Close = new QPushButton(tr("&Close"), this);
  SetDialogId(m_Close, Dlg::kCloseButton);
  buttons->addWidget(m_Delete);
  buttons->addStretch(1);
  buttons->addWidget(m_Apply);
  buttons->addWidget(m_Close);
  top->addLayout(buttons);

  setTabOrder(m_Account, m_Date);
  setTabOrder(m_Date, m_Refresh);
  setTabOrder(m_Refresh, m_User);
  setTabOrder(m_User, m_Internet);
  setTabOrder(m_Internet, m_Import);
  setTabOrder(m_Import, m_Symbols);
  setTabOrder(m_Symbols, m_Events);
  setTabOrder(m_Events, m_Delete);
  setTabOrder(m_Delete, m_Apply);
  setTabOrder(m_Apply, m_Close);

  connect(m_Account, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    m.OnAccountChange(index);
    Refresh();
  });
  connect(m_Date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
    if (m_Refreshing) return;
    m.OnDateChange(PackedOf(date));
    Refresh();
  });
  connect(m_Refresh, &QPushButton::clicked, this, [this] { Act(&CMarkToMarketDlg::OnRefresh); });
  connect(m_User, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m.OnUserSource();
    Refresh();
  });
  connect(m_Internet, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m.OnInternetSource();
    Refresh();
  });
  connect(m_Import, &QPushButton::clicked, this, [this] { Act(&CMarkToMarketDlg::OnImport); });
  m_Symbols->SetEditEndedHandler([this](int row, int column, const std::optional<std::string>& text) {
    if (text && !m.SetSymbolCell(row, column, *text)) {
      // Refused: the cell shows the model's text again.
      m_ShownSymbols.clear();
    }
    Refresh();
  });
  connect(m_Events->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (m_Refreshing) return;
    std::set<int> items;
    m_Events->GetSelectedItems(items);
    m.OnEventSelectionChanged(items.empty() ? -1 : m_Events->GetRowIndex(*items.begin()));
    Refresh();
  });
  connect(m_Delete, &QPushButton::clicked, this, [this] {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Act(&CMarkToMarketDlg::OnDelete);
    QApplication::restoreOverrideCursor();
  });
  connect(m_Apply, &QPushButton::clicked, this, [this] { Act(&CMarkToMarketDlg::OnApply); });
  connect(m_Close, &QPushButton::clicked, this, [this] { Act(&CMarkToMarketDlg::OnClose); });
  resize(560, 640);
  Refresh();
  m_Account->setFocus();
}

void CMarkToMarketForm::InitToolTips() {
  for (const auto& [id, text] : CMarkToMarketDlg::ToolTips()) m_ToolTips.SetToolTip(id, text);
}

void CMarkToMarketForm::Act(void (CMarkToMarketDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
}

void CMarkToMarketForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

void CMarkToMarketForm::showEvent(QShowEvent* event) {
  GDialog::showEvent(event);
  if (!m_Filtering) {
    qApp->installEventFilter(this);
    m_Filtering = true;
  }
}

void CMarkToMarketForm::hideEvent(QHideEvent* event) {
  if (m_Filtering) {
    qApp->removeEventFilter(this);
    m_Filtering = false;
  }
  GDialog::hideEvent(event);
}

bool CMarkToMarketForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && (widget == this || isAncestorOf(widget))) {
      const auto* key = static_cast<QKeyEvent*>(event);
      const QString text = key->text();
      const bool modified = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
      const bool inPicker = widget == m_Date || m_Date->isAncestorOf(widget);
      // The price being typed into the list judges its whole text instead.
      if (dynamic_cast<GInPlaceEdit*>(widget)) return GDialog::eventFilter(watched, event);
      // A blank still presses the focused button or radio.
      const int code = text.size() == 1 ? text.at(0).unicode() : 0;
      if (!modified && code > 32 && !CMarkToMarketDlg::IsKeyAllowed(code, inPicker))
        return true;
    }
  }
  return GDialog::eventFilter(watched, event);
}

void CMarkToMarketForm::Refresh() {
  m_Refreshing = true;
  {
    const QSignalBlocker block(m_Account);
    if (m_Account->count() != static_cast<int>(m.Accounts().size())) {
      m_Account->clear();
      for (const auto& [id, name] : m.Accounts()) m_Account->addItem(Q(name), id);
    }
    if (m_Account->currentIndex() != m.SelectedAccountIndex()) m_Account->setCurrentIndex(m.SelectedAccountIndex());
  }
  {
    const QSignalBlocker block(m_Date);
    m_Date->setDateRange(DateOf(m.MinDate()), DateOf(m.MaxDate()));
    if (m_Date->date() != DateOf(m.EventDate())) m_Date->setDate(DateOf(m.EventDate()));
  }
  {
    const QSignalBlocker b1(m_User), b2(m_Internet);
    m_User->setChecked(m.IsUserSource());
    m_Internet->setChecked(!m.IsUserSource());
  }
  if (RowsOf(m.Symbols()) != m_ShownSymbols) {
    m_ShownSymbols = RowsOf(m.Symbols());
    m_Symbols->setRowCount(0);
    for (const HRow& row : m.Symbols()) m_Symbols->AddRow(row);
  }
  if (RowsOf(m.Events()) != m_ShownEvents) {
    m_ShownEvents = RowsOf(m.Events());
    m_Events->SetRows(&m.Events());
  }
  if (m.SelectedEvent() < 0 && m_Events->selectionModel()->hasSelection()) m_Events->clearSelection();
  m_Refresh->setEnabled(m.IsRefreshEnabled());
  m_Import->setEnabled(m.IsImportEnabled());
  m_Apply->setEnabled(m.IsApplyEnabled());
  m_Delete->setEnabled(m.IsDeleteEnabled());
  if (m.TakeAccountFocus()) m_Account->setFocus();
  m_Refreshing = false;
}

namespace qmui {
void RegisterMarkToMarketForm() {
  RegisterPageForm(typeid(CMarkToMarketDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CMarkToMarketForm(static_cast<CMarkToMarketDlg&>(model), parent));
  });
}
}  // namespace qmui
