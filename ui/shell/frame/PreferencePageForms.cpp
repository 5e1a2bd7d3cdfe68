/*
 * Builds the pages of the preferences sheet as thin views over model objects that hold the values
 * and the rules. A user's action goes from a widget's signal to a model method, and Show then
 * copies the model's state back into the widgets wherever one choice can alter other controls.
 * OnInitPage loads the first state and sets the tooltips, and OnApply hands over to the model and
 * returns its answer. The signals used are mostly those that only a user's action sends, so Show
 * can run inside a handler without starting it again; the precision sliders need a check of their
 * own for that.
 */
#include "ui/shell/frame/PreferencePageForms.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTime>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "model/accounts/CClientPreferences.h"
#include "screens/preferences/HPropAutoOptionsPage.h"
#include "screens/preferences/HPropColumnOrderPage.h"
#include "screens/preferences/HPropDatePage.h"
#include "screens/preferences/HPropDuplicatePage.h"
#include "screens/preferences/HPropPrecisionPage.h"
#include "screens/preferences/HPropUrlPage.h"
#include "screens/preferences/HPropWashPage.h"
#include "ui/controls/DialogIds.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Returns the widget in its own type, so that creating it, giving it its id and storing it fit in
// one expression. The ids are the numbers OnInitPage later passes to AddToolTip, so the two places
// have to be changed together.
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

// The page's mark follows its model's.
void FollowModified(GPropertyPage* page, HPreferencePage& model) {
  // The callback holds a bare pointer to the page. That holds up because the page owns the model,
  // which is destroyed before the page's base part is. The constructors connect it before any
  // handler can run, so no change of the mark is missed.
  model.onModified = [page](bool modified) { page->SetModified(modified); };
}

// The entries of a list with their values as item data.
void Fill(QComboBox* combo, const std::vector<std::pair<std::string, int>>& entries, int selected) {
  // Clearing and refilling moves the current index, but the pages listen to activated, which a
  // combo box sends only for a user's choice, so a refill never reaches the model as one. The
  // handlers pass on the position in the list and not the item data, so the entries must stay in
  // the model's order. A selected index of -1 leaves the box with no choice.
  combo->clear();
  for (const auto& [text, value] : entries) combo->addItem(Q(text), value);
  combo->setCurrentIndex(selected);
}

}  // namespace

// ---------------------------------------------------------------------------
// URLs

CPropUrlPage::CPropUrlPage(CClientPreferences& prefs)
    : GPropertyPage(QObject::tr("URLs")), m_model(std::make_unique<HPropUrlPage>(prefs)) {
  FollowModified(this, *m_model);
  m_research = WithId(new QLineEdit(this), 1130);
  m_chart = WithId(new QLineEdit(this), 1131);
  // The two radio buttons share the page as parent, which makes them exclude each other without a
  // button group.
  m_default = WithId(new QRadioButton(tr("&Default Links"), this), 1132);
  m_user = WithId(new QRadioButton(tr("&User Defined Links:"), this), 1133);
  m_userPage = WithId(new QLineEdit(this), 1135);
  m_browse = WithId(new QPushButton(tr("&Browse"), this), 1084);
  auto* defaults = WithId(new QPushButton(tr("Use De&faults"), this), 1138);

  auto* layout = new QVBoxLayout(this);
  auto* researchLabel = new QLabel(tr("&Research Button - Uses this URL:"), this);
  // The buddy makes the label's Alt shortcut put the cursor in the edit field.
  researchLabel->setBuddy(m_research);
  auto* chartLabel = new QLabel(tr("C&harting Button - Uses this URL:"), this);
  chartLabel->setBuddy(m_chart);
  layout->addWidget(researchLabel);
  layout->addWidget(m_research);
  layout->addWidget(chartLabel);
  layout->addWidget(m_chart);
  layout->addWidget(m_default);
  auto* user = new QHBoxLayout;
  user->addWidget(m_user);
  user->addWidget(m_userPage, 1);
  user->addWidget(m_browse);
  layout->addLayout(user);
  layout->addWidget(defaults, 0, Qt::AlignRight);
  layout->addStretch();

  // textEdited is sent for typing only and not for setText, so the texts Show writes do not come
  // back as edits.
  connect(m_research, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->OnResearchEdited(t.toStdString()); });
  connect(m_chart, &QLineEdit::textEdited, this, [this](const QString& t) { m_model->OnChartEdited(t.toStdString()); });
  // Unlike the two fields above, typing here runs Show, so that the link choice, the patterns and
  // the Browse button follow what the model makes of the new page.
  connect(m_userPage, &QLineEdit::textEdited, this, [this](const QString& t) {
    m_model->OnUserPageEdited(t.toStdString());
    Show();
  });
  connect(m_default, &QRadioButton::clicked, this, [this] {
    m_model->OnDefaultLinks();
    Show();
  });
  connect(m_user, &QRadioButton::clicked, this, [this] {
    m_model->OnUserLinks();
    Show();
  });
  connect(m_browse, &QPushButton::clicked, this, [this] {
    m_model->OnBrowse();
    Show();
  });
  connect(defaults, &QPushButton::clicked, this, [this] {
    m_model->OnUseDefaults();
    Show();
  });
}

