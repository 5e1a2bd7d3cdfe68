/*
 * Holds the pointer to the program's printer and reads or changes that printer's page layout. The
 * atomic covers the pointer only, not the printer's settings, and whoever installs a printer must
 * clear the pointer before destroying it.
 */
#include "ui/dialogs/PrintSupport.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrinter>
#include <atomic>

namespace qmui {
namespace {
std::atomic<QPrinter*> g_printer{nullptr};
}  // namespace

void SetAppPrinter(QPrinter* printer) { g_printer.store(printer); }
QPrinter* AppPrinter() { return g_printer.load(); }

int GetPrintOrientation() {
  QPrinter* printer = AppPrinter();
  if (!printer) return 1;
  return printer->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
}

bool SetPrintOrientation(int orientation) {
  QPrinter* printer = AppPrinter();
  // Refused here because the conditional below would turn 0 or 3 into portrait.
  if (!printer || (orientation != 1 && orientation != 2)) return false;
  return printer->setPageOrientation(orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
}

bool RunPrintSetup(QWidget* parent) {
  QPrinter* printer = AppPrinter();
  if (!printer) return false;
  QPageSetupDialog dialog(printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace qmui
