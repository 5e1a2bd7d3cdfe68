// The File pop-up of the frame's menu bar and the print and preview menus of
// the toolbar's drop-down buttons.
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "core/AppState.h"
#include "ui/shell/frame/CMainFrame.h"
#include "ui/shell/frame/FileCommands.h"

namespace {
// The text is a bare pointer, read only while the menus are being built: tr() makes a QString of
// it as its action is made. A string put together on the spot therefore need only last until the
// end of the call that takes the list. A separator's text is not read and may be null.
struct Item {
  int id;          // 0: a separator line
  const char* text;
};
}  // namespace

// Items stand in the order of the calls below, and a sub-menu takes its place in the parent at the
// moment subMenu runs, so moving a call moves the entry. The lambdas capture the frame and nothing
// local by reference, apart from the ids and menus copied into their slots, which outlive this
// method.
void CMainFrame::BuildFileMenu(QMenu* file) {
  using C = CFileCommands;
  // A sub-menu whose items follow their rules when it opens.
  auto subMenu = [this](QMenu* parent, const QString& title, const char* name) {
    QMenu* menu = parent->addMenu(title);
    menu->setObjectName(QString::fromLatin1(name));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    return menu;
  };
  // Appends to whatever the menu already holds, so one menu can be filled in several goes with
  // sub-menus or aliases between them.
  auto fill = [this](QMenu* menu, std::initializer_list<Item> items) {
    for (const Item& item : items) {
      if (item.id == 0)
        menu->addSeparator();
      else
        menu->addAction(MakeAction(item.id, tr(item.text)));
    }
  };
  // The same command under a text of its own in a second menu.
  auto alias = [this](QMenu* menu, int id, const char* text) {
    // The id goes both into the action's data and into the slot, so this second entry routes the
    // same command as the one made by MakeAction.
    QAction* action = menu->addAction(tr(text));
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { RouteCommand(id); });
  };

  fill(file, {{C::kCmdEmptyDatabase, "New (&Empty current dB)"}, {C::kCmdBuildDatabase, "New (&Build new dB)"}});
  fill(subMenu(file, tr("&Open (Restore Backup)"), "OpenMenu"),
       {{C::kCmdRestoreBackup, "&Replace with QM 3.X Backup File"},
        {C::kCmdAppendBackup, "&Append from QM 3.X Backup File"},
        {C::kCmdAppendOldData, "Append from QM &2.X Database File"}});
  fill(subMenu(file, tr("Save &As (Backup)"), "SaveAsMenu"),
       {{C::kCmdBackupNoPasswords, "&Remove Passwords && Account Numbers, Save Database"},
        {C::kCmdBackupWithPasswords, "Re&tain Passwords, Save Database"}});
  file->addSeparator();

  // The transactions item is added apart from the list because an Item has no place for a key
  // sequence, and this one answers to Ctrl+I.
  QMenu* import = subMenu(file, tr("&Import"), "ImportMenu");
  import->addAction(MakeAction(C::kCmdImportTransactions, tr("&Transactions File (CSV, TXT, QIF, QFX, OFX etc)"),
                               QKeySequence(Qt::CTRL | Qt::Key_I)));
  fill(import, {{C::kCmdImportBrowserData, "&Web Browser Data (broker list)"},
                {0, nullptr},
                {C::kCmdProfileManager, "Import &Rules/Profile Manager"},
                {0, nullptr},
                {C::kCmdPricesFromWeb, "&Prices Update from the Web"},
                {C::kCmdRatesFromWeb, "C&urrency Rates Update from the Web"},
                {C::kCmdCorpActionsFromWeb, "C&orporate Actions from the Web"},
                {0, nullptr},
                {C::kCmdImportSymbolFile, "&Symbol Details from a File "},
                {C::kCmdImportPriceFile, "Prices && &Currency Rates from a File"},
                {C::kCmdImportCorpActionFile, "Corporate &Actions from a File"}});

  QMenu* exportMenu = subMenu(file, tr("Expor&t"), "ExportMenu");
  // Filled in two goes so that the alias lands between the two separators: this list ends with one
  // and the next begins with one.
  fill(exportMenu, {{C::kCmdExportHistory, "&Transaction History"},
                    {C::kCmdExportTaxSoftware, "To Ta&x Software"},
                    {C::kCmdExportGroups, "&Groups (Schedule D Content)"},
                    {0, nullptr}});
  alias(exportMenu, C::kCmdProfileManager, "&Rules/Profile Manager");
  fill(exportMenu, {{0, nullptr},
                    {C::kCmdExportSymbolDetails, "&Symbol Details"},
                    {C::kCmdExportPrices, "&Prices && Currency Conversion Rates"},
                    {C::kCmdExportCorpActions, "&Corporate Actions"}});

  fill(file, {{C::kCmdViewRemoved, "View Re&moved Transaction(s)"},
              {C::kCmdArchiveTaxYears, "Arc&hive Prior Tax Year(s)"},
              {C::kCmdRestoreTaxArchive, "Restore Prior Tax &Year(s)"},
              {0, nullptr}});
  // The support entry's text is a temporary std::string. It lives until the whole fill call is
  // over, by which time tr() has copied it; storing the list in a variable first would leave its
  // pointer dangling.
  fill(subMenu(file, tr("Sen&d Backup To"), "SendBackupMenu"),
       {{C::kCmdSendBackup, "&Recipient By E-mail"},
        {C::kCmdSendBackupToSupport, (std::string("&") + kSupportMailAddress).c_str()}});
  file->addSeparator();
  file->addAction(MakeAction(kCmdPrint, tr("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P), "document-print", "print"));
  // The empty braces stand for no shortcut; they are needed to reach the arguments after it.
  file->addAction(
      MakeAction(kCmdPrintPreview, tr("Print Pre&view"), {}, "document-print-preview", "print-preview"));
  file->addAction(MakeAction(kCmdPrintSetup, tr("P&rint Setup")));
  file->addSeparator();
  file->addAction(MakeAction(kCmdExit, tr("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X)));
}

// The returned actions are neither kept nor put in a menu here, so their keys depend on what
// MakeAction itself does with an action.
void CMainFrame::BuildAccelerators() {
  using C = CFileCommands;
  // The keys of the accelerator table whose commands have no item in the
  // frame's menus.
  MakeAction(C::kCmdContextHelp, tr("Context Help"), QKeySequence(Qt::SHIFT | Qt::Key_F1));
  MakeAction(C::kCmdNextPane, tr("Next Pane"), QKeySequence(Qt::Key_F9));
  MakeAction(C::kCmdPreviousPane, tr("Previous Pane"), QKeySequence(Qt::SHIFT | Qt::Key_F9));
  MakeAction(C::kCmdSyncLoggingDialog, tr("Sync Logging"), QKeySequence(Qt::CTRL | Qt::Key_L));
}

// Needs the toolbar to exist and to hold the print and preview actions already: the buttons are
// looked up through them.
void CMainFrame::AttachPrintMenus() {
  using C = CFileCommands;
  // Unlike fill above, this takes no separators: an id of 0 would be made into an ordinary action.
  auto attach = [this](int buttonId, const char* name, std::initializer_list<Item> items) {
    // The frame is the menu's parent and so deletes it; setMenu on a tool button does not take
    // ownership.
    QMenu* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(name));
    for (const Item& item : items) menu->addAction(MakeAction(item.id, tr(item.text)));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
    // widgetForAction gives null for an action that is not on the toolbar, and the cast keeps that
    // null; the menu then exists but hangs on no button.
    if (auto* button = qobject_cast<QToolButton*>(m_ToolBar->widgetForAction(Action(buttonId)))) {
      button->setMenu(menu);
      // With this mode a click on the button still runs its own command, and the arrow beside it
      // opens the menu.
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  };
  attach(kCmdPrintPreview, "PreviewMenu",
         {{C::kCmdPreviewTransactions, "Preview Transactions"},
          {C::kCmdPreviewPerformance, "Preview Performance"},
          {C::kCmdPreviewGroups, "Preview Groups"},
          {C::kCmdPreviewScheduleD, "Preview Schedule D"},
          {C::kCmdPreviewStatusSummary, "Preview Status Summary"}});
  attach(kCmdPrint, "PrintMenu",
         {{C::kCmdPrintTransactions, "Print Transactions"},
          {C::kCmdPrintPerformance, "Print Performance"},
          {C::kCmdPrintGroups, "Print Groups"},
          {C::kCmdPrintScheduleD, "Print Schedule D"},
          {C::kCmdPrintStatusSummary, "Print Status Summary"}});
}
