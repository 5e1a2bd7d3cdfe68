// "Change Sync Date Range": per account the sync method, the date range and
// the days per request.
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include "core/HDateTime.h"
#include "import/sync/SyncSettingsDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/controls/GDateCell.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// Unpacks a stored date for the pickers. Only year, month and day are carried over, so a time of
// day held in the packed value is dropped on the way to the screen.
QDate ToDate(PackedTime value) {
  const HDateTime time(value);
  return QDate(time.GetYear(), time.GetMonth(), time.GetDay());
}

// The way back from a picker to the model. The packed value is built from year, month and day
// alone, so two picks of the same day give the same value.
PackedTime FromDate(const QDate& date) { return HDateTime(date.year(), date.month(), date.day()).GetValue(); }

// Widgets and model are kept in step in two directions: signal handlers pass a change to the model
// and then call AfterAction, while Refresh copies the model's state back into the widgets. State
// is held in the model, so a new control needs both a handler and a line in Refresh.
class SyncSettingsForm : public ImportPageForm {
 public:
  SyncSettingsForm(SyncSettingsDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    const std::pair<int, const char*> tips[] = {
        {SyncSettingsDlg::kManualEnd, "End date for manual sync date range."},
        {SyncSettingsDlg::kAutoEnd, "End date for automatic sync date range."},
        {SyncSettingsDlg::kManualStart, "Start date for manual sync date range."},
        {SyncSettingsDlg::kAutoStart, "Start date for automatic sync date range."},
        {SyncSettingsDlg::kAccountList, "List of accounts having sync support."},
        {SyncSettingsDlg::kAutomaticRadio, "Select this if you want QM to automatically decide sync date range."},
        {SyncSettingsDlg::kManualRadio, "Select this if you want to manually deicide sync date range."},
        {1, "Press to save the changes and close the dialog."},
        {2, "Press to close the dialog without saving changes."}};
    for (const auto& [id, text] : tips) m_ToolTips.SetToolTip(id, text);
    // This has to come before the widgets are built, because the account list below and the
    // closing Refresh both read what the model has set up.
    m.OnInitDialog();

    auto* layout = new QVBoxLayout(this);
    auto* accountRow = new QHBoxLayout;
    accountRow->addWidget(new QLabel(tr("For Account:"), this));
    m_Accounts = new QComboBox(this);
    SetDialogId(m_Accounts, SyncSettingsDlg::kAccountList);
    // Items go in by the order of m.Accounts(), because SelectAccount and GetSelection exchange
    // positions in this list and not ids. Sorting the box alone would select the wrong account.
    for (const auto& [id, name] : m.Accounts()) m_Accounts->addItem(Q(name));
    accountRow->addWidget(m_Accounts, 1);
    layout->addLayout(accountRow);

    auto* range = new QGroupBox(tr("Sync Range:"), this);
    auto* grid = new QGridLayout(range);
    m_Auto = new QRadioButton(tr("&Automatic"), range);
    SetDialogId(m_Auto, SyncSettingsDlg::kAutomaticRadio);
    m_Manual = new QRadioButton(tr("&Manual"), range);
    SetDialogId(m_Manual, SyncSettingsDlg::kManualRadio);
    grid->addWidget(new QLabel(tr("From:"), range), 0, 1);
    grid->addWidget(new QLabel(tr("To:"), range), 0, 2);
    grid->addWidget(m_Auto, 1, 0);
    grid->addWidget(m_Manual, 2, 0);
    // Each entry is control id, grid row, grid column. The manual end date, for example, lands in
    // row 2, column 2, beside the Manual radio and under "To:".
    const int pickers[][3] = {{SyncSettingsDlg::kAutoStart, 1, 1},
                              {SyncSettingsDlg::kAutoEnd, 1, 2},
                              {SyncSettingsDlg::kManualStart, 2, 1},
                              {SyncSettingsDlg::kManualEnd, 2, 2}};
    for (const auto& p : pickers) {
      auto* edit = new GDateCell(range);
      edit->setCalendarPopup(true);
      edit->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
      SetDialogId(edit, p[0]);
      grid->addWidget(edit, p[1], p[2]);
      m_Pickers[p[0]] = edit;
      // The id is copied because p refers into a local array that is gone once the constructor
      // returns, while the handler runs long after.
      const int control = p[0];
      connect(edit, &QDateEdit::dateChanged, this, [this, control](const QDate& date) {
        const PackedTime value = FromDate(date);
        // The automatic end date has no branch here: a change to it stores nothing in the model
        // and only AfterAction runs.
        if (control == SyncSettingsDlg::kAutoStart) m.SetAutoStart(value);
        else if (control == SyncSettingsDlg::kManualStart) m.SetManualStart(value);
        else if (control == SyncSettingsDlg::kManualEnd) m.SetManualEnd(value);
        AfterAction();
      });
    }
    layout->addWidget(range);

    auto* requests = new QGroupBox(tr("Request Manager:"), this);
    auto* requestRows = new QGridLayout(requests);
    requestRows->addWidget(new QLabel(tr("Days/Request:"), requests), 0, 0);
    m_Slider = new QSlider(Qt::Horizontal, requests);
    m_Slider->setRange(SyncSettingsDlg::kSliderMin, SyncSettingsDlg::kSliderMax);
    m_Slider->setTickPosition(QSlider::TicksBelow);
    m_Slider->setPageStep(1);
    SetDialogId(m_Slider, SyncSettingsDlg::kSlider);
    requestRows->addWidget(m_Slider, 0, 1, 1, SyncSettingsDlg::kSliderMax);
    // The slider position doubles as the grid column. The slider starts at column 1 and spans
    // kSliderMax columns, so the label of position 3 sits in column 3 beneath it. Column 0 belongs
    // to the captions, which is why positions have to start at 1 or above.
    for (int position = SyncSettingsDlg::kSliderMin; position <= SyncSettingsDlg::kSliderMax; ++position)
      requestRows->addWidget(new QLabel(Q(SyncSettingsDlg::TickLabel(position)), requests), 1, position,
                             Qt::AlignHCenter);
    requestRows->addWidget(new QLabel(tr("Requests/Range:"), requests), 2, 0);
    m_Count = new QLabel(requests);
    SetDialogId(m_Count, SyncSettingsDlg::kRequestCount);
    requestRows->addWidget(m_Count, 2, 1, 1, 2);
    requestRows->addWidget(new QLabel(tr("If the download times out, reduce Days/Request."), requests), 3, 0, 1,
                           SyncSettingsDlg::kSliderMax + 1);
    layout->addWidget(requests);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The ids 1 and 2 tie the buttons to their tooltips above, and Refresh finds OK again through
    // Button(1), so the numbers must agree in all three places.
    QPushButton* ok = MakeButton(tr("&OK"), 1, [this] { m.OnOK(); });
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(tr("&Cancel"), 2, [this] { m.OnCancel(); }));
    layout->addLayout(buttons);