// Defined here and not in the header, because destroying the owned model needs its complete type;
// the same goes for the other pages.
CPropUrlPage::~CPropUrlPage() = default;

void CPropUrlPage::OnInitPage() {
  // The model is opened before Show, which reads the texts and the link choice from it.
  m_model->Open();
  Show();
  AddToolTip(1130, "Specify/Modify the URL to be used for the Research.");
  AddToolTip(1131, "Specify/Modify the URL to be used for the Charts.");
  AddToolTip(1132, "Select to use the default URLs.");
  AddToolTip(1133, "Select to use the user defined URLs.");
  AddToolTip(1138, "Switch to use default URLs.");
  AddToolTip(1135, "Select the Research page.");
  AddToolTip(1084, "Browse to select the page to be used as Research Page.");
  m_research->setFocus();
}

void CPropUrlPage::Show() {
  // Each text is set only when it differs, because setText moves the cursor to the end and clears
  // the undo history. A user typing in the middle of a field would otherwise be thrown to its end
  // after each key, as Show runs on every edit of the user page.
  if (m_research->text() != Q(m_model->ResearchPattern())) m_research->setText(Q(m_model->ResearchPattern()));
  if (m_chart->text() != Q(m_model->ChartPattern())) m_chart->setText(Q(m_model->ChartPattern()));
  if (m_userPage->text() != Q(m_model->UserPage())) m_userPage->setText(Q(m_model->UserPage()));
  (m_model->UserLinks() ? m_user : m_default)->setChecked(true);
  m_browse->setEnabled(m_model->BrowseEnabled());
}

bool CPropUrlPage::OnApply() { return m_model->OnApply(); }

// ---------------------------------------------------------------------------
// Wash Sales

CPropWashPage::CPropWashPage(CClientPreferences& prefs)
    : GPropertyPage(QObject::tr("Wash Sales")), m_model(std::make_unique<HPropWashPage>(prefs)) {
  FollowModified(this, *m_model);
  auto* box = new QGroupBox(tr("Enable/Disable Wash Sale Adjustments "), this);
  // On and Off have the group box as parent and so form one exclusive pair, apart from the options
  // pair further down.
  m_on = WithId(new QRadioButton(tr("O&n"), box), 1137);
  m_off = WithId(new QRadioButton(tr("O&ff"), box), 1136);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(tr("Wash Sales:"), box));
  row->addWidget(m_on);
  row->addWidget(m_off);
  row->addStretch();
  auto* inner = new QVBoxLayout(box);
  inner->addLayout(row);
  inner->addWidget(Note(tr("The IRS rules do not allow a loss from a wash sale to be deducted: the loss is added "
                           "to the cost of the position that caused the wash."),
                        box));
  // The options pair and the interval picker are kept in step with the
  // page's values; they are never shown.
  auto* hidden = new QWidget(box);
  // The separate parent matters: radio buttons exclude each other among the children of one
  // parent, so if these two were put straight into the box, checking one of them would uncheck the
  // visible On or Off.
  m_optionsOn = WithId(new QRadioButton(tr("On"), hidden), 1139);
  // The id 1138 also belongs to the Use Defaults button of the URLs page, so an id identifies a
  // control only within its own page.
  m_optionsOff = WithId(new QRadioButton(tr("Off"), hidden), 1138);
  // No signal of the picker or of the options pair is connected, so these controls display the
  // model's values and never change them.
  m_interval = WithId(new QTimeEdit(hidden), 1325);
  m_interval->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  auto* hiddenLayout = new QHBoxLayout(hidden);
  hiddenLayout->addWidget(new QLabel(tr("Wash Stock with Options:"), hidden));
  hiddenLayout->addWidget(m_optionsOn);
  hiddenLayout->addWidget(m_optionsOff);
  hiddenLayout->addWidget(m_interval);
  hidden->hide();
  inner->addWidget(hidden);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addStretch();

  connect(m_on, &QRadioButton::clicked, this, [this] {
    m_model->OnWashOn();
    Show();
  });
  connect(m_off, &QRadioButton::clicked, this, [this] {
    m_model->OnWashOff();
    Show();
  });
}

