/*
 * Lets the user pick an account and the first day to keep, and shows which span of dates would be
 * kept and which removed. The constructor does nearly all the work: it builds the widgets, fills
 * them from CArchiveDataDlg and only then connects the signals. A new date goes to the model, and
 * ShowSpans reads the four resulting texts back, so no date arithmetic is done here. Continue and
 * Close go to the model too, and Continue closes the window only if the model has ended.
 */
#include "ui/dialogs/edit/CArchiveDataForm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "screens/edit/CArchiveDataDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"

namespace {
QString Q(const std::string& text) { return QString::fromStdString(text); }
// Takes the calendar day alone; a time of day in the packed value is dropped.
QDate DateOf(PackedTime value) {
  const HDateTime date(value);
  return QDate(date.GetYear(), date.GetMonth(), date.GetDay());
}
// The way back from DateOf, built from year, month and day only.
PackedTime PackedOf(const QDate& date) { return HDateTime(date.year(), date.month(), date.day()).GetValue(); }

// A date label: black on white, framed.
QLabel* DateLabel(QWidget* parent, int id) {
  auto* label = new QLabel(parent);
  SetDialogId(label, id);
  // Without this the label would not paint the white window colour set below.
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(palette);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The width is that of a full ten-character date plus 12 pixels, so the columns hold their size
  // whatever the label shows at first.
  label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 12);
  return label;
}
}  // namespace

CArchiveDataForm::CArchiveDataForm(CArchiveDataDlg& model, QWidget* parent) : GDialog(parent), m(model) {
  setWindowTitle(Q(model.Caption()));
  setObjectName(QStringLiteral("ArchiveDataForm"));
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(tr("Enter the first day of the tax year that Quillmark will retain."), this));

  auto* grid = new QGridLayout;
  m_Account = new QComboBox(this);
  SetDialogId(m_Account, 1775);
  auto* accountLabel = new QLabel(tr("&Account:"), this);
  accountLabel->setBuddy(m_Account);
  grid->addWidget(accountLabel, 0, 0);
  grid->addWidget(m_Account, 0, 1, 1, 4);
  m_Date = new GDateCell(this);
  SetDialogId(m_Date, 1726);
  m_Date->setCalendarPopup(true);
  m_Date->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
  auto* dateLabel = new QLabel(tr("&Beginning:"), this);
  dateLabel->setBuddy(m_Date);
  grid->addWidget(dateLabel, 1, 0);
  grid->addWidget(m_Date, 1, 1, 1, 2);

  m_RetainFrom = DateLabel(this, 1727);
  m_RetainTo = DateLabel(this, 1749);
  m_RemoveFrom = DateLabel(this, 1748);
  m_RemoveTo = DateLabel(this, 1751);
  grid->addWidget(new QLabel(tr("Retain:"), this), 2, 0);
  grid->addWidget(new QLabel(tr("From:"), this), 2, 1, Qt::AlignRight);
  grid->addWidget(m_RetainFrom, 2, 2);
  grid->addWidget(new QLabel(tr("To:"), this), 2, 3, Qt::AlignRight);
  grid->addWidget(m_RetainTo, 2, 4);
  grid->addWidget(new QLabel(tr("and after"), this), 2, 5);
  grid->addWidget(new QLabel(tr("Remove:"), this), 3, 0);
  grid->addWidget(new QLabel(tr("From:"), this), 3, 1, Qt::AlignRight);
  grid->addWidget(m_RemoveFrom, 3, 2);
  grid->addWidget(new QLabel(tr("To:"), this), 3, 3, Qt::AlignRight);
  grid->addWidget(m_RemoveTo, 3, 4);
  grid->addWidget(new QLabel(tr("and prior"), this), 3, 5);
  top->addLayout(grid);

  auto* buttons = new QDialogButtonBox(this);
  m_Continue = buttons->addButton(tr("Co&ntinue"), QDialogButtonBox::AcceptRole);
  SetDialogId(m_Continue, 1);
  m_Close = buttons->addButton(tr("&Close"), QDialogButtonBox::RejectRole);
  SetDialogId(m_Close, 2);
  m_Continue->setDefault(true);
  top->addWidget(buttons);
  // The window always takes the layout's size hint and cannot be resized by the user.
  top->setSizeConstraint(QLayout::SetFixedSize);

  // SelectAccount receives the list position, so the items must stay in the order of Accounts();
  // sorting the combo would select the wrong account. The signals are connected further down, so
  // filling the widgets does not report changes to the model.
  for (const auto& [id, name] : m.Accounts()) m_Account->addItem(Q(name), id);
  m_Account->setCurrentIndex(m.AccountIndex());
  // The range is set before the date because a date edit forces its date into the range it has at
  // that moment.
  m_Date->setDateRange(DateOf(m.EarliestDay()), DateOf(m.LatestDay()));
  m_Date->setDate(DateOf(m.PickedDay()));
  m_Continue->setEnabled(m.IsContinueEnabled());
  ShowSpans();

  connect(m_Account, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) { m.SelectAccount(i); });
  // The model must have the new day before the spans are read, or the labels would show those of
  // the previous one.
  connect(m_Date, &QDateEdit::dateChanged, this, [this](const QDate& d) {
    m.OnDateChange(PackedOf(d));
    ShowSpans();
  });
  // When the model has not ended, nothing happens here and the window stays open for another try.
  connect(m_Continue, &QPushButton::clicked, this, [this] {
    m.OnOK();
    if (m.HasEnded()) done(m.EndResult() == kAnswerOk ? Accepted : Rejected);
  });
  connect(m_Close, &QPushButton::clicked, this, [this] {
    m.OnCancel();
    reject();
  });
  // Called once all the widgets exist, since it uses their pointers. Within a constructor the call
  // reaches this class's version, even if a subclass overrides it.
  InitToolTips();
  m_Account->setFocus();
}

// Each key used here must be in the model's table: at() throws on a missing key instead of giving
// an empty tip.
void CArchiveDataForm::InitToolTips() {
  const auto& tips = CArchiveDataDlg::ToolTips();
  m_Account->setToolTip(Q(tips.at("account")));
  m_Date->setToolTip(Q(tips.at("date")));
  m_RetainFrom->setToolTip(Q(tips.at("retainFrom")));
  m_RetainTo->setToolTip(Q(tips.at("retainTo")));
  m_RemoveFrom->setToolTip(Q(tips.at("removeFrom")));
  m_RemoveTo->setToolTip(Q(tips.at("removeTo")));
  m_Continue->setToolTip(Q(tips.at("continue")));
  m_Close->setToolTip(Q(tips.at("close")));
}

// All four texts are read again together, because a single picked day sets the limits of both
// spans.
void CArchiveDataForm::ShowSpans() {
  m_RetainFrom->setText(Q(m.RetainFrom()));
  m_RetainTo->setText(Q(m.RetainTo()));
  m_RemoveFrom->setText(Q(m.RemoveFrom()));
  m_RemoveTo->setText(Q(m.RemoveTo()));
}

namespace qmui {
// The unchecked cast holds as long as the host uses this factory only for CArchiveDataDlg models.
void RegisterArchiveDataForm() {
  RegisterPageForm(typeid(CArchiveDataDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::make_unique<CArchiveDataForm>(static_cast<CArchiveDataDlg&>(model), parent);
  });
}
}  // namespace qmui
