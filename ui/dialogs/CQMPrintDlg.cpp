#include "ui/dialogs/CQMPrintDlg.h"

#include <QPrinter>
#include <algorithm>

CQMPrintDlg::CQMPrintDlg(QPrinter* printer, int pageCount, QWidget* parent)
    : QPrintDialog(printer, parent), m_pageCount(std::max(1, pageCount)) {
  setWindowTitle(tr("Print"));
  setMinMax(1, m_pageCount);
  setFromTo(1, m_pageCount);
  setOption(QAbstractPrintDialog::PrintSelection, false);
  setOption(QAbstractPrintDialog::PrintCurrentPage, false);
  setOption(QAbstractPrintDialog::PrintCollateCopies, false);
  setOption(QAbstractPrintDialog::PrintPageRange, true);
  setOption(QAbstractPrintDialog::PrintShowPageSize, true);
  setPrintRange(QAbstractPrintDialog::AllPages);
}