    // Connected only after the box is filled: adding the first item to an empty combo box makes it
    // current and emits this signal, which would select account 0 over the model's own selection.
    connect(m_Accounts, &QComboBox::currentIndexChanged, this, [this](int index) {
      m.SelectAccount(index);
      AfterAction();
    });
    // Changing the method toggles both radios, one off and one on. Only the one going on tells the
    // model, so the choice is not reported by the radio being left.
    connect(m_Auto, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.OnAutomatic();
      AfterAction();
    });
    connect(m_Manual, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.OnManual();
      AfterAction();
    });
    connect(m_Slider, &QSlider::valueChanged, this, [this](int position) {
      m.SetSliderPosition(position);
      AfterAction();
    });
    // Comes last because Refresh touches every widget made above, the OK button included.
    Refresh();
    m_Accounts->setFocus();
  }

 protected:
  void Refresh() override {
    // Setting a value emits the same signals as a user's change, so without the blockers the
    // model's state would be sent back to it as new input. They hold until the function returns.
    const QSignalBlocker b1(m_Accounts), b2(m_Auto), b3(m_Manual), b4(m_Slider);
    m_Accounts->setCurrentIndex(m.GetSelection());
    m_Auto->setChecked(m.GetMethod() == SyncSettingsDlg::kAutomatic);
    m_Manual->setChecked(m.GetMethod() == SyncSettingsDlg::kManual);
    for (auto& [control, edit] : m_Pickers) {
      const QSignalBlocker block(edit);
      const SyncSettingsDlg::Picker& picker = m.GetPicker(control);
      // The limits are set before the date because the editor forces a date into its current
      // range. If the old maximum were June 30 and the new one December 31, setting September 15
      // first would leave June 30 showing. A zero limit is not applied, and the editor keeps the
      // one it had.
      if (picker.minimum) edit->setMinimumDate(ToDate(picker.minimum));
      if (picker.maximum) edit->setMaximumDate(ToDate(picker.maximum));
      edit->setDate(ToDate(picker.value));
      edit->setReadOnly(picker.readOnly);
      edit->setEnabled(!picker.readOnly);
    }
    m_Slider->setValue(m.GetSliderPosition());
    m_Count->setText(Q(m.GetRequestCount()));
    Button(1)->setEnabled(m.IsOkEnabled());
  }

 private:
  SyncSettingsDlg& m;
  QComboBox* m_Accounts;
  QRadioButton* m_Auto;
  QRadioButton* m_Manual;
  // Keyed by control id, the same key that GetPicker takes. The editors belong to their Qt parent;
  // the map only points to them.
  std::map<int, QDateEdit*> m_Pickers;
  QSlider* m_Slider;
  QLabel* m_Count;
};

}  // namespace

// The cast is not checked, so the caller must pass a SyncSettingsDlg. The form keeps a reference
// to it, so the model has to outlive the form.
std::unique_ptr<QDialog> MakeSyncSettingsForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<SyncSettingsForm>(static_cast<SyncSettingsDlg&>(model), parent);
}

}  // namespace qmui