CPropWashPage::~CPropWashPage() = default;

void CPropWashPage::OnInitPage() {
  const HDateTime t = ParseWashLotInterval(m_model->IntervalText());
  // The interval is split into hours, minutes and seconds for the picker. A part out of range,
  // such as an hour of 24, would make the QTime invalid, and the picker would then keep the time
  // it had. It is set only here; Show leaves it alone.
  m_interval->setTime(QTime(t.GetHour(), t.GetMinute(), t.GetSecond()));
  Show();
  AddToolTip(1137, "Select to turn On the Wash Sale Adjustments.");
  AddToolTip(1136, "Select to turn Off the Wash Sale Adjustments.");
  AddToolTip(1325, "Select the time intervals to be used between two Fills.");
}

void CPropWashPage::Show() {
  (m_model->WashOn() ? m_on : m_off)->setChecked(true);
  (m_model->OptionsOn() ? m_optionsOn : m_optionsOff)->setChecked(true);
  // The casts give the list a single element type, without which the loop over two kinds of widget
  // would not compile.
  for (QWidget* w : {static_cast<QWidget*>(m_optionsOn), static_cast<QWidget*>(m_optionsOff),
                     static_cast<QWidget*>(m_interval)})
    w->setEnabled(m_model->HiddenControlsEnabled());
}

bool CPropWashPage::OnApply() { return m_model->OnApply(); }

// ---------------------------------------------------------------------------
// Date Preferences

CPropPreferencesPage::CPropPreferencesPage(CClientPreferences& prefs)
    : GPropertyPage(QObject::tr("Date Preferences")), m_model(std::make_unique<HPropDatePage>(prefs)) {
  FollowModified(this, *m_model);
  auto* box = new QGroupBox(tr("Wash Adjusted Dates"), this);
  // Created empty to hold its place and id in the layout; OnInitPage puts the text in.
  m_explanation = WithId(Note(QString(), box), 1071);
  m_adjusted = WithId(new QRadioButton(tr("Wash Adjusted Dates &On"), box), 1221);
  m_original = WithId(new QRadioButton(tr("Wash Adjusted Dates O&ff"), box), 1174);
  auto* inner = new QGridLayout(box);
  inner->addWidget(m_explanation, 0, 0, 1, 2);
  inner->addWidget(m_adjusted, 1, 0);
  inner->addWidget(Note(tr("This will show the Adjusted Dates and is recommended."), box), 1, 1);
  inner->addWidget(m_original, 2, 0);
  inner->addWidget(Note(tr("This will show the Original Dates and is helpful for audit review. "), box), 2, 1);
  inner->setColumnStretch(1, 1);
  m_choice = WithId(new QComboBox(this), 1648);
  auto* choiceLabel = new QLabel(tr("In Reports, for Date Acquired/Sold &show:"), this);
  choiceLabel->setBuddy(m_choice);
  auto* row = new QHBoxLayout;
  row->addWidget(choiceLabel);
  row->addWidget(m_choice);
  row->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(box);
  layout->addLayout(row);
  layout->addWidget(Note(tr("Open/Close is the default."), this));
  layout->addStretch();

  // Neither button runs Show afterwards: the click has already checked the right one, and the page
  // shows nothing else that depends on it.
  connect(m_adjusted, &QRadioButton::clicked, this, [this] { m_model->OnAdjustedDatesOn(); });
  connect(m_original, &QRadioButton::clicked, this, [this] { m_model->OnAdjustedDatesOff(); });
  // The index is the place in the entries that Fill put in, not the value stored with the item.
  connect(m_choice, &QComboBox::activated, this, [this](int index) { m_model->OnChoice(index); });
}

