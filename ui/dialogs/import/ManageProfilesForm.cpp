// "Manage Import Rules": the stored import profiles, deleted, exported to
// and imported from exchange files.
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "import/wizard/CManageImpProfileDlg.h"
#include "ui/controls/DialogIds.h"
#include "ui/dialogs/import/ImportForms.h"
#include "ui/dialogs/import/ImportPageForm.h"

namespace qmui {

// How the form asks for the exchange file: the desktop's file dialogs, or
// what tests install (title, suggested name; empty: cancelled).
std::function<std::string(bool save, const std::string& title, const std::string& suggested)>& ProfileFileChooser() {
  // Returned by reference, so assigning to the result installs a chooser and assigning an empty
  // function brings back the desktop's dialogs.
  static std::function<std::string(bool, const std::string&, const std::string&)> chooser;
  return chooser;
}

namespace {

// Returns the chosen path, or an empty string when the user cancels. An installed chooser replaces
// all that follows, so its answer is passed on without the filter or the default extension.
std::string ChooseFile(QWidget* parent, bool save, const std::string& title, const std::string& suggested) {
  if (ProfileFileChooser()) return ProfileFileChooser()(save, title, suggested);
  const QString filter = Q(CManageImpProfileDlg::kFileFilter);
  const QString path = save ? QFileDialog::getSaveFileName(parent, Q(title), Q(suggested), filter)
                            : QFileDialog::getOpenFileName(parent, Q(title), QString(), filter);
  QString chosen = path;
  // A cancelled dialog must stay an empty string; with an extension added it would look like a
  // file name to OnExport.
  if (save && !chosen.isEmpty() && !chosen.contains('.'))
    chosen += QStringLiteral(".") + Q(CManageImpProfileDlg::kDefaultExtension);
  return S(chosen);
}

// The list is a copy of the model's rows, rebuilt after every button action. Ticks therefore have
// to reach the model at once through SetChecked, or the next rebuild would lose them.
class ManageProfilesForm : public ImportPageForm {
 public:
  ManageProfilesForm(CManageImpProfileDlg& model, QWidget* parent) : ImportPageForm(model, parent), m(model) {
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("List of Profiles:"), this);
    SetDialogId(group, 1681);
    auto* inner = new QVBoxLayout(group);
    m_List = new QTreeWidget(group);
    SetDialogId(m_List, 1679);
    m_List->setRootIsDecorated(false);
    m_List->setHeaderLabels({tr("Profile Name"), tr("Created"), tr("Last Used"), tr("Broker")});
    m_List->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    inner->addWidget(m_List);
    layout->addWidget(group, 1);
    auto* buttons = new QHBoxLayout;
    // OnImport is called even after a cancelled dialog, then with an empty path.
    buttons->addWidget(MakeButton(tr("Import"), 1680, [this] {
      m.OnImport(ChooseFile(this, false, CManageImpProfileDlg::kImportTitle, ""));
    }));
    buttons->addWidget(MakeButton(tr("Delete"), 1754, [this] { m.OnDelete(); }));
    buttons->addWidget(MakeButton(tr("Export"), 1700, [this] {
      // Asked before the dialog opens, so the user is not made to choose a file for an export that
      // cannot take place.
      if (m.CanExport())
        m.OnExport(ChooseFile(this, true, CManageImpProfileDlg::kExportTitle, CManageImpProfileDlg::kDefaultExportName));
    }));
    buttons->addStretch(1);
    buttons->addWidget(MakeButton(tr("Close"), 2, [this] { m.OnCancel(); }));
    layout->addLayout(buttons);
    // The check box sits in column 0, so changes to other columns are ignored. The item's position
    // serves as the model's row index, which holds because Refresh adds the rows in order and the
    // list is not sorted; turning on sorting would break it.
    connect(m_List, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
      if (column != 0) return;
      m.SetChecked(m_List->indexOfTopLevelItem(item), item->checkState(0) == Qt::Checked);
    });
    resize(620, 380);
    Refresh();
    m_List->setFocus();
  }

 protected:
  void Refresh() override {
    // Keeps itemChanged from sending the model its own state while the list is rebuilt. Only the
    // widget's signals are blocked, so the view still follows its data.
    const QSignalBlocker block(m_List);
    m_List->clear();
    for (const auto& row : m.Rows()) {
      auto* item = new QTreeWidgetItem({Q(row.name), Q(row.created), Q(row.lastUsed), Q(row.broker)});
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
      m_List->addTopLevelItem(item);
    }
    // The rebuild drops the current item, so the first row becomes current again after each
    // action.
    if (m_List->topLevelItemCount() > 0) m_List->setCurrentItem(m_List->topLevelItem(0));
  }

 private:
  CManageImpProfileDlg& m;
  QTreeWidget* m_List;
};

}  // namespace

// The unchecked cast relies on the form table pairing this factory with CManageImpProfileDlg.
std::unique_ptr<QDialog> MakeManageProfilesForm(WizardPageModel& model, QWidget* parent) {
  return std::make_unique<ManageProfilesForm>(static_cast<CManageImpProfileDlg&>(model), parent);
}

}  // namespace qmui
