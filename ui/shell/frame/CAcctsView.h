#pragma once
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "ui/shell/frame/GScreenView.h"
#include "ui/shell/frame/ScreenPrintFlow.h"

class GChoiceComboBox;
class HReportHeader;
class QAbstractButton;
class QLabel;

// The Accounts screen (view 126): the current client's accounts in a box, the
// chosen account's information, the tasks done per account (add, modify,
// delete, sync) and the links to the other screens' tasks, and the printing
// of the Gain/Loss Status Summary. The screen model HAccountsScreen fills
// the box and the fields; the view keeps the program's account choice in
// step with its box.
class CAcctsView : public GScreenView, public ICommandTarget {
 public:
  // Control ids of the form.
  enum : int {
    kAccountBox = 1942,
    kAccountsLabel = 1023,
    kInfoTitle = 1127,
    kTasksTitle = 1128,
    kAccountTitle = 1019,
    kSync = 1286,
    kModify = 1291,
    kAdd = 1289,
    kDelete = 1010,
    kLinkWashSale = 1143,
    kLinkSyncRange = 1140,
    kLinkReconcile = 1148,
    kLinkAllGroups = 1125,
    kLinkScheduleD = 1124,
    kLinkManualGroups = 1126,
    kLinkAddTransaction = 1134,
    kLinkReportPrefs = 1451,
  };
  // Commands the view takes or sends.
  enum : int {
    kCmdTransactionsAdd = 32794,
    kCmdReconcileGainLoss = 32874,
    kCmdShowScheduleD = 32795,
    kCmdShowGroupDetails = 32796,
    kCmdShowWashSales = 32817,
    kCmdManualGrouping = 32807,
    kCmdReportPreferences = 32825,
    kCmdSyncDateRange = 32804,
  };

  explicit CAcctsView(QWidget* parent = nullptr);
  ~CAcctsView() override;
  // Makes the Accounts screen the frame's screen 126.
  static void Register(CMainFrame& frame);

  // ScreenView.
  void OnInitialUpdate() override;
  void OnActivateView(bool active) override;
  void RefreshScreen() override;
  // HViewHost: the box follows the program's account choice.
  void SyncFromCriteria() override;

  // ICommandTarget: Edit > Account(s) - Add, Print, Print Preview, the
  // preview's Print, and the total pane.
  bool OnCommand(int id) override;
  bool OnUpdateCommand(int id, CommandState& state) override;

  // The buttons' actions (also what a click does).
  void OnAdd();
  void OnModify();
  void OnDelete();
  void OnLink(int id);

  GChoiceComboBox* AccountBox() const { return m_box; }
  QAbstractButton* Button(int id) const;
  QLabel* Field(int id) const;
  QLabel* AccountTitle() const { return m_title; }
  const std::string& StatusText() const { return m_statusText; }
  const std::string& ChosenName() const { return m_chosenName; }
  int ChosenId() const { return m_chosenId; }
  bool IsSyncing() const { return m_syncing; }
  // The Gain/Loss Status Summary's print jobs.
  ScreenPrintFlow& PrintFlow() { return m_Print; }

  static constexpr const char* kPortraitWarning =
      "Print setup specifies Portrait layout. QM does not support it for the Status Summary Report; it will be "
      "printed in Landscape layout.";
  static constexpr const char* kWashSaleNotForM2M = "Wash Sale Report is not available for Mark to Market accounts.";
  static constexpr const char* kNoAccountTitle = "Account needs to be created";

 protected:
  void RegisterControls() override;
  HPage* CreatePage() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnAccountChanged();
  void SelectName(const std::string& name);
  void SetStatusCount(int count);
  void UpdateLinks();
  // A new report with its labels edited; null when cancelled.
  std::shared_ptr<platform::PageCountModel> MakeStatusSummarySource();
  bool EditStatusSummaryLabels(HReportHeader& header);

  GChoiceComboBox* m_box = nullptr;
  QLabel* m_title = nullptr;
  std::map<int, QAbstractButton*> m_buttons;
  std::map<int, QLabel*> m_fields;
  std::string m_chosenName;
  int m_chosenId = 0;
  bool m_syncing = true;
  std::string m_statusText;
  ScreenPrintFlow m_Print;
};