CPropPreferencesPage::~CPropPreferencesPage() = default;

void CPropPreferencesPage::OnInitPage() {
  m_model->Open();
  m_explanation->setText(Q(HPropDatePage::kExplanation));
  // The entries and the selection come from the opened model, so this has to follow Open. Show
  // does not touch this box again.
  Fill(m_choice, m_model->Entries(), m_model->SelectedEntry());
  Show();
  AddToolTip(1221, "Select to turn On the wash adjusted dates.");
  AddToolTip(1174, "Select to turn Off the wash adjusted dates.");
  AddToolTip(1648,
             "Choose Open/Close to use the opening and closing dates in the Acquired Date and Sold Date columns,\n"
             "or Buy/Sell to use the buy and sale dates there.");
}

// The model's flag is the reverse of the wording on the page: original dates being true checks the
// "Off" button, and false checks "On".
void CPropPreferencesPage::Show() { (m_model->OriginalDates() ? m_original : m_adjusted)->setChecked(true); }

bool CPropPreferencesPage::OnApply() { return m_model->OnApply(); }

// ---------------------------------------------------------------------------
// Decimal Precision

namespace {
QSlider* PrecisionSlider(QWidget* parent, int id) {
  auto* slider = WithId(new QSlider(Qt::Horizontal, parent), id);
  // The scale in PrecisionGroup runs to the same limit, which keeps its digits under the right
  // ticks.
  slider->setRange(0, HPropPrecisionPage::kMaxDigits);
  slider->setTickPosition(QSlider::TicksBelow);
  slider->setTickInterval(1);
  // The default page step of 10 is more than the whole range of 0 to 6, so a click beside the
  // handle would jump straight to an end.
  slider->setPageStep(1);
  return slider;
}

QGroupBox* PrecisionGroup(const QString& title, QLabel* label, QLabel* example, QSlider* slider, QWidget* parent) {
  auto* box = new QGroupBox(title, parent);
  // The labels and the slider were created on the page, so they are moved into the box that now
  // lays them out. The page keeps its pointers to them and goes on updating them in Show.
  label->setParent(box);
  example->setParent(box);
  slider->setParent(box);
  auto* layout = new QVBoxLayout(box);
  layout->addWidget(label);
  layout->addWidget(example);
  layout->addWidget(slider);
  // The scale "0 1 2 3 4 5 6" under the slider's ticks.
  auto* scale = new QHBoxLayout;
  // A stretch goes before each digit but the first, so seven digits get six equal gaps and the
  // outer two sit at the edges, like the slider's end ticks.
  for (int digit = 0; digit <= HPropPrecisionPage::kMaxDigits; ++digit) {
    if (digit > 0) scale->addStretch();
    scale->addWidget(new QLabel(QString::number(digit), box));
  }
  layout->addLayout(scale);
  return box;
}
}  // namespace

CPropPrecision::CPropPrecision(CClientPreferences& prefs)
    : GPropertyPage(QObject::tr("Decimal Precision")), m_model(std::make_unique<HPropPrecisionPage>(prefs)) {
  FollowModified(this, *m_model);
  m_standard = WithId(new QRadioButton(tr("&Standard Rounding (2 digits) - default"), this), 1517);
  m_custom = WithId(new QRadioButton(tr("&Custom Rounding (0 to 6 digits)"), this), 1518);
  m_screensLabel = WithId(new QLabel(this), 1341);
  m_screensExample = WithId(new QLabel(this), 1342);
  m_screens = PrecisionSlider(this, 1321);
  m_exportsLabel = WithId(new QLabel(this), 1343);
  m_exportsExample = WithId(new QLabel(this), 1072);
  m_exports = PrecisionSlider(this, 1323);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(tr("Digits of Accuracy (after the decimal point):"), this));
  layout->addWidget(m_standard);
  layout->addWidget(m_custom);
  auto* groups = new QHBoxLayout;
  groups->addWidget(PrecisionGroup(tr("For Screens:"), m_screensLabel, m_screensExample, m_screens, this));
  groups->addWidget(PrecisionGroup(tr("For Exports:"), m_exportsLabel, m_exportsExample, m_exports, this));
  layout->addLayout(groups);
  layout->addStretch();

  connect(m_standard, &QRadioButton::clicked, this, [this] {
    m_model->OnStandard();
    Show();
  });
  connect(m_custom, &QRadioButton::clicked, this, [this] {
    m_model->OnCustom();
    Show();
  });
  connect(m_screens, &QSlider::valueChanged, this, [this](int v) {
    // valueChanged is also sent when Show moves the slider, and this check tells the two cases
    // apart. If the user drags from 2 to 4, the model still has 2 and takes the 4. If Standard has
    // just set the model back to 2, Show moves the slider, 2 equals 2 and nothing more happens.
    // Without the check, a value set by the program would be reported to the model as the user's
    // choice.
    if (v == m_model->ScreensSlider()) return;
    m_model->OnScreensSlider(v);
    Show();
  });
  connect(m_exports, &QSlider::valueChanged, this, [this](int v) {
    if (v == m_model->ExportsSlider()) return;
    m_model->OnExportsSlider(v);
    Show();
  });
}

