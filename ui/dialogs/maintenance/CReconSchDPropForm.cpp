/*
 * Runs the reconciliation wizard window: an account page, a status page with one tab for each
 * step, and buttons that drive the model. Control goes one way round: a signal calls the model,
 * then Sync copies the model's whole state back into the widgets, with m_syncing muting the
 * signals this sets off. When the model steps aside to show rows in the main window, MoveAside
 * shifts the wizard or folds it to a small strip, and Unfold brings it back. The pages must be
 * built before the first Sync, which writes to their widgets. g_open points to the open wizard, so
 * that BringBack can reach it without a pointer.
 */
#include "ui/dialogs/maintenance/CReconSchDPropForm.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/AppState.h"
#include "core/HDateTime.h"
#include "import/wizard/SupportLink.h"
#include "model/accounts/HSelectionManager.h"
#include "screens/maintenance/CPropReconSchDAcctsPage.h"
#include "screens/maintenance/CPropReconSchDStatusPage.h"
#include "screens/maintenance/CReconSchDPropDlg.h"
#include "screens/maintenance/CReconSchDStepPages.h"
#include "ui/controls/ComboTypeAhead.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/QtPageHost.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

QColor ColourOf(const ReconColour& c) { return QColor(c.r, c.g, c.b); }

// A square of the colour with a thin dark edge, so that it also shows on a
// light background.
QPixmap Square(const ReconColour& c, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(ColourOf(c));
  QPainter painter(&pixmap);
  painter.setPen(QColor(64, 64, 64));
  // The outline is drawn one pixel beyond the given width and height, so size - 1 keeps it inside:
  // for 12 it covers pixels 0 to 11.
  painter.drawRect(0, 0, size - 1, size - 1);
  return pixmap;
}

// Drops the time of day; DatesChanged puts fixed times back on the way to the model.
QDate ToQDate(const HDateTime& d) { return QDate(d.GetYear(), d.GetMonth(), d.GetDay()); }

// The wizard's window while it is open (one at a time).
CReconSchDPropForm* g_open = nullptr;

// Called once for each page, so ID 1439 occurs twice in the window. The row is the connection's
// context, which ends the connection together with the row.
QWidget* HelpRow(QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = new QLabel(QObject::tr("Need Help with reconciliation - "), row);
  QFont font = label->font();
  font.setPointSize(12);
  label->setFont(font);
  auto* link = new QPushButton(QObject::tr("Click &Here"), row);
  SetDialogId(link, 1439);
  link->setToolTip(QObject::tr("Click to view the Online Help of QM."));
  link->setFlat(true);
  link->setStyleSheet("color: rgb(0,0,255); text-decoration: underline;");
  QObject::connect(link, &QPushButton::clicked, row, [] { OpenSupportPage(); });
  layout->addWidget(label);
  layout->addWidget(link);
  layout->addStretch(1);
  return row;
}

}  // namespace

