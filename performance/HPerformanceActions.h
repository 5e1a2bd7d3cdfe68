#pragma once
#include <functional>
#include <string>
#include <vector>

#include "core/HDateTime.h"
#include "performance/PerfEditDialogs.h"

class HDataControl;
class IPageHost;

// The editing actions of the Performance screen: Add, Modify and Delete by
// view kind, the double click and the Delete key on the lists, the context
// menus, the Edit menu's position commands, closing a position and the price
// update. The view changes no data itself: each action opens a dialog of
// another part of the program (PerformanceEditDialogs) or the option ROI
// entry dialog, or calls a store operation, and after a successful change
// refreshes the screen (the view's OnAccountChange).
//
// The lists are read through the page host's data controls: a row's key is
// cell 0, further cells by index; the selection mark is the list's current
// (first selected) item. An action that needs one row does nothing with none
// or several selected.
class HPerformanceActions {
 public:
  // What the view does for the actions besides its controls.
  struct ViewHooks {
    std::function<int()> displayView;          // the view kind
    std::function<void()> onAccountChange;     // the screen refreshed
    std::function<void(int tableId)> redrawTable;
    std::function<void()> redrawChartFrame;    // the view frame and the chart description
    // The market-timing range (view 15) as the view's selection gives it;
    // unset: the From and To pickers.
    std::function<bool(COleDateTime& from, COleDateTime& to)> marketTimingRange;
  };

  struct ButtonStates {
    bool add = false;
    bool modify = false;
    bool remove = false;
  };

  struct MenuItem {
    bool separator = false;
    std::string text;
    int command = 0;
    // Off (shown grey, never chosen) while its dialog is not there.
    bool enabled = true;
  };

  static constexpr int kDeleteKey = 0x2E;
  static const char* const kInvalidActionMessage;
  static const char* const kFutureRangeMessage;
  static const char* const kShortRangeMessage;

  HPerformanceActions(IPageHost& host, ViewHooks hooks);

  // The list the view kind shows its rows in: 1488 in view 2, 1493 in view
  // 4, 1051 in view 3, else 1483.
  static int TableOfView(int view);

  // The buttons and the input events.
  void OnAdd();
  void OnModify();
  void OnDelete();
  void OnDoubleClick(int tableId);
  // Returns 0; only the Delete key does anything.
  int OnKeyDown(int tableId, int key);
  // The Edit menu: "Position Monitor - Add/Modify" (32821) and "Watch List -
  // Add/Modify" (32819).
  void OnEditCommand(int command);
  // Add, Modify and Delete for the current list's selection; an action whose
  // dialog is not there is off.
  ButtonStates UpdateButtons() const;
  // The context menu of a right click on a row of the list in the current
  // view kind (empty: no menu), and the chosen command; a command whose
  // dialog is not there is off and does nothing. A double click modifies
  // only while Modify is on.
  std::vector<MenuItem> ContextMenu(int tableId) const;
  void OnContextCommand(int tableId, int command);

  // The actions.
  void AddMonitoredTransaction(bool watchList);
  void AddOpenTransaction();
  void AddRoiEntry();
  void ModifyRoiEntry();
  void RemoveRoiEntry();
  void ModifyRiskPosition();
  void ModifyOpenPosition();
  void ClosePosition(int tableId);
  void DeleteRiskPosition();
  void DeleteOpenPositions();
  void UpdatePrices();
  // The symbols the price update of views 0 to 4 is given: every row of the
  // current list in its order, repeats kept (the option and its underlying
  // in view 2).
  std::vector<std::string> PriceUpdateSymbols() const;

 private:
  int View() const;
  HDataControl* List(int tableId) const;
  // The selected rows (in the list's order) and the row at the selection mark.
  std::vector<std::vector<std::string>> SelectedRows(int tableId) const;
  bool SingleSelectedRow(int tableId, std::vector<std::string>& row) const;
  int OpenSheet(const TransSheetRequest& request);
  void Refreshed();
  bool RunRoiDialog(const std::string& symbol);

  IPageHost& m_Host;
  ViewHooks m_Hooks;
};