CPropPrecision::~CPropPrecision() = default;

void CPropPrecision::OnInitPage() {
  m_model->Open();
  // Show may move the sliders here, and their handlers then find the model's own value and return
  // at once.
  Show();
  AddToolTip(1517, "Select to use the standard Rounding(upto 2 decimal places).");
  AddToolTip(1518, "Select to use the custom Rounding.\nUse slider controls below to change the value.");
  AddToolTip(1321, "Change Precision to be used on Screens.");
  AddToolTip(1323, "Change Precision to be used while exporting data.");
}

void CPropPrecision::Show() {
  (m_model->Custom() ? m_custom : m_standard)->setChecked(true);
  // The model's digits must lie within the slider's range. With the slider at 2, a value of 9
  // would be cut to 6, differ from the model and be written back to it as if the user had chosen
  // it.
  m_screens->setValue(m_model->ScreensSlider());
  m_exports->setValue(m_model->ExportsSlider());
  m_screens->setEnabled(m_model->SlidersEnabled());
  m_exports->setEnabled(m_model->SlidersEnabled());
  // Label and example are built from the model's digits and not from the slider, so they match
  // what will be applied even while the sliders are disabled.
  m_screensLabel->setText(Q(HPropPrecisionPage::DigitsLabel(m_model->ScreensSlider())));
  m_screensExample->setText(Q(HPropPrecisionPage::ExampleLabel(m_model->ScreensSlider())));
  m_exportsLabel->setText(Q(HPropPrecisionPage::DigitsLabel(m_model->ExportsSlider())));
  m_exportsExample->setText(Q(HPropPrecisionPage::ExampleLabel(m_model->ExportsSlider())));
}

bool CPropPrecision::OnApply() { return m_model->OnApply(); }

// ---------------------------------------------------------------------------
// Column Controls

CPropColumnOrder::CPropColumnOrder(CClientPreferences& prefs, PreferenceSheetFlags& flags, int currentViewId)
    : GPropertyPage(QObject::tr("Column Controls")),
      m_model(std::make_unique<HPropColumnOrderPage>(prefs, flags)),
      m_currentViewId(currentViewId) {
  FollowModified(this, *m_model);
  m_screen = WithId(new QComboBox(this), 1365);
  m_firstColumn = WithId(new QComboBox(this), 1361);
  m_firstSort = WithId(new QComboBox(this), 1362);
  m_secondColumn = WithId(new QComboBox(this), 1363);
  m_secondSort = WithId(new QComboBox(this), 1364);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Note(tr("To change the name of the first or second column, use the controls below. To change "
                            "the sort order while viewing a screen, click on the heading name."),
                         this));
  auto* screen = new QFormLayout;
  screen->addRow(tr("Select Screen &View:"), m_screen);
  layout->addLayout(screen);
  // Builds one group for a column and its sort order and moves both boxes into it. It is used for
  // the first and the second column, so the two groups stay alike apart from their texts and
  // shortcut letters.
  auto column = [this](const QString& title, QComboBox* col, QComboBox* sort, const QString& colText,
                       const QString& sortText) {
    auto* box = new QGroupBox(title, this);
    auto* form = new QFormLayout(box);
    col->setParent(box);
    sort->setParent(box);
    form->addRow(colText, col);
    form->addRow(sortText, sort);
    return box;
  };
  layout->addWidget(column(tr("Define the 1st Column:"), m_firstColumn, m_firstSort, tr("&Make this Column:"),
                           tr("Default &Sort:")));
  layout->addWidget(column(tr("Define the 2nd Column:"), m_secondColumn, m_secondSort, tr("Make this C&olumn:"),
                           tr("Default So&rt:")));
  layout->addStretch();

  // Another screen brings its own columns and sort orders, so Show refills all four boxes below.
  connect(m_screen, &QComboBox::activated, this, [this](int i) {
    m_model->OnScreenChange(i);
    Show();
  });
  // A new first column can affect the other boxes, so everything is read back from the model and
  // not just this box.
  connect(m_firstColumn, &QComboBox::activated, this, [this](int i) {
    m_model->OnFirstColumn(i);
    Show();
  });
  connect(m_secondColumn, &QComboBox::activated, this, [this](int i) {
    m_model->OnSecondColumn(i);
    Show();
  });
  // A sort order changes nothing else on the page, and its box already shows the choice, so Show
  // is not needed.
  connect(m_firstSort, &QComboBox::activated, this, [this](int i) { m_model->OnFirstSort(i); });
  connect(m_secondSort, &QComboBox::activated, this, [this](int i) { m_model->OnSecondSort(i); });
}