// The model must outlive the form, because the form keeps a reference and its destructor still
// writes to the model.
CReconSchDPropForm::CReconSchDPropForm(CReconSchDPropDlg& model, QWidget* parent)
    : GPropertySheet(Q(model.Caption()), parent, 0), m(model) {
  SetWizardMode();
  qmui::SetShownModeless(this);
  auto* accounts = new GPropertyPage(Q(CReconSchDPropDlg::kPageCaption), this);
  auto* status = new GPropertyPage(Q(CReconSchDPropDlg::kPageCaption), this);
  // The builders create the widgets that Sync fills, and building the account page also runs the
  // model's OnInitPage.
  BuildAccountPage(accounts);
  BuildStatusPage(status);
  AddPage(accounts);
  AddPage(status);

  QDialogButtonBox* box = Buttons();
  // With the action role the button box neither accepts nor rejects the dialog by itself. Each
  // click is handled by the connections below.
  m_back = box->addButton(tr("< &Back"), QDialogButtonBox::ActionRole);
  m_continue = box->addButton(tr("&Continue>"), QDialogButtonBox::ActionRole);
  m_print = box->addButton(tr("&Print"), QDialogButtonBox::ActionRole);
  m_close = box->addButton(tr("C&lose"), QDialogButtonBox::ActionRole);
  SetDialogId(m_back, 12323);
  SetDialogId(m_continue, 12324);
  SetDialogId(m_print, 12325);
  SetDialogId(m_close, 2);
  m_back->setToolTip(tr("Click to Switch to General Info. Page."));
  m_continue->setToolTip(tr("Click to Continue to Next Step and Finish the process at completion."));
  m_close->setToolTip(tr("Click to end/cancel the wizard."));
  m_print->setToolTip(tr("Click to Print the Status Summary Report."));
  m_continue->setDefault(true);

  // On the first page, Continue only turns to the status page and tells it that it is active. On
  // the status page it is the model's next step, which may end the wizard; the window then closes
  // as accepted without going through reject, so OnCancel is not called.
  connect(m_continue, &QPushButton::clicked, this, [this] {
    if (Tabs()->currentIndex() == 0) {
      ShowStatusPage(true);
      m.StatusPage().OnSetActive();
    } else {
      m.StatusPage().OnWizardNext();
      if (m.HasEnded()) {
        done(QDialog::Accepted);
        return;
      }
    }
    Sync();
  });
  // The model is told before the page turns, and Sync then shows the state that OnWizardBack left.
  connect(m_back, &QPushButton::clicked, this, [this] {
    m.StatusPage().OnWizardBack();
    ShowStatusPage(false);
    Sync();
  });
  connect(m_print, &QPushButton::clicked, this, [this] { m.OnPrintSummary(); });
  connect(m_close, &QPushButton::clicked, this, [this] { reject(); });

  // The strip the wizard folds to beside a detail's rows.
  m_strip = new QWidget(this);
  auto* stripRow = new QHBoxLayout(m_strip);
  stripRow->setContentsMargins(0, 0, 0, 0);
  stripRow->addWidget(new QLabel(tr("The rows are shown in the main window."), m_strip));
  m_unfold = new QPushButton(tr("&Return to the Wizard"), m_strip);
  m_unfold->setToolTip(tr("Click to show the whole wizard again."));
  m_unfold->setAutoDefault(false);
  stripRow->addWidget(m_unfold);
  m_strip->hide();
  // The strip joins the sheet's own layout, where it takes the place of the tabs and buttons when
  // those are hidden.
  if (auto* sheetLayout = qobject_cast<QBoxLayout*>(layout())) sheetLayout->addWidget(m_strip);
  connect(m_unfold, &QPushButton::clicked, this, [this] {
    Unfold();
    activateWindow();
  });
  // The strip's letter also works from the main window, which has the
  // keyboard while the rows are looked at.
  if (QWidget* main = parent ? parent->window() : nullptr; main && main != this) {
    // The shortcut belongs to the main window, so it would outlive the wizard if the destructor
    // did not delete it. Its action goes through BringBack, which checks that a wizard is open and
    // visible.
    m_returnKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_R), main);
    m_returnKey->setContext(Qt::WindowShortcut);
    connect(m_returnKey, &QShortcut::activated, this, [] { BringBack(); });
  }
  g_open = this;
  // Remembers which window had the keyboard before the wizard, null if none of the program's
  // windows had it. The wizard's own window is left out, so event can still see the previous one
  // while the wizard is being activated.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
    if (window != windowHandle()) m_keysBefore = window;
  });

  // A change of the account's trades or events made anywhere while the
  // wizard is open: the model has recomputed itself, the window shows it.
  m.m_Shown = [this] { Sync(); };
  // The start: the totals under the progress window, then both pages.
  m.OnInitDialog();
  // Starts on the account page with Back disabled. Sync comes after OnInitDialog so that it shows
  // the totals made there.
  ShowStatusPage(false);
  Sync();
  const int unit = fontMetrics().averageCharWidth();
  resize(unit * 125, unit * 75);
  m_account->setFocus();
}

// Clears what could still call into the form: the global pointer, if it is this form's, the
// shortcut in the main window, and the model's m_Shown, which captured this.
CReconSchDPropForm::~CReconSchDPropForm() {
  if (g_open == this) g_open = nullptr;
  delete m_returnKey.data();
  m.m_Shown = nullptr;
}

