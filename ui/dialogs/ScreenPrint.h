#pragma once
#include <cstdint>
#include <functional>

#include "ui/dialogs/HPrintJob.h"

namespace platform {
class PageCountModel;
}

// Running a screen's Print, Print Preview and the preview's Print on the
// program's printer, for screens whose page model lays out and draws the
// report through the screen messages.
namespace qmui {

// The argument the screen models' print messages take for the device.
std::intptr_t PrintDeviceArg(HPrintDevice& device);

// Readies the device for a screen model's pages: the orientation of the
// program's printer and the model the pages are drawn from.
void ReadyPrintDevice(HPrintDevice& device, platform::PageCountModel* model);

// Prints a screen's job on the program's printer. Nothing without a printer
// or when prepare (when given: the labels dialog, the orientation) declines;
// the job's steps are asked for only after prepare. True when pages were
// printed.
bool PrintOnAppPrinter(const std::function<bool()>& prepare, const std::function<PrintJobSteps()>& steps,
                       const PrintAsker& ask, QWidget* parent);

// The print preview of a screen's job on the program's printer, likewise
// after prepare; the preview's Print calls printFromPreview. True when the
// preview was shown.
bool PreviewOnAppPrinter(const std::function<bool()>& prepare, const std::function<PrintJobSteps()>& steps,
                         QWidget* parent, const std::function<void()>& printFromPreview,
                         const std::function<void(QPrintPreviewDialog&)>& shown);

}  // namespace qmui
