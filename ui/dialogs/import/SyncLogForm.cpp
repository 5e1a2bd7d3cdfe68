// "Sync Logging": the OFX log switched on or off.
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

#include "import/sync/CSyncLogDialog.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {
namespace {

// Offers two exclusive radio buttons and passes the one switched on to the model. The model starts
// first, the buttons then take their state from it, and only after that are their signals
// connected. OK and Cancel just call the model.
class SyncLogForm : public ImportPageForm {
 public:
  SyncLogForm(CSyncLogDialog& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    // Must run before GetSelectedRadio() is read below, so that the buttons show the model's
    // initial state.
    m.OnInitDialog();
    auto* layout = new QVBoxLayout(this);
    auto* start = new QRadioButton(tr("Start Logging results to file"), this);
    SetDialogId(start, CSyncLogDialog::kStartRadio);
    auto* stop = new QRadioButton(tr("Stop Logging results to file"), this);
    SetDialogId(stop, CSyncLogDialog::kStopRadio);
    layout->addWidget(start);
    layout->addWidget(stop);
    (m.GetSelectedRadio() == CSyncLogDialog::kStopRadio ? stop : start)->setChecked(true);
    // Connected after the initial setChecked(), which therefore is not reported back as a choice
    // of the user. Of the two signals a switch emits, only the "on" one counts.
    connect(start, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.SelectRadio(CSyncLogDialog::kStartRadio);
    });
    connect(stop, &QRadioButton::toggled, this, [this](bool on) {
      if (on) m.SelectRadio(CSyncLogDialog::kStopRadio);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = MakeButton(tr("OK"), 1, [this] { m.OnOK(); });
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(MakeButton(tr("Cancel"), 2, [this] { m.OnCancel(); }));
    layout->addLayout(buttons);
    (m.GetSelectedRadio() == CSyncLogDialog::kStopRadio ? stop : start)->setFocus();
  }

 private:
  CSyncLogDialog& m;
};

}  // namespace

std::unique_ptr<QDialog> MakeSyncLogForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<SyncLogForm>(static_cast<CSyncLogDialog&>(model), parent);
}

}  // namespace qmui