// Returns false if no wizard is open or it is hidden, and then changes nothing. Otherwise the
// wizard is unfolded, restored if minimised, raised and given the keyboard.
bool CReconSchDPropForm::BringBack() {
  CReconSchDPropForm* form = g_open;
  if (!form || !form->isVisible()) return false;
  form->Unfold();
  form->showNormal();
  form->raise();
  form->activateWindow();
  return true;
}

// The Close button, Escape and the window's close box all lead here. The test on m_CloseEnabled is
// needed because the last two work even when the button is disabled.
void CReconSchDPropForm::reject() {
  if (!m.m_CloseEnabled) return;
  m.OnCancel();
  GPropertySheet::reject();
}

// The base class handles the event first, and its answer is returned in every case. Only an
// activation of the window adds something.
bool CReconSchDPropForm::event(QEvent* event) {
  const bool handled = GPropertySheet::event(event);
  if (event->type() == QEvent::WindowActivate) {
    // Folded after a detail and handed the keyboard by a window that has
    // just closed (a job's window gives it back to the window below, maybe
    // after the detail gave it to the main window) or by none: the window
    // system's doing, not the user coming back. The rows keep the keyboard.
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    // Example: a job's window closes and the folded wizard gets the keyboard; m_keysBefore is then
    // hidden or null, so the main window is activated. If the user clicks the strip while the
    // visible main window has the keyboard, the test fails and the wizard unfolds.
    if (m_folded && main && main != this && main->isVisible() && (!m_keysBefore || !m_keysBefore->isVisible())) {
      main->activateWindow();
      return handled;
    }
    // The user comes back to the wizard: it is whole again.
    Unfold();
    // Sync runs only if the model reports that something changed on the return.
    if (m.OnComeBack()) Sync();
  }
  return handled;
}

