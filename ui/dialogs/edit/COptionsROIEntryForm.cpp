#include "ui/dialogs/edit/COptionsROIEntryForm.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "performance/COptionsROIEntryDlg.h"
#include "ui/controls/ComboBoxes.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

COptionsROIEntryForm::COptionsROIEntryForm(COptionsROIEntryDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  using Dlg = COptionsROIEntryDlg;
  setWindowTitle(Q(model.Caption()));
  auto* top = new QVBoxLayout(this);

  top->addWidget(new QLabel(tr("1. Enter an Option Symbol:"), this));
  auto* details = new QGroupBox(tr("Option Details: "), this);
  auto* detailRows = new QFormLayout(details);
  m_Symbol = new CEnumComboBox(details);
  m_Symbol->SetEditable(true);
  m_Symbol->SetSorted(true);
  m_Symbol->setInsertPolicy(QComboBox::NoInsert);
  SetDialogId(m_Symbol, Dlg::kSymbolCombo);
  m_OptionDescription = MakeEdit(Dlg::kOptionDescriptionEdit, true);
  detailRows->addRow(tr("Option &Symbol:"), m_Symbol);
  detailRows->addRow(tr("Description:"), m_OptionDescription);
  top->addWidget(details);

  top->addWidget(new QLabel(tr("2. Choose a source for the price update:"), this));
  m_User = new QRadioButton(tr("&User (Then fill the fields below)"), this);
  SetDialogId(m_User, Dlg::kUserRadio);
  m_Internet = new QRadioButton(tr("&Internet (then select the Update button below)"), this);
  SetDialogId(m_Internet, Dlg::kInternetRadio);
  top->addWidget(m_User);
  top->addWidget(m_Internet);

  auto* prices = new QGroupBox(tr("Price Details: "), this);
  auto* priceRows = new QFormLayout(prices);
  m_OptionPrice = MakeEdit(Dlg::kOptionPriceEdit, false);
  m_Strike = MakeEdit(Dlg::kStrikeEdit, true);
  m_Underlying = MakeEdit(Dlg::kUnderlyingEdit, true);
  m_UnderlyingDescription = MakeEdit(Dlg::kUnderlyingDescriptionEdit, true);
  m_StockPrice = MakeEdit(Dlg::kStockPriceEdit, false);
  priceRows->addRow(tr("&Option Price: "), m_OptionPrice);
  priceRows->addRow(tr("Strike Price:"), m_Strike);
  priceRows->addRow(tr("Underlying Stock:"), m_Underlying);
  priceRows->addRow(tr("Description:"), m_UnderlyingDescription);
  priceRows->addRow(tr("Stoc&k Price:"), m_StockPrice);
  top->addWidget(prices);

  auto* buttons = new QHBoxLayout;
  m_Update = new QPushButton(tr("U&pdate"), this);
  SetDialogId(m_Update, Dlg::kUpdateButton);
  m_AddModify = new QPushButton(this);
  SetDialogId(m_AddModify, Dlg::kAddModifyButton);
  m_AddModify->setDefault(true);
  m_Close = new QPushButton(tr("&Close"), this);
  SetDialogId(m_Close, Dlg::kCloseButton);
  buttons->addWidget(m_Update);
  buttons->addStretch(1);
  buttons->addWidget(m_AddModify);
  buttons->addWidget(m_Close);
  top->addLayout(buttons);

  setTabOrder(m_Symbol, m_User);
  setTabOrder(m_User, m_Internet);
  setTabOrder(m_Internet, m_OptionPrice);
  setTabOrder(m_OptionPrice, m_StockPrice);
  setTabOrder(m_StockPrice, m_Update);
  setTabOrder(m_Update, m_AddModify);
  setTabOrder(m_AddModify, m_Close);

  // The typed symbol: upper case, at most 20 characters, the caret kept.
  connect(m_Symbol->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    m.OnEditChangeSymbol(text.toStdString(), static_cast<size_t>(m_Symbol->lineEdit()->cursorPosition()));
    Refresh();
  });
  connect(m_Symbol, qOverload<int>(&QComboBox::activated), this, [this](int index) {
    const std::string text = m_Symbol->itemText(index).toStdString();
    const auto& items = m.Items();
    const auto it = std::find(items.begin(), items.end(), text);
    if (it != items.end()) m.OnSelChangeSymbol(static_cast<int>(it - items.begin()));
    Refresh();
  });
  connect(m_OptionPrice, &QLineEdit::textEdited, this,
          [this](const QString& text) { m.SetOptionPriceText(text.toStdString()); });
  connect(m_StockPrice, &QLineEdit::textEdited, this,
          [this](const QString& text) { m.SetStockPriceText(text.toStdString()); });
  connect(m_User, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m.OnUserSource();
    Refresh();
  });
  connect(m_Internet, &QRadioButton::toggled, this, [this](bool on) {
    if (on) m.OnInternetSource();
    Refresh();
  });
  connect(m_Update, &QPushButton::clicked, this, [this] { Act(&COptionsROIEntryDlg::OnUpdate); });
  connect(m_AddModify, &QPushButton::clicked, this, [this] { Act(&COptionsROIEntryDlg::OnAddModify); });
  connect(m_Close, &QPushButton::clicked, this, [this] { Act(&COptionsROIEntryDlg::OnClose); });
  Refresh();
  m_Symbol->setFocus();
}

