#pragma once
#include <functional>
#include <utility>

#include "ui/dialogs/PrintSupport.h"
#include "ui/shell/frame/CMainFrame.h"

// Parts the screen views share.

// The tool tips of the screen-switching buttons, by the buttons' ids.
inline constexpr std::pair<int, const char*> kScreenButtonTips[] = {
    {1290, "Switches the view to the Accounts screen."},     {1006, "Switches the view to the Transactions screen."},
    {1008, "Switches the view to the Performance screen."},  {1007, "Switches the view to the Groups screen."},
    {1100, "Switches the view to the Reports screen."},      {1002, "Switches the view to the Research screen."}};

// The command of the print preview's own Print button.
inline constexpr int kCmdPreviewPrint = 57607;

// File > Print, File > Print Preview and the preview's Print of a screen
// view: runs the view's handler of the command; false for any other command.
inline bool RunPrintCommand(int id, const std::function<void()>& print, const std::function<void()>& preview,
                            const std::function<void()>& printFromPreview) {
  if (id == CMainFrame::kCmdPrint)
    print();
  else if (id == CMainFrame::kCmdPrintPreview)
    preview();
  else if (id == kCmdPreviewPrint)
    printFromPreview();
  else
    return false;
  return true;
}

// Those three commands are enabled while the program has a printer; false
// for any other command.
inline bool UpdatePrintCommand(int id, CommandState& state) {
  if (id != CMainFrame::kCmdPrint && id != CMainFrame::kCmdPrintPreview && id != kCmdPreviewPrint) return false;
  state.enabled = qmui::AppPrinter() != nullptr;
  return true;
}

// The control a view keeps under id in one of its tables; null when none.
template <class Map>
typename Map::mapped_type FindViewControl(const Map& controls, int id) {
  auto it = controls.find(id);
  return it == controls.end() ? nullptr : it->second;
}