CPropColumnOrder::~CPropColumnOrder() = default;

void CPropColumnOrder::OnInitPage() {
  // The view id was only stored by the constructor; the model gets it here and then supplies the
  // screen to start with.
  m_model->Open(m_currentViewId);
  // The list of screens is filled once, and Show only moves its selection. The four other lists
  // are refilled on each Show, because they depend on the screen.
  Fill(m_screen, m_model->ScreenEntries(), m_model->ScreenIndex());
  Show();
  AddToolTip(1365, "Select a view to customize the column preferences.");
  AddToolTip(1361, "Select the First Column.");
  AddToolTip(1362, "Select the Sorting to be applied on first column.");
  AddToolTip(1363, "Select the Second Column.");
  AddToolTip(1364, "Select the Sorting to be applied on second column.");
}

void CPropColumnOrder::Show() {
  m_screen->setCurrentIndex(m_model->ScreenIndex());
  // Both column boxes get the same entries and differ only in the selected index. Refilling is
  // fine even while the handler of one of these boxes is running, since Fill sends no activated
  // signal.
  Fill(m_firstColumn, m_model->ColumnEntries(), m_model->FirstColumnIndex());
  Fill(m_secondColumn, m_model->ColumnEntries(), m_model->SecondColumnIndex());
  Fill(m_firstSort, m_model->SortEntries(), m_model->FirstSortIndex());
  Fill(m_secondSort, m_model->SortEntries(), m_model->SecondSortIndex());
  // The drop-downs a little wider than their widest text.
  for (QComboBox* combo : {m_firstColumn, m_secondColumn}) {
    int widest = 0;
    for (int i = 0; i < combo->count(); ++i)
      widest = std::max(widest, combo->fontMetrics().horizontalAdvance(combo->itemText(i)));
    // This widens the list that drops down and leaves the closed box as it is. With a widest text
    // of 120 pixels and an average character of 7, the list gets at least 120 + 10 + 14 = 144
    // pixels. An empty box still gets the margin.
    combo->view()->setMinimumWidth(widest + 10 + combo->fontMetrics().averageCharWidth() * 2);
  }
}

bool CPropColumnOrder::OnApply() { return m_model->OnApply(); }

// ---------------------------------------------------------------------------
// Duplicates