QLineEdit* COptionsROIEntryForm::MakeEdit(int id, bool readOnly) {
  auto* edit = new QLineEdit(this);
  edit->setReadOnly(readOnly);
  SetDialogId(edit, id);
  return edit;
}

QLineEdit* COptionsROIEntryForm::Edit(int id) const {
  for (QLineEdit* edit :
       {m_OptionDescription, m_OptionPrice, m_Strike, m_Underlying, m_UnderlyingDescription, m_StockPrice})
    if (FindDialogControl(this, id) == edit) return edit;
  return nullptr;
}

void COptionsROIEntryForm::InitToolTips() {
  for (const auto& [id, text] : COptionsROIEntryDlg::HelpTexts()) m_ToolTips.SetToolTip(id, text);
}

void COptionsROIEntryForm::Act(void (COptionsROIEntryDlg::*operation)()) {
  (m.*operation)();
  if (m.HasEnded()) {
    done(m.EndResult() == platform::kIdOk ? QDialog::Accepted : QDialog::Rejected);
    return;
  }
  Refresh();
}

void COptionsROIEntryForm::reject() {
  if (!m.HasEnded()) m.OnClose();
  QDialog::reject();
}

void COptionsROIEntryForm::Refresh() {
  using Dlg = COptionsROIEntryDlg;
  {
    const QSignalBlocker block(m_Symbol);
    // The list follows the model's items (they change when a symbol is added).
    bool same = m_Symbol->count() == static_cast<int>(m.Items().size());
    for (int i = 0; same && i < m_Symbol->count(); ++i)
      same = std::find(m.Items().begin(), m.Items().end(), m_Symbol->itemText(i).toStdString()) != m.Items().end();
    if (!same) {
      m_Symbol->clear();
      for (const std::string& item : m.Items()) m_Symbol->AddString(Q(item));
    }
    const int selected = m.SelectedIndex() < 0 ? -1 : m_Symbol->findText(Q(m.Items()[m.SelectedIndex()]));
    if (m_Symbol->currentIndex() != selected) m_Symbol->setCurrentIndex(selected);
    if (m_Symbol->lineEdit()->text() != Q(m.SymbolText())) {
      m_Symbol->lineEdit()->setText(Q(m.SymbolText()));
      m_Symbol->lineEdit()->setCursorPosition(static_cast<int>(m.SymbolCaret()));
    } else if (m_Symbol->lineEdit()->cursorPosition() != static_cast<int>(m.SymbolCaret())) {
      m_Symbol->lineEdit()->setCursorPosition(static_cast<int>(m.SymbolCaret()));
    }
  }
  for (int id : {Dlg::kOptionDescriptionEdit, Dlg::kOptionPriceEdit, Dlg::kStrikeEdit, Dlg::kUnderlyingEdit,
                 Dlg::kUnderlyingDescriptionEdit, Dlg::kStockPriceEdit})
    if (QLineEdit* edit = Edit(id); edit && edit->text() != Q(m.Field(id))) edit->setText(Q(m.Field(id)));
  const QSignalBlocker b1(m_User), b2(m_Internet);
  m_User->setChecked(m.IsUserSource());
  m_Internet->setChecked(!m.IsUserSource());
  m_OptionPrice->setReadOnly(m.ArePricesReadOnly());
  m_StockPrice->setReadOnly(m.ArePricesReadOnly());
  m_Update->setEnabled(m.IsUpdateEnabled());
  m_AddModify->setText(Q(m.AddModifyText()));
}

namespace qmui {
void RegisterOptionsRoiForm() {
  RegisterPageForm(typeid(COptionsROIEntryDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new COptionsROIEntryForm(static_cast<COptionsROIEntryDlg&>(model), parent));
  });
}
}  // namespace qmui
