#pragma once
#include <QPrintDialog>

class QPrinter;

// The print dialog of every print job: the program's printer with its page
// range ("All" or "Pages" from 1 to the job's page count) and the number of
// copies. There is no selection, no current-page and no collate choice; the
// desktop's print-to-file (PDF) stays available. Each field is reached by
// Alt and a letter of its label.
class CQMPrintDlg : public QPrintDialog {
 public:
  // pageCount: the pages the job laid out (at least 1).
  CQMPrintDlg(QPrinter* printer, int pageCount, QWidget* parent = nullptr);

  int PageCount() const { return m_pageCount; }

 private:
  void GiveFieldsLetters();

  int m_pageCount;
};
