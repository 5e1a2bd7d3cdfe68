#pragma once

class QPrinter;
class QWidget;

namespace qmui {

// The program's printer ("the default printer"): every print job and the
// print setup use it; its settings are the program's own and never change
// the system's. The shell installs it (not owned); null while none exists.
void SetAppPrinter(QPrinter* printer);
QPrinter* AppPrinter();

// The paper orientation of the program's printer: 1 portrait, 2 landscape;
// 1 without a printer.
int GetPrintOrientation();
// Turns the program's printer to 1 portrait or 2 landscape; any other value,
// or no printer, changes nothing (false).
bool SetPrintOrientation(int orientation);

// Print Setup: the page-setup dialog on the program's printer; true when it
// was confirmed. Nothing without a printer.
bool RunPrintSetup(QWidget* parent);

}  // namespace qmui