// Finds where a frame of this size hides least of the main window, and returns that place with the
// hidden area, in square pixels, in least. Without a separate main window or a usable screen it
// returns the present place with an area of 0.
QPoint CReconSchDPropForm::LeastCovering(const QSize& size, long long& least) const {
  const QPoint at = frameGeometry().topLeft();
  least = 0;
  QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  if (!main || main == this) return at;
  const QScreen* shown = main->screen();
  const QRect room = shown ? shown->availableGeometry() : QRect();
  if (!room.isValid()) return at;
  const QRect mainRect = main->frameGeometry();
  // Beside the main window on each side, and the corners of the screen;
  // each kept on the screen. The place that covers least of the main
  // window wins, the nearer one first.
  const std::vector<QPoint> places = {{mainRect.right() + 1, at.y()},
                                      {mainRect.left() - size.width(), at.y()},
                                      {at.x(), mainRect.bottom() + 1},
                                      {at.x(), mainRect.top() - size.height()},
                                      room.topRight() - QPoint(size.width() - 1, 0),
                                      room.bottomRight() - QPoint(size.width() - 1, size.height() - 1),
                                      room.topLeft(),
                                      room.bottomLeft() - QPoint(0, size.height() - 1)};
  // The area is multiplied as long long, so that large windows cannot overflow an int.
  const auto covered = [&](const QPoint& place) {
    const QRect over = QRect(place, size).intersected(mainRect);
    return over.isEmpty() ? 0LL : static_cast<long long>(over.width()) * over.height();
  };
  // The present place is the first candidate and a later one must be strictly better, so on a tie
  // the window stays where it is.
  QPoint best = at;
  least = covered(at);
  for (QPoint place : places) {
    // The inner max keeps the upper bound from falling below the lower, which std::clamp does not
    // allow. On a screen from 0 to 1919, a width of 600 allows x up to 1320; a width of 2000 would
    // give -80, so the bound becomes 0 and the window starts at the left edge.
    place.setX(std::clamp(place.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    place.setY(std::clamp(place.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    const long long cover = covered(place);
    if (cover < least) {
      least = cover;
      best = place;
    }
  }
  return best;
}

// Called once the model has stepped aside for a detail. It does nothing when there is no separate
// main window, or when the wizard is hidden or already folded, so a second detail does not
// overwrite the saved geometry.
void CReconSchDPropForm::MoveAside() {
  QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  if (!main || main == this || !isVisible() || m_folded) return;
  long long covered = 0;
  const QPoint best = LeastCovering(frameGeometry().size(), covered);
  const QRect mainRect = main->frameGeometry();
  // Example: a main window of 1600 by 900 has 1,440,000 square pixels, so the wizard may cover up
  // to 144,000, such as a band 160 wide over the full height.
  const long long mainArea = static_cast<long long>(mainRect.width()) * mainRect.height();
  // Lying over no more than a tenth of the main window, the wizard leaves
  // the rows in sight; over more it would hide most of them.
  if (covered * 10 <= mainArea) {
    if (best != frameGeometry().topLeft()) move(best);
    return;
  }
  // Saved before anything is hidden or resized, since Unfold restores exactly this. Both sides use
  // the geometry without the frame, so the window does not creep by the height of its title bar.
  m_wholeGeometry = geometry();
  m_folded = true;
  Tabs()->hide();
  Buttons()->hide();
  m_strip->show();
  // The strip as small as its text and button.
  if (layout()) layout()->activate();
  // The layout is activated first so that the minimum size counts the strip alone and not the tabs
  // just hidden.
  resize(minimumSizeHint());
  long long stripCovers = 0;
  // The strip is much smaller than the sheet, so the best place is searched again for its size.
  // The area is not needed this time.
  move(LeastCovering(frameGeometry().size(), stripCovers));
}

// Does nothing unless folded, so callers need not check first. The wizard returns to the size and
// place it had before folding, not to where the strip was.
void CReconSchDPropForm::Unfold() {
  if (!m_folded) return;
  m_folded = false;
  m_strip->hide();
  Tabs()->show();
  Buttons()->show();
  setGeometry(m_wholeGeometry);
}

// Tab 0 is the account page and tab 1 the status page, in the order of the AddPage calls. Back
// works only on the second.
void CReconSchDPropForm::ShowStatusPage(bool show) {
  Tabs()->setCurrentIndex(show ? 1 : 0);
  m_back->setEnabled(show);
}

void CReconSchDPropForm::BuildAccountPage(GPropertyPage* page) {
  CPropReconSchDAcctsPage& model = m.AccountPage();
  auto* top = new QVBoxLayout(page);
  top->addWidget(new QLabel(tr("1. Select an Account and Date Range."), page));
  auto* range = new QGroupBox(tr("Account && Range: "), page);
  auto* form = new QGridLayout(range);
  m_account = new QComboBox(range);
  SetDialogId(m_account, 1647);
  m_account->setToolTip(tr("Select an Account."));
  m_rangeType = new QComboBox(range);
  SetDialogId(m_rangeType, 1712);
  m_rangeType->setToolTip(tr("Select a Range Type."));
  m_year = new QComboBox(range);
  SetDialogId(m_year, 1714);
  m_year->setToolTip(tr("Select a Year."));
  m_period = new QComboBox(range);
  SetDialogId(m_period, 1716);
  m_period->setToolTip(tr("Select a Period."));
  m_from = new GDateCell(range);
  m_to = new GDateCell(range);
  SetDialogId(m_from, 1676);
  SetDialogId(m_to, 1677);
  m_from->setToolTip(tr("Select Start Date of Date Range."));
  m_to->setToolTip(tr("Select End Date of Date Range."));
  // Runs before PickerFirst and PickerLast are read below, and before the signals are connected.
  model.OnInitPage();
  // The pickers span the years the range lists offer.
  for (QDateEdit* edit : {m_from, m_to}) {
    edit->setCalendarPopup(true);
    edit->setDisplayFormat("MM/dd/yyyy");
    edit->setDateRange(ToQDate(model.PickerFirst()), ToQDate(model.PickerLast()));
  }
  auto* accountLabel = new QLabel(tr("&Account:"), range);
  accountLabel->setBuddy(m_account);
  auto* rangeLabel = new QLabel(tr("&Range Type:"), range);
  rangeLabel->setBuddy(m_rangeType);
  // These labels have no text yet: Sync names them, because the same two serve the dates and the
  // year and period lists.
  m_fromLabel = new QLabel(range);
  SetDialogId(m_fromLabel, 1723);
  m_toLabel = new QLabel(range);
  SetDialogId(m_toLabel, 1724);
  form->addWidget(accountLabel, 0, 0);
  form->addWidget(m_account, 0, 1);
  form->addWidget(rangeLabel, 1, 0);
  form->addWidget(m_rangeType, 1, 1);
  form->addWidget(m_fromLabel, 2, 0);
  // The start date shares its cell with the year list, and the end date with the period list. Sync
  // shows one pair and hides the other.
  form->addWidget(m_from, 2, 1);
  form->addWidget(m_year, 2, 1);
  form->addWidget(m_toLabel, 3, 0);
  form->addWidget(m_to, 3, 1);
  form->addWidget(m_period, 3, 1);
  form->setColumnStretch(2, 1);
  top->addWidget(range);

  auto* summary = new QGroupBox(tr("Summary: "), page);
  auto* grid = new QGridLayout(summary);
  for (int i = 0; i < CPropReconSchDAcctsPage::kRowCount; ++i) {
    // The rows run down in blocks of seven, and each block takes four grid columns: label, value,
    // button and a gap. Row 9 lands in grid row 2 with its label in column 4.
    const int row = i % 7, column = (i / 7) * 4;
    grid->addWidget(new QLabel(Q(CPropReconSchDAcctsPage::kRowLabels[i]), summary), row, column);
    m_rows[i] = new QLabel(summary);
    m_rows[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_rows[i], row, column + 1);
    const CPropReconSchDAcctsPage::Detail& detail = CPropReconSchDAcctsPage::RowDetail(i);
    auto* button = new QPushButton(tr("Show Details"), summary);
    SetDialogId(button, detail.button);
    if (*detail.tip) button->setToolTip(Q(detail.tip));
    button->setAutoDefault(false);
    grid->addWidget(button, row, column + 2);
    // The row number is captured by value, so each button keeps its own. The wizard moves only if
    // the model has really stepped aside.
    connect(button, &QPushButton::clicked, this, [this, i] {
      m.AccountPage().OnShowDetails(i);
      if (m.HasSteppedAside()) MoveAside();
    });
    m_details[i] = button;
  }
  // Column 3 is the gap between the first two blocks.
  grid->setColumnMinimumWidth(3, fontMetrics().averageCharWidth() * 2);
  top->addWidget(summary);

  auto* statusRow = new QHBoxLayout();
  statusRow->addWidget(new QLabel(tr("Reconciliation Status:"), page));
  m_square = new QLabel(page);
  SetDialogId(m_square, 1856);
  statusRow->addWidget(m_square);
  m_overall = new QLabel(page);
  SetDialogId(m_overall, 1857);
  statusRow->addWidget(m_overall, 1);
  top->addLayout(statusRow);
  top->addWidget(new QLabel(tr("2. To Review the Reconciliation steps, Select Continue."), page));
  top->addStretch(1);
  top->addWidget(HelpRow(page));

  // Each list's choice reloads the totals behind a job's window: a choice
  // typed into a list ("2012" into Year) reloads once, when the typing ends,
  // never for the entries its first keys pass on the way.
  for (QComboBox* list : {m_account, m_rangeType, m_year, m_period}) ComboTypeAhead::TellTypedChoiceWhenTyped(*list);
  connect(m_account, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Sync sets this list too, which fires the same signal. Without the test, that would count as
    // a choice, reload the totals and call Sync again from within itself.
    if (m_syncing) return;
    // The list starts with a blank entry, so entry 3 is the model's account 2. The blank entry, or
    // no entry at all, is reported as an empty account.
    if (index <= 0)
      m.AccountPage().OnAccountChosen(std::string());
    else
      m.AccountPage().OnAccountIndexChosen(index - 1);
    Sync();
  });
  // This list and the two after it have no blank entry, so their positions go to the model
  // unchanged.
  connect(m_rangeType, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_syncing) return;
    m.AccountPage().OnRangeTypeChosen(index);
    Sync();
  });
  connect(m_year, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_syncing) return;
    m.AccountPage().OnYearChosen(index);
    Sync();
  });
  connect(m_period, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_syncing) return;
    m.AccountPage().OnPeriodChosen(index);
    Sync();
  });
  connect(m_from, &QDateEdit::dateChanged, this, [this] { DatesChanged(true); });
  connect(m_to, &QDateEdit::dateChanged, this, [this] { DatesChanged(false); });
}

