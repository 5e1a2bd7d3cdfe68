/*
 * Runs a print job or its preview: one HPrintDevice is made per run, the prepare step lays the
 * report out on it, and PaintPages draws it page by page. RunPrintJob asks the user between the
 * two; RunPrintPreview paints whenever the dialog requests it. Both call the end step last, also
 * after a refusal.
 */
#include "ui/dialogs/HPrintJob.h"

#include <QAction>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

#include "ui/dialogs/CQMPrintDlg.h"
#include "ui/shell/HPrintDevice.h"

namespace qmui {

bool AskWithPrintDialog(QPrinter& printer, int pageCount, QWidget* parent) {
  CQMPrintDlg dialog(&printer, pageCount, parent);
  return dialog.exec() == QDialog::Accepted;
}

bool PaintPages(QPrinter& printer, HPrintDevice& device, const PrintJobSteps& steps, bool allPages) {
  const int count = std::max(1, device.GetPageCount());
  int first = 1;
  int last = count;
  // With 5 pages, a choice of 2 to 9 prints 2 to 5, 3 to 0 prints 3 to 5, and 4 to 2 prints page 4
  // alone.
  if (!allPages && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = std::clamp(printer.fromPage(), 1, count);
    last = std::clamp(printer.toPage() > 0 ? printer.toPage() : count, first, count);
  }
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  device.SetPainter(&painter);
  bool ok = true;
  for (int page = first; page <= last; ++page) {
    // Beginning the painter already opens the first sheet, so newPage is called only between
    // pages.
    if (page > first && !printer.newPage()) {
      ok = false;
      break;
    }
    device.SetCurrentPage(page);
    if (steps.page) steps.page(device);
    device.RestoreFont();
  }
  // The device gives the painter its own font back before the painter ends.
  device.RestoreFont();
  device.SetPainter(nullptr);
  painter.end();
  return ok;
}

bool RunPrintJob(QPrinter& printer, const PrintJobSteps& steps, const PrintAsker& ask, QWidget* parent) {
  bool printed = false;
  {
    // The device lives in this block only and is gone before the end step runs.
    HPrintDevice device(&printer);
    if (!steps.prepare || steps.prepare(device, false)) {
      const int count = std::max(1, device.GetPageCount());
      const bool go = ask ? ask(printer, count, parent) : AskWithPrintDialog(printer, count, parent);
      if (go) printed = PaintPages(printer, device, steps, false);
    }
  }
  if (steps.end) steps.end(false, printed);
  return printed;
}

bool RunPrintPreview(QPrinter& printer, const PrintJobSteps& steps, QWidget* parent,
                     const std::function<void()>& printFromPreview,
                     const std::function<void(QPrintPreviewDialog&)>& shown) {
  bool printAsked = false;
  bool previewed = false;
  {
    HPrintDevice device(&printer);
    if (!steps.prepare || steps.prepare(device, true)) {
      QPrintPreviewDialog dialog(&printer, parent);
      QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // All pages are drawn here, whatever page range an earlier job left in the printer.
        if (target == &printer) PaintPages(printer, device, steps, true);
      });
      // The preview's Print button ends the preview; the job is then printed
      // from the prepared report.
      for (QAction* action : dialog.findChildren<QAction*>()) {
        if (action->text().remove('&') != QStringLiteral("Print")) continue;
        // Without the disconnect, the action would also start the dialog's own printing.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        QObject::connect(action, &QAction::triggered, &dialog, [&] {
          printAsked = true;
          dialog.accept();
        });
      }
      if (shown) shown(dialog);
      dialog.exec();
      previewed = true;
    }
  }
  if (steps.end) steps.end(true, false);
  // Called once the preview dialog and its device are destroyed and the end step has run, so the
  // real job does not nest inside them.
  if (printAsked && printFromPreview) printFromPreview();
  return previewed;
}

}  // namespace qmui
