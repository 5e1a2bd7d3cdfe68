#pragma once
#include <functional>
#include <typeinfo>

#include "platform/FileChooser.h"

class QWidget;

namespace qmui {

// Makes the widget that shows one kind of file dialog panel, as a child of
// the parent (the file dialog); it reads and drives the panel model.
using FileDialogPanelFactory = std::function<QWidget*(FileDialogPanel& panel, QWidget* parent)>;

// Registers the widget of one panel type (typeid of the most derived class);
// an empty factory takes it away.
void RegisterFileDialogPanel(const std::type_info& panelType, FileDialogPanelFactory factory);
// The panel's widget under the parent; null when none is registered.
QWidget* MakeFileDialogPanel(FileDialogPanel& panel, QWidget* parent);

}  // namespace qmui