// Both dates are sent whichever one changed, and fromChanged says which. The start counts from
// 0:00:00 and the end up to 23:59:59, so January 1 to January 31 includes all of the last day.
void CReconSchDPropForm::DatesChanged(bool fromChanged) {
  if (m_syncing) return;
  const QDate f = m_from->date(), t = m_to->date();
  HDateTime from(f.year(), f.month(), f.day(), 0, 0, 0), to(t.year(), t.month(), t.day(), 23, 59, 59);
  m.AccountPage().OnDatesChanged(from, to, fromChanged);
  Sync();
}

// Returns null for a step out of range or an ID the step does not have. The search stays within
// one step's buttons.
QPushButton* CReconSchDPropForm::StepButton(int step, int id) const {
  if (step < 0 || step >= CPropReconSchDStatusPage::kStepCount) return nullptr;
  for (QPushButton* button : m_stepButtons[step])
    if (DialogId(button) == id) return button;
  return nullptr;
}

// Creates the rows, labels and buttons of each step once. Sync later changes only the values and
// squares, so a row needs to exist here to be shown at all.
void CReconSchDPropForm::BuildStatusPage(GPropertyPage* page) {
  auto* top = new QVBoxLayout(page);
  auto* group = new QGroupBox(Q(CPropReconSchDStatusPage::kGroupText), page);
  auto* inner = new QVBoxLayout(group);
  m_steps = new QTabWidget(group);
  SetDialogId(m_steps, 1774);
  // Every step's tab in sight: the sheet is as wide as the seven tabs.
  m_steps->setUsesScrollButtons(false);
  for (int i = 0; i < CPropReconSchDStatusPage::kStepCount; ++i) {
    auto* stepPage = new QWidget(m_steps);
    auto* layout = new QVBoxLayout(stepPage);
    m_stepTexts[i] = new QLabel(stepPage);
    m_stepTexts[i]->setWordWrap(true);
    // Each step's text gets the same ID, so m_stepTexts, not the ID, tells them apart.
    SetDialogId(m_stepTexts[i], 1722);
    layout->addWidget(m_stepTexts[i]);
    auto* rows = new QGridLayout();
    const std::vector<ReconStepRow> shown = ReconStepPageRows(i, m);
    for (size_t r = 0; r < shown.size(); ++r) {
      // The three labels are the square, the name and the value, in grid columns 0 to 2. Column 3
      // is left for a button beside the row.
      std::array<QLabel*, 3> row{new QLabel(stepPage), new QLabel(Q(shown[r].label), stepPage), new QLabel(stepPage)};
      row[0]->setVisible(shown[r].hasSquare);
      row[2]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      row[2]->setMinimumWidth(fontMetrics().averageCharWidth() * 14);
      for (int c = 0; c < 3; ++c) rows->addWidget(row[c], static_cast<int>(r), c);
      m_stepRows[i].push_back(row);
    }
    // Column 4 holds nothing and takes the spare width, which keeps the rows together on the left.
    rows->setColumnStretch(4, 1);
    layout->addLayout(rows);
    // The page's buttons: beside their rows, else in a row under them (the
    // last page's beside the wash-sale text and the export prompt).
    auto* under = new QHBoxLayout();
    QHBoxLayout* washRow = nullptr;
    QHBoxLayout* exportRow = nullptr;
    // Only the last step gets these two rows. On the others both pointers stay null, which the
    // button loop and the layout code below test.
    if (i == CPropReconSchDStatusPage::kStepCount - 1) {
      washRow = new QHBoxLayout();
      m_washSale = new QLabel(stepPage);
      SetDialogId(m_washSale, 1796);
      washRow->addWidget(m_washSale);
      exportRow = new QHBoxLayout();
      m_exportLabel = new QLabel(tr("To Export to Tax Software: "), stepPage);
      SetDialogId(m_exportLabel, 1797);
      exportRow->addWidget(m_exportLabel);
    }
    for (const ReconStepButton& b : ReconStepButtons(i)) {
      // Mnemonics apart from Continue's and "Click Here"'s.
      const QString text = b.id == 1710 ? tr("Chan&ge") : b.id == 1713 ? tr("Clic&k Here") : QString('&') + Q(b.text);
      auto* button = new QPushButton(text, stepPage);
      SetDialogId(button, b.id);
      button->setToolTip(Q(b.tip));
      button->setAutoDefault(false);
      // The lambda runs long after the loop, when b no longer exists, so it keeps a copy of the
      // ID.
      const int id = b.id;
      // Sync comes before MoveAside, so the window already shows the new state when it moves or
      // folds.
      connect(button, &QPushButton::clicked, this, [this, i, id] {
        PressReconStepButton(m, i, id);
        Sync();
        if (m.HasSteppedAside()) MoveAside();
      });
      m_stepButtons[i].push_back(button);
      // The two special buttons go to their own rows, but only where those rows exist. Any other
      // goes beside its row, so row 2 means the third line of the grid, and a negative row puts it
      // underneath.
      if (b.id == 1710 && washRow) {
        washRow->addWidget(button);
      } else if (b.id == 1713 && exportRow) {
        m_exportButton = button;
        exportRow->addWidget(button);
      } else if (b.row >= 0) {
        rows->addWidget(button, b.row, 3);
      } else {
        under->addWidget(button);
      }
    }
    under->addStretch(1);
    layout->addLayout(under);
    if (washRow) {
      washRow->addStretch(1);
      layout->addLayout(washRow);
    }
    if (exportRow) {
      exportRow->addStretch(1);
      layout->addLayout(exportRow);
    }
    layout->addStretch(1);
    m_steps->addTab(stepPage, Q(CPropReconSchDStatusPage::TabTitle(i)));
  }
  inner->addWidget(m_steps, 1);
  inner->addWidget(new QLabel(tr("Notes: "), group));
  m_notes = new QTextEdit(group);
  SetDialogId(m_notes, 1725);
  m_notes->setReadOnly(true);
  m_notes->setLineWrapMode(QTextEdit::WidgetWidth);
  m_notes->setToolTip(Q(CPropReconSchDStatusPage::kNotesTip));
  inner->addWidget(m_notes, 1);
  top->addWidget(group, 1);
  top->addWidget(HelpRow(page));
  // Sync also selects a tab, so only a change made outside it is passed on. The Sync that follows
  // fills in the text of the newly chosen step.
  connect(m_steps, &QTabWidget::currentChanged, this, [this](int tab) {
    if (m_syncing) return;
    m.StatusPage().OnSelectStep(tab);
    Sync();
  });
}

