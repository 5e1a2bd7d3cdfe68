#pragma once
#include <functional>
#include <memory>

class HPrintDevice;
class QPrinter;
class QPrintPreviewDialog;
class QWidget;

namespace qmui {

// What a screen does in one print job, on the job's print device.
struct PrintJobSteps {
  // Before anything is drawn: set the device's orientation and print model
  // and lay the report out (the screen model's prepare step). preview tells a
  // preview from a real job. False cancels the job.
  std::function<bool(HPrintDevice& device, bool preview)> prepare;
  // Draws the device's current page.
  std::function<void(HPrintDevice& device)> page;
  // After the job, also a cancelled or failed one; printed is true only when
  // pages went to the printer.
  std::function<void(bool preview, bool printed)> end;
};

// Asks the user for the printer's page range and copies before a job; false
// cancels. The default shows CQMPrintDlg on the printer.
using PrintAsker = std::function<bool(QPrinter& printer, int pageCount, QWidget* parent)>;
bool AskWithPrintDialog(QPrinter& printer, int pageCount, QWidget* parent);

// Prints one job on the printer: prepare, ask (page range from 1 to the
// device's page count), then every page of the chosen range through the page
// step, the device's font restored after each page. True when pages were
// printed.
bool RunPrintJob(QPrinter& printer, const PrintJobSteps& steps, const PrintAsker& ask, QWidget* parent);

// The print preview of a job: prepares once, then shows the pages in a
// QPrintPreviewDialog on the printer, drawn through the page step every time
// the preview repaints. The preview's own Print button closes the preview
// and calls printFromPreview (the job is then printed without another
// prepare). shown, when given, is called with the dialog once it exists
// (tests drive it). True when the preview was shown.
bool RunPrintPreview(QPrinter& printer, const PrintJobSteps& steps, QWidget* parent,
                     const std::function<void()>& printFromPreview,
                     const std::function<void(QPrintPreviewDialog&)>& shown = {});

// Draws the device's pages on the printer (painter begun and ended here):
// all of them, or the printer's chosen page range; false when the printer
// cannot be painted on.
bool PaintPages(QPrinter& printer, HPrintDevice& device, const PrintJobSteps& steps, bool allPages);

}  // namespace qmui
