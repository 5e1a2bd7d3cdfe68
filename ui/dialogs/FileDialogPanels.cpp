/*
 * Maps the dynamic type of a file dialog panel to the factory of its widget, in one table for the
 * whole process guarded by one mutex.
 */
#include "ui/dialogs/FileDialogPanels.h"

#include <map>
#include <mutex>
#include <typeindex>

namespace qmui {
namespace {
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
std::map<std::type_index, FileDialogPanelFactory>& Panels() {
  static std::map<std::type_index, FileDialogPanelFactory> panels;
  return panels;
}
}  // namespace

void RegisterFileDialogPanel(const std::type_info& panelType, FileDialogPanelFactory factory) {
  std::lock_guard<std::mutex> guard(Lock());
  if (factory)
    Panels()[std::type_index(panelType)] = std::move(factory);
  else
    Panels().erase(std::type_index(panelType));
}

QWidget* MakeFileDialogPanel(FileDialogPanel& panel, QWidget* parent) {
  FileDialogPanelFactory factory;
  {
    // The factory is copied under the lock and called after its release, so it may register or
    // make panels itself without locking the mutex twice.
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Panels().find(std::type_index(typeid(panel)));
    if (it != Panels().end()) factory = it->second;
  }
  return factory ? factory(panel, parent) : nullptr;
}

}  // namespace qmui
