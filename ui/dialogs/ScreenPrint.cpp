/*
 * Runs a screen's print or preview on the program's printer: prepare comes first, then steps()
 * builds the job, which goes to RunPrintJob or RunPrintPreview.
 */
#include "ui/dialogs/ScreenPrint.h"

#include <QPrinter>

#include "ui/dialogs/PrintSupport.h"
#include "ui/shell/HPrintDevice.h"

namespace qmui {

std::intptr_t PrintDeviceArg(HPrintDevice& device) {
  // The cast to the base comes first because a base can lie at another address than the whole
  // object; the number must be turned back into a PrintDevice pointer, not an HPrintDevice one.
  return reinterpret_cast<std::intptr_t>(static_cast<platform::PrintDevice*>(&device));
}

void ReadyPrintDevice(HPrintDevice& device, platform::PageCountModel* model) {
  device.SetOrientation(GetPrintOrientation() == 2 ? platform::kPrintLandscape : platform::kPrintPortrait);
  device.SetPrintModel(model);
}

bool PrintOnAppPrinter(const std::function<bool()>& prepare, const std::function<PrintJobSteps()>& steps,
                       const PrintAsker& ask, QWidget* parent) {
  if (!AppPrinter() || (prepare && !prepare())) return false;
  // Read again because prepare may run dialogs, during which the printer can be replaced or
  // removed.
  QPrinter* printer = AppPrinter();
  if (!printer) return false;
  return RunPrintJob(*printer, steps(), ask, parent);
}

bool PreviewOnAppPrinter(const std::function<bool()>& prepare, const std::function<PrintJobSteps()>& steps,
                         QWidget* parent, const std::function<void()>& printFromPreview,
                         const std::function<void(QPrintPreviewDialog&)>& shown) {
  QPrinter* printer = AppPrinter();
  if (!printer || !prepare()) return false;
  return RunPrintPreview(*printer, steps(), parent, printFromPreview, shown);
}

}  // namespace qmui