CPropDuplicateTrans::CPropDuplicateTrans(CClientPreferences& prefs)
    : GPropertyPage(QObject::tr("Duplicates")), m_model(std::make_unique<HPropDuplicatePage>(prefs)) {
  FollowModified(this, *m_model);
  m_show = WithId(new QRadioButton(tr("&Show Duplicates"), this), 1374);
  m_hide = WithId(new QRadioButton(tr("&Hide Duplicates"), this), 1375);
  m_update = WithId(new QPushButton(tr("&Update"), this), 1546);
  // Flat, with a hand cursor and link colours, the button reads as a link but keeps a button's
  // keyboard handling and enabled state.
  m_update->setFlat(true);
  m_update->setCursor(Qt::PointingHandCursor);
  // A link: blue, also under the pointer.
  QPalette link = m_update->palette();
  // The disabled group is left out, so that the text keeps its usual greyed look when Show
  // disables the button.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    link.setColor(group, QPalette::ButtonText, QColor(0, 0, 0xFF));
  m_update->setPalette(link);
  auto* layout = new QGridLayout(this);
  layout->addWidget(Note(tr("Manage the display of duplicate transactions here. Designate duplicates Ignore, or "
                            "delete them, with Find/Edit Duplicate Transactions."),
                         this),
                    0, 0, 1, 2);
  layout->addWidget(m_show, 1, 0);
  layout->addWidget(Note(tr("Duplicate transactions are shown in the views and counted in the reports."), this), 1, 1);
  layout->addWidget(m_hide, 2, 0);
  layout->addWidget(Note(tr("Duplicate transactions are hidden and left out of the views and reports."), this), 2, 1);
  layout->addWidget(m_update, 3, 0, Qt::AlignLeft);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(4, 1);

  connect(m_show, &QRadioButton::clicked, this, [this] { m_model->OnShow(); });
  connect(m_hide, &QRadioButton::clicked, this, [this] {
    // Show reads the choice back afterwards, so if the model has kept duplicates shown, the check
    // mark returns to the first button.
    m_model->OnHide();
    Show();
  });
  connect(m_update, &QPushButton::clicked, this, [this] { m_model->OnUpdate(); });
}

CPropDuplicateTrans::~CPropDuplicateTrans() = default;

void CPropDuplicateTrans::OnInitPage() {
  Show();
  AddToolTip(1374, "Select to show the Duplicate Transactions.");
  AddToolTip(1375, "Select to hide the Duplicate Transactions.");
  AddToolTip(1546, "Select update the Duplicate Transactions Data.");
}

// Besides the choice, this sets which controls can be used. Without a finder a stored choice of
// Hide still appears checked, although disabled, and the user can change it to Show but not back.
void CPropDuplicateTrans::Show() {
  (m_model->ShowDuplicates() ? m_show : m_hide)->setChecked(true);
  // Hide and Update need the finder.
  m_hide->setEnabled(HPropDuplicatePage::HasFinder());
  m_update->setEnabled(HPropDuplicatePage::HasFinder());
}

bool CPropDuplicateTrans::OnApply() {
  // The result is kept while Show runs, so the page displays the model's state after a failed
  // apply as well as after a successful one.
  const bool ok = m_model->OnApply();
  Show();
  return ok;
}

// ---------------------------------------------------------------------------
// Options

CPropAutoOptions::CPropAutoOptions(CClientPreferences& prefs)
    : GPropertyPage(QObject::tr("Options")), m_model(std::make_unique<HPropAutoOptionsPage>(prefs)) {
  FollowModified(this, *m_model);
  m_automatic = WithId(new QRadioButton(tr("&Automatically Expire"), this), 1919);
  m_manual = WithId(new QRadioButton(tr("&Manually Exercise/Assign/Expire"), this), 1920);
  auto* layout = new QGridLayout(this);
  // The note spans both columns, while each choice below it has its explanation beside it in the
  // second column, which takes the spare width.
  layout->addWidget(Note(Q(HPropAutoOptionsPage::kNote), this), 0, 0, 1, 2);
  layout->addWidget(m_automatic, 1, 0);
  layout->addWidget(Note(tr("Automatically close expired Options. "), this), 1, 1);
  layout->addWidget(m_manual, 2, 0);
  layout->addWidget(Note(tr("Manually close expired Options by using the Tools menu."), this), 2, 1);
  layout->setColumnStretch(1, 1);
  layout->setRowStretch(3, 1);
  // The click has already checked the button, so only the model needs to be told.
  connect(m_automatic, &QRadioButton::clicked, this, [this] { m_model->OnAutomatic(); });
  connect(m_manual, &QRadioButton::clicked, this, [this] { m_model->OnManual(); });
}

CPropAutoOptions::~CPropAutoOptions() = default;

void CPropAutoOptions::OnInitPage() { Show(); }

// Checking a button from here does not send clicked, so displaying the stored choice never counts
// as a change.
void CPropAutoOptions::Show() { (m_model->Automatic() ? m_automatic : m_manual)->setChecked(true); }

bool CPropAutoOptions::OnApply() { return m_model->OnApply(); }
