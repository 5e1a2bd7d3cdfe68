/*
 * Offers the account, report, date range and precision choices of an export as a widget inside a
 * file dialog. Each change goes to the model, and Show reads the model back into the widgets where
 * a choice can affect other fields. m_Showing is true while Show writes, and each handler returns
 * at once when it is set. Dates cross between Qt and the model as whole days through DateOf and
 * PackedOf.
 */
#include "ui/dialogs/edit/CExportFileForm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "screens/edit/CExportFileDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/FileDialogPanels.h"

namespace {
using Dlg = CExportFileDialog;
QString Q(const std::string& text) { return QString::fromStdString(text); }

// Only year, month and day are taken over; a time of day in the packed value is dropped. PackedOf
// likewise builds its value from the day alone.
QDate DateOf(PackedTime value) {
  const HDateTime date(value);
  return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}
PackedTime PackedOf(const QDate& date) { return HDateTime(date.year(), date.month(), date.day()).GetValue(); }

// Clearing and adding entries both move the current index, so signals are blocked until the
// model's index is set. This matters most when a box is refilled from within its own change
// handler, as happens with the range type and the year.
void Fill(QComboBox* box, const std::vector<Dlg::Entry>& entries, int current) {
  const QSignalBlocker block(box);
  box->clear();
  for (const Dlg::Entry& e : entries) box->addItem(Q(e.text), e.value);
  box->setCurrentIndex(current);
}

QDateEdit* Picker(QWidget* parent) {
  auto* picker = new GDateCell(parent);
  picker->setCalendarPopup(true);
  picker->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  return picker;
}
}  // namespace

CExportFileForm::CExportFileForm(CExportFileDialog& model, QWidget* parent) : QWidget(parent), m(model) {
  setObjectName(QStringLiteral("ExportChoices"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  int row = 0;
  // The buddy is what gives the & letter in a caption its use: the shortcut moves the focus to
  // that field.
  auto label = [this](const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };

  m_Account = new QComboBox(this);
  SetDialogId(m_Account, 1182);
  grid->addWidget(label(tr("Use &Account:"), m_Account), row, 0);
  grid->addWidget(m_Account, row++, 1, 1, 2);

  m_Report = new QComboBox(this);
  SetDialogId(m_Report, 1657);
  m_ReportLabel = label(tr("R&eport:"), m_Report);
  grid->addWidget(m_ReportLabel, row, 0);
  grid->addWidget(m_Report, row++, 1, 1, 2);

  m_RangeType = new QComboBox(this);
  SetDialogId(m_RangeType, 1189);
  grid->addWidget(label(tr("&Range Type:"), m_RangeType), row, 0);
  grid->addWidget(m_RangeType, row++, 1, 1, 2);

  // The pickers and the year and period lists share their rows.
  m_From = Picker(this);
  SetDialogId(m_From, 1190);
  m_Years = new QComboBox(this);
  SetDialogId(m_Years, 1193);
  m_FromLabel = new QLabel(this);
  grid->addWidget(m_FromLabel, row, 0);
  grid->addWidget(m_From, row, 1);
  // Placed in the same cell as m_From, which is why row moves on only here. Show keeps just one of
  // the two visible; the period list and m_To share the next row in the same way.
  grid->addWidget(m_Years, row++, 1);
  m_To = Picker(this);
  SetDialogId(m_To, 1191);
  m_Periods = new QComboBox(this);
  SetDialogId(m_Periods, 1192);
  m_ToLabel = new QLabel(this);
  grid->addWidget(m_ToLabel, row, 0);
  grid->addWidget(m_To, row, 1);
  grid->addWidget(m_Periods, row++, 1);

  // Without precision the slider is not created and m_Precision stays null, so each later use has
  // to test it.
  if (m.HasPrecision()) {
    m_Precision = new QSlider(Qt::Horizontal, this);
    SetDialogId(m_Precision, 1340);
    m_Precision->setRange(0, 6);
    m_Precision->setPageStep(1);
    m_Precision->setTickPosition(QSlider::TicksBelow);
    m_Precision->setTickInterval(1);
    auto* column = new QVBoxLayout;
    column->addWidget(m_Precision);
    auto* digits = new QHBoxLayout;
    // Seven digits with six equal stretches between them spread over the slider's width, 0 at the
    // left end and 6 at the right.
    for (int d = 0; d <= 6; ++d) {
      if (d > 0) digits->addStretch(1);
      digits->addWidget(new QLabel(QString::number(d), this));
    }
    column->addLayout(digits);
    grid->addWidget(label(tr("Pre&cision:"), m_Precision), row, 0, Qt::AlignTop);
    grid->addLayout(column, row++, 1, 1, 2);
  }
  grid->setColumnStretch(1, 1);

  const auto& tips = Dlg::ToolTips();
  m_Account->setToolTip(Q(tips.at("account")));
  m_Report->setToolTip(Q(tips.at("report")));
  m_RangeType->setToolTip(Q(tips.at("rangeType")));
  m_From->setToolTip(Q(tips.at("from")));
  m_To->setToolTip(Q(tips.at("to")));
  m_Years->setToolTip(Q(tips.at("years")));
  m_Periods->setToolTip(Q(tips.at("periods")));
  if (m_Precision) m_Precision->setToolTip(Q(tips.at("precision")));

  const QDate earliest = DateOf(m.EarliestDay());
  const QDate latest = DateOf(m.LatestDay());
  // Setting the range can move a picker's date into it. The handlers are connected further down,
  // so such a move is not reported to the model.
  m_From->setDateRange(earliest, latest);
  m_To->setDateRange(earliest, latest);

  // Account, report, period and precision are passed on without a Show. Range type, year and the
  // two dates are followed by one, so that the fields depending on them are read again.
  connect(m_Account, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (m_Showing) return;
    m.SelectAccount(i);
  });
  connect(m_Report, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (m_Showing) return;
    m.SelectReport(i);
  });
  connect(m_RangeType, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (m_Showing) return;
    m.SelectRangeType(i);
    Show();
  });
  connect(m_Years, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (m_Showing) return;
    m.SelectYear(i);
    Show();
  });
  connect(m_Periods, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
    if (m_Showing) return;
    m.SelectPeriod(i);
  });
  connect(m_From, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (m_Showing) return;
    m.OnFromDateChanged(PackedOf(d));
    Show();
  });
  connect(m_To, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    if (m_Showing) return;
    m.OnToDateChanged(PackedOf(d));
    Show();
  });
  if (m_Precision)
    connect(m_Precision, &QSlider::valueChanged, this, [this](int v) {
      if (m_Showing) return;
      m.OnPrecisionScroll(v);
    });
  Show();
}