namespace {

// Refills a list when its entries changed, and chooses the index.
void FillCombo(QComboBox* combo, const std::vector<CPropReconSchDAcctsPage::Choice>& choices, int index,
               bool emptyFirst) {
  // Compares the wanted texts with those shown and rebuilds the list only if they differ, so an
  // unchanged list is not cleared on each Sync. With a blank first entry the index moves up by
  // one: 2 selects entry 3, and -1 selects the blank.
  QStringList texts;
  if (emptyFirst) texts << QString();
  for (const auto& choice : choices) texts << Q(choice.second);
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
  if (shown != texts) {
    combo->clear();
    combo->addItems(texts);
  }
  combo->setCurrentIndex(emptyFirst ? index + 1 : index);
}

}  // namespace

// Copies the model into the widgets and changes nothing in the model. It must reach its last line,
// because while m_syncing stays set the choices in the lists, dates and tabs are ignored.
void CReconSchDPropForm::Sync() {
  m_syncing = true;
  const CPropReconSchDAcctsPage& accounts = m.AccountPage();
  FillCombo(m_account, accounts.Accounts(), accounts.AccountIndex(), true);
  FillCombo(m_rangeType, accounts.RangeTypes(), accounts.RangeTypeIndex(), false);
  FillCombo(m_year, accounts.Years(), accounts.YearIndex(), false);
  FillCombo(m_period, accounts.Periods(), accounts.PeriodIndex(), false);
  const bool periods = accounts.ShowsPeriods();
  m_year->setVisible(periods);
  m_period->setVisible(periods);
  m_period->setEnabled(accounts.IsPeriodEnabled());
  m_from->setVisible(!periods);
  m_to->setVisible(!periods);
  // The range's two fields by their letters: Year and Period (P stays
  // Print's), or From and To.
  const auto lettered = [](const std::string& text) {
    const QString label = Q(text);
    // The mark goes before the letter to press: "Year" becomes "&Year", while "Period" becomes
    // "P&eriod" and so answers to E.
    return label.startsWith("Period") ? QString(label).insert(1, '&') : QString(label).insert(0, '&');
  };
  m_fromLabel->setText(lettered(accounts.FromLabel()));
  m_toLabel->setText(lettered(accounts.ToLabel()));
  // The letter must lead to the field in sight, so the buddy changes along with the visible pair.
  m_fromLabel->setBuddy(periods ? static_cast<QWidget*>(m_year) : m_from);
  m_toLabel->setBuddy(periods ? static_cast<QWidget*>(m_period) : m_to);
  m_from->setDate(ToQDate(accounts.PickerFrom()));
  m_to->setDate(ToQDate(accounts.PickerTo()));
  for (int i = 0; i < CPropReconSchDAcctsPage::kRowCount; ++i) m_rows[i]->setText(Q(accounts.Row(i)));
  const int side = fontMetrics().height();
  m_square->setPixmap(Square(accounts.SquareColour(), side));
  m_overall->setText(Q(accounts.OverallStatusText()));
  const CPropReconSchDStatusPage& status = m.StatusPage();
  const int icon = fontMetrics().height() * 2 / 3;
  m_steps->setIconSize(QSize(icon, icon));
  for (int i = 0; i < CPropReconSchDStatusPage::kStepCount; ++i)
    m_steps->setTabIcon(i, QIcon(Square(CPropReconSchDStatusPage::StateColour(status.State(i)), icon)));
  m_steps->setCurrentIndex(status.SelectedStep());
  // Only the selected step's text is written. Another step gets its text when its tab is chosen,
  // as that runs Sync again.
  m_stepTexts[status.SelectedStep()]->setText(Q(m.Value(CReconSchDPropDlg::kStatusText)));
  m_notes->setPlainText(Q(status.Notes()));
  for (int i = 0; i < CPropReconSchDStatusPage::kStepCount; ++i) {
    const std::vector<ReconStepRow> shown = ReconStepPageRows(i, m);
    // The rows were created when the page was built, so the loop stops at the shorter of the two
    // lists and cannot run past the labels.
    for (size_t r = 0; r < shown.size() && r < m_stepRows[i].size(); ++r) {
      m_stepRows[i][r][2]->setText(Q(shown[r].value));
      if (shown[r].hasSquare)
        m_stepRows[i][r][0]->setPixmap(Square(shown[r].green ? ReconColour{0, 255, 0} : ReconColour{255, 0, 0}, icon));
    }
  }
  if (m_washSale) m_washSale->setText(Q(ReconWashSaleText()));
  // The prompt's label and button appear and disappear together.
  const bool prompt = ReconShowsExportPrompt(m);
  if (m_exportLabel) m_exportLabel->setVisible(prompt);
  if (m_exportButton) m_exportButton->setVisible(prompt);
  // The model's caption has no letter marked, so it is added here: "Continue>" becomes
  // "&Continue>" and "Finish" becomes "&Finish". Another caption is shown unchanged.
  QString caption = Q(m.m_ContinueCaption);
  if (caption.startsWith("Continue")) caption.insert(0, '&');
  else if (caption == "Finish") caption = tr("&Finish");
  m_continue->setText(caption);
  m_continue->setEnabled(m.m_ContinueEnabled);
  m_print->setEnabled(m.m_PrintEnabled);
  m_close->setEnabled(m.m_CloseEnabled);
  m_syncing = false;
}

namespace qmui {

// The cast to the wizard's model is unchecked and relies on the type given as the key.
void RegisterReconcileWizardForm() {
  RegisterPageForm(typeid(CReconSchDPropDlg), [](WizardPageModel& model, QWidget* parent) {
    return std::unique_ptr<QDialog>(new CReconSchDPropForm(static_cast<CReconSchDPropDlg&>(model), parent));
  });
}

}  // namespace qmui
