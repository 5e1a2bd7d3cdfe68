#pragma once
#include <vector>

#include "platform/PrintDevice.h"
#include "screens/printouts/HPrinterBase.h"

class HViewDataModel;

// Prints the Form 6781 report (Part I, Section 1256 contracts marked to
// market) one page at a time from the view data model of the device's print
// model: its rows (cell 1 the identification of the account, cells 2 onward
// the amount columns), its texts (one subtotal per amount column) and its
// header. It draws and paginates only; it computes no amounts.
//
// The reports screen paginates once with PreparePrint, then for each page
// makes a printer on the stack, sets the split-year flag and calls Print.
class HForm6781Printer : public HPrinterBase {
 public:
  HForm6781Printer() = default;
  ~HForm6781Printer() override = default;

  // Appends the page starts of the model's rows to the model. 1 without work
  // when no device is given, else 0.
  int PreparePrint(platform::PrintDevice* device);
  // Draws the device's current page. 1 without drawing when no device is
  // given, else 0.
  int Print(platform::PrintDevice* device);

  // Print the seven columns with the Post May 5 split instead of four.
  void SetSplitYear(bool split) { m_splitYear = split; }
  bool GetSplitYear() const { return m_splitYear; }

 private:
  void SetupPage();
  void PrintTitle();
  void PrintHeader(const HViewDataModel* model);
  void PrintFooter(const HViewDataModel* model);
  void PrintSectionHeading(const HViewDataModel* model);
  void PrintColumnHeadings();
  void PrintRows(const HViewDataModel* model);
  void PrintSubtotal(const HViewDataModel* model);

  int m_leftMargin = 20;
  int m_columnGap = 15;
  bool m_splitYear = false;
};