// Rereads the whole state, and also runs inside the handlers of the widgets it refills. Those
// calls are kept from looping by the signal blockers and by m_Showing.
void CExportFileForm::Show() {
  m_Showing = true;
  Fill(m_Account, m.Accounts(), m.AccountIndex());
  Fill(m_Report, m.ReportMethods(), m.ReportIndex());
  m_ReportLabel->setVisible(m.ShowsReport());
  m_Report->setVisible(m.ShowsReport());
  Fill(m_RangeType, m.RangeTypes(), m.RangeTypeIndex());
  Fill(m_Years, m.Years(), m.YearIndex());
  Fill(m_Periods, m.Periods(), m.PeriodIndex());
  const bool lists = m.ShowsPeriodLists();
  m_From->setVisible(!lists);
  m_To->setVisible(!lists);
  m_Years->setVisible(lists);
  m_Periods->setVisible(lists);
  m_FromLabel->setText(lists ? tr("&Year:") : tr("Fro&m:"));
  m_ToLabel->setText(lists ? tr("&Period:") : tr("&To:"));
  // The shortcut must lead to the field that is visible, as a hidden one cannot take the focus.
  // The cast gives both branches a common pointer type.
  m_FromLabel->setBuddy(lists ? static_cast<QWidget*>(m_Years) : m_From);
  m_ToLabel->setBuddy(lists ? static_cast<QWidget*>(m_Periods) : m_To);
  {
    const QSignalBlocker a(m_From), b(m_To);
    m_From->setDate(DateOf(m.From()));
    m_To->setDate(DateOf(m.To()));
  }
  // The slider's signals are not blocked here; m_Showing alone keeps this value from going back to
  // the model as a scroll.
  if (m_Precision) m_Precision->setValue(m.Precision());
  m_Showing = false;
}

namespace qmui {
// The cast relies on the file dialog code calling this with a panel of the type it is registered
// under. The new widget belongs to its Qt parent, which deletes it.
void RegisterExportFileForm() {
  RegisterFileDialogPanel(typeid(CExportFileDialog), [](FileDialogPanel& panel, QWidget* parent) -> QWidget* {
    return new CExportFileForm(static_cast<CExportFileDialog&>(panel), parent);
  });
}
}  // namespace qmui
