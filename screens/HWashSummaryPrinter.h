#pragma once
#include <vector>

#include "platform/PrintDevice.h"
#include "screens/printouts/HPrinterBase.h"

class HWashSaleViewModel;

// Prints the "Wash Sale Event Summary" page by page from the wash-sale view
// data model of the device's print model, and paginates it. Rows hold 13
// texts: cells 1 to 6 and 8 to 11 are printed, cell 12 is the style flag ("Y"
// prints the row in the normal face, anything else in bold). The model's
// totals texts give the three subtotals and the three carried amounts.
//
// The summary's columns span 10.57 inches, so it always uses its landscape
// positions; the reports screen prints it landscape. It draws only; it
// computes no amounts.
class HWashSummaryPrinter : public HPrinterBase {
 public:
  HWashSummaryPrinter();
  ~HWashSummaryPrinter() override = default;

  // Appends the page starts of the model's rows to the model. 1 without work
  // when no device is given, else 0.
  int PreparePrint(platform::PrintDevice* device);
  // Draws the device's current page. 1 without drawing when no device is
  // given, else 0.
  int Print(platform::PrintDevice* device);

 private:
  void SetupPage();
  void PrintTitle();
  void PrintHeader(const HWashSaleViewModel* model);
  void PrintFooter(const HWashSaleViewModel* model);
  void PrintColumnHeadings();
  void PrintBody(const HWashSaleViewModel* model);
  void PrintTotals(const HWashSaleViewModel* model);

};
